// zendra-backup: a verified copy of the four tables now, or a copy put back.

#include "backup/CopyFolder.h"
#include "backup/CopySettings.h"
#include "backup/ProgramLock.h"
#include "backup/Restore.h"
#include "backup/TakeCopy.h"
#include "core/CommandLine.h"
#include "core/DataFolder.h"
#include "core/FileModes.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStringList>
#include <cstdio>

namespace {

// Makes a verified copy of a folder's tables, or puts one back when the first argument is
// --restaurar. main sorts the arguments, dataFolderOf turns the optional folder into a table
// folder and its settings file, and then copyNow or restore calls the backup code and turns its
// result into printed lines and an exit code. The table folder has to be resolved first, because
// the setup for new files, the default destination and both operations are given it.
const core::cli::Help help = {
    "zendra-backup",
    "faz agora uma cópia verificada das tabelas do Zendra II, ou põe uma cópia de volta",
    {"[PASTA [DESTINO]]", "--restaurar COPIA [PASTA]"},
    "A primeira forma faz agora uma cópia verificada das tabelas de PASTA (sem PASTA, da pasta "
    "dos dados), numa pasta nova dentro de DESTINO (sem DESTINO, em PASTA/Copias), e diz onde "
    "ela ficou. DESTINO só pode ser dado junto com PASTA.\n\n"
    "A segunda põe a cópia da pasta COPIA no lugar das tabelas de PASTA (sem PASTA, da pasta "
    "dos dados), depois de verificá-la e de guardar as tabelas atuais em PASTA/Copias. O "
    "programa deve estar fechado em todos os computadores que usam a pasta; enquanto algum "
    "estiver aberto, nada é alterado.",
    {{"--restaurar COPIA", "põe de volta a cópia da pasta COPIA (uma pasta de Copias/)"}},
    {{"zendra-backup", "uma cópia das tabelas da pasta dos dados, na sua pasta Copias"},
     {"zendra-backup /srv/locadora /media/pendrive", "uma cópia das tabelas de /srv/locadora "
                                                     "no pen drive"},
     {"zendra-backup --restaurar ~/.local/share/ZendraII/Copias/2026-03-14_183005",
      "põe de volta na pasta dos dados a cópia de 14/03/2026"}},
    true,
    {},
    {"ZendraII(1)", "zendra-tables(1)"},
};

void say(FILE *to, const QString &text)
{
    std::fputs(text.toUtf8().constData(), to);
    std::fputc('\n', to);
}

QString folderArgument(const QString &arg)
{
    // Made absolute against the current directory, then tidied as text: "../loja/" given from
    // /srv/a becomes /srv/loja.
    return QDir::cleanPath(QFileInfo(arg).absoluteFilePath());
}

int copyNow(const QString &dataDir, const QString &copiesDir, const QString &iniPath)
{
    if (!QFileInfo(dataDir).isDir()) {
        say(stderr, QStringLiteral("A pasta \"%1\" não existe.").arg(dataDir));
        return 1;
    }
    // Declared at function level so that it lives until the return, past takeCopy; in a narrower
    // scope it would be destroyed before the copy is made.
    backup::ProgramLock lock;
    const QString recovered = lock.acquire(dataDir);
    if (!recovered.isEmpty())
        say(stdout, recovered);
    // The text acquire returned is only printed; whether to go on is decided by refusal() alone,
    // which has a meaning only after acquire.
    if (!lock.refusal().isEmpty()) {
        say(stderr, lock.refusal());
        return 1;
    }
    const backup::CopySettings settings = backup::CopySettings::load(iniPath);
    // Problems in the settings are reported but neither stop the copy nor change the exit code,
    // which depends on r alone.
    for (const QString &problem : settings.problems)
        say(stderr, problem);
    const backup::CopyResult r =
        backup::takeCopy(dataDir, copiesDir, backup::copyByHand(settings.keep));
    say(r.ok() ? stdout : stderr, r.message);
    if (!r.shrunk.isEmpty())
        say(stdout, r.shrunk);
    for (const QString &old : r.removed)
        say(stdout,
            QStringLiteral("Cópia antiga apagada: \"%1\".").arg(QDir::toNativeSeparators(old)));
    return r.ok() ? 0 : 1;
}

int restore(const QString &copyDir, const QString &dataDir)
{
    const backup::RestoreResult r = backup::restoreCopy(copyDir, dataDir);
    for (const QString &line : r.steps)
        say(stdout, line);
    if (!r.ok)
        say(stderr, r.message);
    return r.ok ? 0 : 1;
}

// PASTA as given, or the data folder's tables (said on standard output).
bool dataFolderOf(const QStringList &given, QString &dataDir, QString &iniPath)
{
    // A named folder brings its own settings file: /srv/locadora gives /srv/locadora/ZendraII.ini.
    // On failure, further down, both output parameters stay untouched, so callers must stop on
    // false.
    if (!given.isEmpty()) {
        dataDir = folderArgument(given.first());
        iniPath = QDir(dataDir).filePath(QStringLiteral("ZendraII.ini"));
        return true;
    }
    const core::DataFolder folder = core::dataFolder();
    if (!folder.ok()) {
        say(stderr, folder.problem);
        return false;
    }
    say(stdout, folder.describe());
    dataDir = folderArgument(folder.tables);
    iniPath = folder.settingsFile;
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    if (const auto done = core::cli::standardOptions(help, argc, argv))
        return *done;
    QCoreApplication app(argc, argv);
    QStringList args = QCoreApplication::arguments().mid(1);
    // value(0) yields an empty string for an empty list, where args[0] would be out of range on a
    // run without arguments.
    const bool restoring = args.value(0) == QLatin1String("--restaurar");
    if (restoring)
        args.removeFirst();
    // Only a leading --restaurar has been taken off, so one given later is still in args and goes
    // through this check.
    for (const QString &a : args)
        if (core::cli::isOption(a))
            return core::cli::usageError(help, core::cli::unknownOption(a));
    if (restoring && args.isEmpty())
        return core::cli::usageError(help, QStringLiteral("Falta a COPIA de --restaurar."));
    // One limit fits both forms, since --restaurar is already gone: COPIA and PASTA, or PASTA and
    // DESTINO.
    if (args.size() > 2)
        return core::cli::usageError(help, QStringLiteral("Argumentos a mais."));
    QString dataDir, iniPath;
    if (restoring) {
        if (!dataFolderOf(args.mid(1), dataDir, iniPath))
            return 1;
        // Comes before restoreCopy, since a setting for new files must precede their creation.
        core::keepNewFilesPrivate(dataDir);
        return restore(folderArgument(args[0]), dataDir);
    }
    // Without arguments the slice is empty, which selects the data folder; with two, DESTINO is
    // held back for the call to copyNow.
    if (!dataFolderOf(args.mid(0, 1), dataDir, iniPath))
        return 1;
    core::keepNewFilesPrivate(dataDir);
    return copyNow(
        dataDir, args.size() == 2 ? folderArgument(args[1]) : backup::defaultCopiesFolder(dataDir),
        iniPath);
}
