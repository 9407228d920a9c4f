/*
 * Picks one permission mask for the whole process from the shop folder's mode, and applies it to
 * files whose creator sets modes itself.
 */
#include "FileModes.h"

#include <QFile>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

namespace core {

#ifdef Q_OS_UNIX
namespace {
// Both masks that can be chosen are non-zero, which leaves 0 free as the mark.
mode_t chosenMask = 0; // 0: none chosen
}
#endif

void keepNewFilesPrivate(const QString &shopFolder)
{
#ifdef Q_OS_UNIX
    struct stat st{};
    const bool shared =
        ::stat(QFile::encodeName(shopFolder).constData(), &st) == 0 && (st.st_mode & S_IWGRP);
    chosenMask = shared ? 007 : 077;
    ::umask(chosenMask);
#else
    Q_UNUSED(shopFolder);
#endif
}

void giveNewFileItsMode(const QString &path)
{
#ifdef Q_OS_UNIX
    // chmod ignores the umask, so the mask is applied by hand: 0666 less 077 gives 0600, less 007
    // gives 0660.
    if (chosenMask)
        ::chmod(QFile::encodeName(path).constData(), 0666 & ~chosenMask);
#else
    Q_UNUSED(path);
#endif
}

} // namespace core
