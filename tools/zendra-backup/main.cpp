// zendra-backup: a verified copy of the four tables now, or a copy put back.

#include "backup/CopyFolder.h"
#include "backup/CopySettings.h"
#include "backup/ProgramLock.h"
#include "backup/Restore.h"
#include "backup/TakeCopy.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStringList>
#include <cstdio>

namespace {

const char usage[] =
    "Uso: zendra-backup PASTA [DESTINO]\n"
    "     zendra-backup --restaurar COPIA PASTA\n"
    "A primeira forma faz agora uma cópia verificada das tabelas de PASTA, numa pasta nova\n"
    "dentro de DESTINO (sem DESTINO, em PASTA/Copias), e diz onde ela ficou.\n"
    "A segunda põe a cópia da pasta COPIA no lugar das tabelas de PASTA, depois de verificá-la\n"
    "e de guardar as tabelas atuais em PASTA/Copias; o programa deve estar fechado.\n";

void say(FILE *to, const QString &text)
{
    std::fputs(text.toUtf8().constData(), to);
    std::fputc('\n', to);
}

QString folderArgument(const QString &arg)
{
    return QDir::cleanPath(QFileInfo(arg).absoluteFilePath());
}

int copyNow(const QString &dataDir, const QString &copiesDir)
{
    if (!QFileInfo(dataDir).isDir()) {
        say(stderr, QStringLiteral("A pasta \"%1\" não existe.").arg(dataDir));
        return 1;
    }
    backup::ProgramLock lock;
    const QString recovered = lock.acquire(dataDir);
    if (!recovered.isEmpty())
        say(stdout, recovered);
    backup::CopyOptions options;
    options.keep =
        backup::CopySettings::load(QDir(dataDir).filePath(QStringLiteral("ZendraII.ini"))).keep;
    const backup::CopyResult r = backup::takeCopy(dataDir, copiesDir, options);
    say(r.ok() ? stdout : stderr, r.message);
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

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = QCoreApplication::arguments();
    args.removeFirst();
    if (args.contains(QLatin1String("--help")) || args.contains(QLatin1String("-h"))) {
        std::fputs(usage, stdout);
        return 0;
    }
    if (args.value(0) == QLatin1String("--restaurar") && args.size() == 3)
        return restore(folderArgument(args[1]), folderArgument(args[2]));
    if ((args.size() == 1 || args.size() == 2) && !args[0].startsWith(QLatin1String("--"))) {
        const QString dataDir = folderArgument(args[0]);
        return copyNow(dataDir, args.size() == 2 ? folderArgument(args[1])
                                                 : backup::defaultCopiesFolder(dataDir));
    }
    std::fputs(usage, stderr);
    return 2;
}
