#pragma once

#include "PreparedPages.h"

#include <QString>
#include <memory>

namespace printing {

// Writes prepared pages into a PDF file of our own making: one text command
// per item, each page's content deflated and written as soon as it is handed
// over, the fonts embedded (only the glyphs used) as TrueType with a
// Unicode map so that text can be searched and copied. Glyphs of a font
// that cannot be embedded (a colour emoji font) are drawn as small images
// that carry their text along. Printers still go through Qt's paint engine.
class PdfWriter
{
public:
    // Deflate level of the pages: on a long member list level 1 wrote the
    // file twice as fast as the default level, for a file a fifth larger.
    static constexpr int defaultCompression = 1;

    // PrintError when the file cannot be made.
    PdfWriter(const QString &path, const PreparedPages &document,
              int compression = defaultCompression);
    ~PdfWriter();
    PdfWriter(const PdfWriter &) = delete;
    PdfWriter &operator=(const PdfWriter &) = delete;

    void addPage(const PreparedPage &page);
    // Writes the fonts and the file's index; PrintError when the file could not be written.
    void finish();
    int pageCount() const;

private:
    class Impl;
    std::unique_ptr<Impl> d;
};

// Writes a whole prepared document to a PDF file.
void writePdf(const PreparedPages &document, const QString &path);

} // namespace printing
