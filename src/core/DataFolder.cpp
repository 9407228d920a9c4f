/*
 * Decides where a run keeps its settings and its tables, and fills the user's folder on first use.
 * findDataFolder picks the base folder, then lets the settings found there move the tables
 * elsewhere; it only looks and creates nothing. prepare() does the creating, for the user's folder
 * alone. Folder paths pass through withSlash, so they can be compared as text and have a file name
 * appended directly.
 */
#include "DataFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

#ifndef ZENDRA_SHARED_FROM_BIN
// Relative to the program's folder; the build may define another path.
#define ZENDRA_SHARED_FROM_BIN "../share/zendraii"
#endif

namespace core {

namespace {

QString withSlash(const QString &dir)
{
    // cleanPath drops a trailing slash except for the root folder, hence the test before one is
    // added.
    QString d = QDir::cleanPath(QDir(dir).absolutePath());
    if (!d.endsWith(QLatin1Char('/')))
        d += QLatin1Char('/');
    return d;
}

// A folder holds a shop when one of its table files is there.
bool holdsTables(const QString &dir)
{
    return !QDir(dir)
                .entryList({QStringLiteral("Tbl*.db"), QStringLiteral("Tbl*.DB")}, QDir::Files)
                .isEmpty();
}

} // namespace

bool isInstalledBinFolder(const QString &programDir)
{
    // What counts is the shared folder, not the name "bin": for /usr/bin it looks for
    // /usr/share/zendraii.
    return QFileInfo(QDir(programDir).filePath(QStringLiteral(ZENDRA_SHARED_FROM_BIN))).isDir();
}

QString sharedFolder(const QString &programDir)
{
    return isInstalledBinFolder(programDir)
               ? withSlash(QDir(programDir).filePath(QStringLiteral(ZENDRA_SHARED_FROM_BIN)))
               : withSlash(programDir);
}

QString sharedFile(const QString &name)
{
    return sharedFolder(QCoreApplication::applicationDirPath()) + name;
}

QString userDataFolder()
{
    // The name must be set before the lookup, because Qt builds AppDataLocation from it.
    QCoreApplication::setApplicationName(QLatin1String(applicationName));
    return withSlash(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation));
}

DataFolder findDataFolder(const QString &programDir, const QString &userDir)
{
    const QString program = withSlash(programDir);
    // An installed program does not use its own folder even when it can write there, as an
    // administrator could. Elsewhere, a folder that already holds tables is kept even when it is
    // read-only.
    const bool ownFolder =
        !isInstalledBinFolder(program) && (holdsTables(program) || QFileInfo(program).isWritable());
    const QString base = ownFolder ? program : withSlash(userDir);
    DataFolder f;
    f.inUserFolder = !ownFolder;
    f.settingsFile = base + QLatin1String(settingsFileName);
    f.tables = base;
    QString named;
    if (QFileInfo(f.settingsFile).isReadable())
        named = QSettings(f.settingsFile, QSettings::IniFormat)
                    .value(QStringLiteral("Banco/Pasta"))
                    .toString()
                    .trimmed();
    if (named.isEmpty())
        return f;
    // A relative folder is taken from the settings' own folder.
    f.moved = true;
    // absoluteFilePath leaves an absolute path as it is; "dados" in the settings of /loja/ gives
    // /loja/dados/.
    f.tables = withSlash(QDir(base).absoluteFilePath(named));
    // A missing folder is reported and not created, and the tables' path stays filled in, so
    // callers have to look at ok() before using it.
    if (!QFileInfo(f.tables).isDir())
        f.problem =
            QStringLiteral("A pasta dos dados \"%1\", indicada em [Banco] Pasta= de \"%2\", "
                           "não existe. Crie a pasta ou corrija o arquivo.")
                .arg(QDir::toNativeSeparators(named), QDir::toNativeSeparators(f.settingsFile));
    return f;
}

DataFolder dataFolder()
{
    // applicationDirPath needs the application object, so this cannot be called before it exists.
    const QString user = userDataFolder();
    return findDataFolder(QCoreApplication::applicationDirPath(), user);
}

QString DataFolder::prepare() const
{
    if (!inUserFolder)
        return {};
    const QString dir = QFileInfo(settingsFile).absolutePath();
    // Permissions are set only on a folder made here; one that exists keeps its own.
    if (!QFileInfo(dir).isDir()) {
        // The shop's files are the user's own: nobody else reads them.
        if (!QDir().mkpath(dir) ||
            !QFile::setPermissions(dir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner))
            return QStringLiteral("Não foi possível criar a pasta dos dados \"%1\".")
                .arg(QDir::toNativeSeparators(dir));
    }
    // Settings already there are not overwritten, so the shop's changes survive each start.
    if (QFileInfo::exists(settingsFile))
        return {};
    const QString shipped = sharedFile(QLatin1String(settingsFileName));
    // Without shipped settings there is nothing to copy, and that is not reported as a problem.
    if (!QFileInfo::exists(shipped))
        return {};
    // QFile::copy also carries over the source's permissions, which may be read-only, so owner
    // write access is set explicitly.
    if (!QFile::copy(shipped, settingsFile) ||
        !QFile::setPermissions(settingsFile, QFile::ReadOwner | QFile::WriteOwner))
        return QStringLiteral("Não foi possível gravar \"%1\".")
            .arg(QDir::toNativeSeparators(settingsFile));
    return {};
}

QString DataFolder::describe() const
{
    const QString settingsDir = withSlash(QFileInfo(settingsFile).absolutePath());
    QString text = QStringLiteral("Pasta dos dados: %1").arg(QDir::toNativeSeparators(tables));
    if (settingsDir != tables)
        text +=
            QStringLiteral(" (configurações em %1)").arg(QDir::toNativeSeparators(settingsFile));
    return text;
}

} // namespace core
