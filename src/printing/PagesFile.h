#pragma once

#include "PageRenderer.h"
#include "PreparedPages.h"

#include <QByteArray>
#include <QString>

namespace printing {

// Our own file of prepared pages ("*.zpg"): a magic, a format version, the
// document, and a checksum. Everything read is checked before use; a file
// that is not one of ours, of another version, truncated or damaged is
// refused with PrintError and a message for the user.
namespace pagesfile {

inline constexpr quint32 version = 1;
inline constexpr char suffix[] = "zpg";

QByteArray encode(const PreparedPages &document);
// fileName only names the file in messages.
PreparedPages decode(const QByteArray &bytes, const QString &fileName);

void save(const PreparedPages &document, const QString &path);
PreparedPages load(const QString &path);

} // namespace pagesfile
} // namespace printing
