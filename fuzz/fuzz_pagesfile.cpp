// Saved pages from anywhere: the reader either refuses them with a message
// or gives a document that the PDF writer turns into a file, never a crash.
#include "printing/PagesFile.h"
#include "printing/PdfWriter.h"
#include "printing/PrintError.h"

#include <QDir>
#include <QGuiApplication>
#include <QTemporaryDir>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static int argc = 1;
    static char name[] = "fuzz_pagesfile";
    static char *argv[] = {name, nullptr};
    static QGuiApplication *app = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return new QGuiApplication(argc, argv);
    }();
    static QTemporaryDir dir;
    Q_UNUSED(app);
    // The file ends with a checksum of the rest: put the right one there, so
    // that changed bytes reach the reader's checks instead of stopping at it.
    QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    if (bytes.size() > 2 && (bytes.back() & 1)) {
        quint16 crc = 0xffff;
        for (qsizetype i = 0; i < bytes.size() - 2; ++i) {
            crc ^= quint8(bytes[i]);
            for (int bit = 0; bit < 8; ++bit)
                crc = (crc & 1) ? quint16((crc >> 1) ^ 0x8408) : quint16(crc >> 1);
        }
        crc = quint16(~crc);
        bytes[bytes.size() - 2] = char(crc & 0xff);
        bytes[bytes.size() - 1] = char(crc >> 8);
    }
    printing::PreparedPages doc;
    try {
        // A small limit keeps each run quick; the checks are the same.
        doc = printing::pagesfile::decode(bytes, QStringLiteral("fuzz.zpg"), qint64(8) << 20);
    } catch (const printing::PrintError &) {
        return 0;
    }
    try {
        printing::writePdf(doc, dir.filePath(QStringLiteral("fuzz.pdf")));
    } catch (const printing::PrintError &) {
    }
    return 0;
}
