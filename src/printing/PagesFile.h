#pragma once

#include "PageRenderer.h"
#include "PageStore.h"
#include "PreparedPages.h"

#include <QByteArray>
#include <QString>

namespace printing {

// Our own file of prepared pages ("*.zpg"): a magic, a format version, the
// document, and a checksum. Everything read is checked before use; a file
// that is not one of ours, of another version, truncated or damaged is
// refused with PrintError and a message for the user. Saving writes a
// temporary file beside the target and renames it over the target only
// once it is written whole. Both stream: a file is written and read a chunk
// at a time, and only one page is ever unpacked.
namespace pagesfile {

// 2: picture items (charts); files of version 1 are read as they always were.
inline constexpr quint32 version = 2;
inline constexpr char suffix[] = "zpg";

// The most memory a loaded file may take: a file claiming more pages, items
// or text is refused before they are made. The program's own largest lists
// (a million members, 23,256 pages) take about half of it.
inline constexpr qint64 maxLoadedBytes = qint64(1) << 30;
// The memory a document takes once loaded, counted as the loader counts it.
qint64 loadedBytes(const PreparedPages &document);

QByteArray encode(const PreparedPages &document);
// fileName only names the file in messages.
PreparedPages decode(const QByteArray &bytes, const QString &fileName,
                     qint64 memoryLimit = maxLoadedBytes);

void save(const PreparedPages &document, const QString &path);
void save(const PageStore &pages, const QString &path);
PageStore load(const QString &path);

} // namespace pagesfile
} // namespace printing
