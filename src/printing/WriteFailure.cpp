/*
 * Tells a full disk by errno, which a later system call may overwrite, before asking Qt.
 */
#include "WriteFailure.h"

#include <QCoreApplication>
#include <QFileDevice>
#include <cerrno>

namespace printing {

QString writeFailureReason(const QFileDevice &file)
{
    if (errno == ENOSPC)
        return QCoreApplication::translate("printing", "não há mais espaço livre no disco");
    return file.errorString();
}

} // namespace printing
