/*
 * Turns prepared pages, measured in millimetres from the top left, into a PDF 1.4 file. The
 * constructor opens the file and writes its header; each addPage gathers drawing commands in one
 * string and then writes it compressed together with its page object. Fonts and pictures are
 * shared by the whole document: a picture is written the first time it is drawn, a font only in
 * finish, when its used glyphs are known. finish also writes the objects with fixed numbers and
 * the cross-reference table, then renames the file into place, so it must come last and once.
 * Write failures are remembered and thrown there.
 */
#include "PdfWriter.h"
#include "PrintError.h"
#include "WriteFailure.h"

#include "PageRenderer.h"
#include "PdfFont.h"
#include "core/BarCode.h"
#include "store/TextSafety.h"
#include "core/QrCode.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QGlyphRun>
#include <QImage>
#include <QPainter>
#include <QSaveFile>
#include <QTextLayout>
#include <cmath>
#include <memory>
#include <string>
#include <zlib.h>

namespace printing {

namespace {

// A raw font read from a real font file; Qt's stand-in for "no font at all"
// has none of its tables.
bool hasFontFile(const QRawFont &raw)
{
    return raw.isValid() && !raw.fontTable("head").isEmpty();
}

// Objects known before the pages: the rest are numbered as they are written.
constexpr int catalogObject = 1;
// These numbers also stand as plain text in the dictionaries below (/Parent 2 0 R, /Resources 3 0
// R, /Root 1 0 R, /Info 4 0 R), so a change here must be made there too.
constexpr int pagesObject = 2;
constexpr int resourcesObject = 3;
constexpr int infoObject = 4;
// Number 0 belongs to the head of the cross-reference table's free list, so newObject hands out 5
// first.
constexpr int firstFreeObject = 5;

// The resolution the reports' PDF files always had: text lines sit where they did.
constexpr double deviceDpi = 1200;
// Glyphs drawn as pictures (colour emoji) are rasterised at this resolution.
constexpr double pictureDpi = 300;

void appendInt(std::string &out, long long v)
{
    // Digits come out lowest first and are copied backwards below; a 64-bit value has at most 20
    // of them.
    char buf[24];
    int n = 0;
    const bool negative = v < 0;
    // Negating as unsigned keeps the smallest long long defined, since its positive counterpart
    // does not fit the signed type.
    unsigned long long u = negative ? 0ull - static_cast<unsigned long long>(v) : v;
    // The body runs once even for zero, which must give "0" and not an empty string.
    do {
        buf[n++] = char('0' + u % 10);
        u /= 10;
    } while (u);
    if (negative)
        out += '-';
    while (n)
        out += buf[--n];
}

// A number with at most `decimals` decimals, no trailing zeros.
void appendNumber(std::string &out, double v, int decimals = 2)
{
    long long scale = 1;
    for (int i = 0; i < decimals; ++i)
        scale *= 10;
    // Rounding to a whole count of the last decimal comes first: 12.05 with two decimals gives
    // 1205, split into 12 and 05.
    long long n = std::llround(v * double(scale));
    // The sign is tested after rounding, so -0.001 with two decimals is written as 0 and not as
    // -0.
    if (n < 0) {
        out += '-';
        n = -n;
    }
    appendInt(out, n / scale);
    long long fraction = n % scale;
    if (!fraction)
        return;
    out += '.';
    // Dividing from the highest decimal down keeps the zeros inside the fraction (05 gives 0, then
    // 5) and stops once nothing is left, so 1250 gives 12.5.
    for (long long digit = scale / 10; digit && fraction; digit /= 10) {
        out += char('0' + fraction / digit);
        fraction %= digit;
    }
}

// Writes the low 16 bits only: one UTF-16 unit of a text string, or one two-byte glyph code in a
// text command.
void appendHex4(std::string &out, quint32 v)
{
    static const char digits[] = "0123456789ABCDEF";
    out += digits[(v >> 12) & 0xf];
    out += digits[(v >> 8) & 0xf];
    out += digits[(v >> 4) & 0xf];
    out += digits[v & 0xf];
}

// op carries its own leading space and line end; " rg\n" sets the fill colour and " RG\n" the
// stroke colour. Channels go from 0-255 to 0-1, so 128 becomes 0.502, and alpha is ignored.
void appendColour(std::string &out, QRgb c, const char *op)
{
    appendNumber(out, qRed(c) / 255.0, 3);
    out += ' ';
    appendNumber(out, qGreen(c) / 255.0, 3);
    out += ' ';
    appendNumber(out, qBlue(c) / 255.0, 3);
    out += op;
}

// Text for the info dictionary: UTF-16BE with its byte order mark, in hex.
std::string textString(const QString &text)
{
    // Units are written as QString holds them, so surrogate pairs stay pairs; "Aé" becomes
    // <FEFF004100E9>.
    std::string out = "<FEFF";
    for (QChar ch : text)
        appendHex4(out, ch.unicode());
    out += '>';
    return out;
}

// The next character of text from i, surrogate pairs joined.
char32_t nextChar(const QString &text, qsizetype &i)
{
    // i must be inside the text on entry and moves on by one or two; a surrogate without its
    // partner is returned as it is.
    const QChar c = text[i++];
    if (c.isHighSurrogate() && i < text.size() && text[i].isLowSurrogate())
        return QChar::surrogateToUcs4(c, text[i++]);
    return c.unicode();
}

} // namespace

// Holds the state of one file: the output and the offsets of its objects, the fonts and pictures
// kept for the whole document, and the graphics state that starts afresh on each page.
class PdfWriter::Impl
{
public:
    Impl(const QString &path, const PreparedPages &document, int compression);
    ~Impl();

    void addPage(const PreparedPage &page);
    void finish();

    int pages = 0;

private:
    struct Face
    {
        QFont font;
        double pointSize = 10;
        // Distance from the top of a text item down to its baseline.
        double ascentMm = 0;
        // Index into m_fonts, as is Glyph::font.
        int pdfFont = -1;
        // Results of fallbackGlyph by character, as font index and glyph; failed searches are kept
        // too.
        QHash<char32_t, std::pair<int, quint32>> fallback;
    };
    struct Glyph
    {
        int font;
        // 0 is the font's missing-glyph box, which text() puts in runs of its own.
        quint32 index;
        char32_t character;
        double width; // thousandths of the em
    };

    Face &face(quint16 index);
    QRawFont usableFont(const QFont &font);
    int fontFor(const QRawFont &raw);
    std::pair<int, quint32> fallbackGlyph(Face &f, char32_t c);
    void text(const PageItem &item);
    void line(const PageItem &item);
    void barCode(const PageItem &item);
    void qrCode(const PageItem &item);
    void image(const PageItem &item);
    void picture(const Glyph &g, const Face &f, QRgb colour, double x, double baseline);
    void beginText();
    void endText();

    int newObject();
    void beginObject(int number);
    void write(const char *data, qint64 size);
    void fail();
    void write(const std::string &s) { write(s.data(), qint64(s.size())); }
    void writeStream(int number, const std::string &dictionary, const QByteArray &data,
                     bool deflate = true);
    const std::string &deflated(const char *data, size_t size);
    void writeFont(PdfFont &font, int number);
    // Items measure down from the top of the page while PDF measures up from the bottom, so 0 mm
    // gives the full page height in points.
    double pageY(double mm) const { return m_pageHeight - mm / mmPerPoint; }

    QSaveFile m_file; // renamed over the target only once written whole
    QString m_path;
    QSizeF m_paper;
    QString m_title;
    std::vector<FontSpec> m_fontSpecs;
    std::vector<Face> m_faces;
    // A font's index here is its name in the page contents (/F0, /F1), so entries must keep their
    // places. They are held by pointer so that a PdfFont reference stays valid when a fallback
    // adds another font.
    std::vector<std::unique_ptr<PdfFont>> m_fonts;
    QHash<QString, int> m_fontByName;
    QHash<QString, int> m_pictures; // object of each picture: by glyph, size and colour, or by its PNG
    // Byte position of each object, indexed by its number; 0 until beginObject fills it in.
    std::vector<qint64> m_offsets;
    std::vector<int> m_pageObjects;
    // Bytes passed to write() so far, from which the object offsets are taken; output that
    // bypasses write() would shift the offsets after it.
    qint64 m_written = 0;
    bool m_failed = false;
    QString m_failure; // why the first failed write failed
    double m_pageHeight = 0;
    // Set up once by the constructor and reset for each stream.
    z_stream m_zip{};
    std::string m_content;
    std::string m_deflated;
    std::vector<Glyph> m_glyphs;
    // Graphics state of the page being written.
    bool m_inText = false;
    int m_currentFont = -1;
    double m_currentSize = 0;
    QRgb m_fill = 0, m_stroke = 0;
    double m_lineWidth = -1;
};

PdfWriter::Impl::Impl(const QString &path, const PreparedPages &document, int compression)
    : m_file(path), m_path(path), m_paper(document.paper), m_title(document.title),
      m_fontSpecs(document.fonts)
{
    if (!m_file.open(QIODevice::WriteOnly))
        throw PrintError(
            QCoreApplication::translate("printing", "Não foi possível criar o arquivo PDF \"%1\".")
                .arg(path));
    if (deflateInit(&m_zip, compression) != Z_OK)
        throw PrintError(
            QCoreApplication::translate("printing", "Não foi possível criar o arquivo PDF \"%1\".")
                .arg(path));
    m_pageHeight = m_paper.height() / mmPerPoint;
    // Reserves numbers 0 to 4, so pages can refer to the shared objects long before finish writes
    // them.
    m_offsets.assign(firstFreeObject, 0);
    m_content.reserve(64 * 1024);
    // The four bytes above 127 in the second line mark the file as binary for programs that would
    // otherwise handle it as text.
    write(std::string("%PDF-1.4\n%\xE2\xE3\xCF\xD3\n"));
}

PdfWriter::Impl::~Impl()
{
    deflateEnd(&m_zip);
}

int PdfWriter::Impl::newObject()
{
    // Only a number is reserved, so that other objects can refer to it before it is written. Each
    // number must still reach beginObject before finish builds the table.
    m_offsets.push_back(0);
    return int(m_offsets.size()) - 1;
}

void PdfWriter::Impl::beginObject(int number)
{
    // The offset has to be taken before the header goes out, because the table must point at the
    // object's number.
    m_offsets[size_t(number)] = m_written;
    std::string head;
    appendInt(head, number);
    head += " 0 obj\n";
    write(head);
}

void PdfWriter::Impl::write(const char *data, qint64 size)
{
    // After a failure nothing more goes to the file, so m_failure keeps the reason of the first
    // failed write; the callers carry on unaware and finish throws.
    if (!m_failed && m_file.write(data, size) != size)
        fail();
    m_written += size;
}

// Compresses the data in one go into m_deflated. The returned reference is to that shared buffer,
// so it must be written out before the next call replaces its contents.
const std::string &PdfWriter::Impl::deflated(const char *data, size_t size)
{
    deflateReset(&m_zip);
    // deflateBound gives room for the worst case, so a single call with Z_FINISH can reach the end
    // of the stream.
    m_deflated.resize(deflateBound(&m_zip, uLong(size)));
    m_zip.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data));
    m_zip.avail_in = uInt(size);
    m_zip.next_out = reinterpret_cast<Bytef *>(m_deflated.data());
    m_zip.avail_out = uInt(m_deflated.size());
    if (deflate(&m_zip, Z_FINISH) != Z_STREAM_END)
        m_failed = true;
    m_deflated.resize(m_zip.total_out);
    return m_deflated;
}

// dictionary: the stream's entries without /Length and /Filter.
void PdfWriter::Impl::writeStream(int number, const std::string &dictionary, const QByteArray &data,
                                  bool deflate)
{
    beginObject(number);
    const std::string *body = nullptr;
    std::string plain;
    // The body is made ready before the dictionary because /Length comes first in the file and
    // counts the bytes as stored, after compression.
    if (deflate) {
        body = &deflated(data.constData(), size_t(data.size()));
    } else {
        plain.assign(data.constData(), size_t(data.size()));
        body = &plain;
    }
    std::string head = "<< " + dictionary + (deflate ? " /Filter /FlateDecode" : "") + " /Length ";
    appendInt(head, qint64(body->size()));
    head += " >>\nstream\n";
    write(head);
    write(*body);
    // The line break before endstream is not counted in /Length.
    write(std::string("\nendstream\nendobj\n"));
}

PdfWriter::Impl::Face &PdfWriter::Impl::face(quint16 index)
{
    // Fonts are resolved at the first text item, all at once; a document without text never asks
    // for one.
    if (m_faces.empty()) {
        for (const FontSpec &fontSpec : m_fontSpecs) {
            Face f;
            f.pointSize = fontSpec.pointSize;
            f.font = fontForFace(fontSpec, fontSpec.pointSize);
            QRawFont raw = usableFont(f.font);
            // Where the text's baseline falls, exactly as the drawn pages have it.
            raw.setPixelSize(fontSpec.pointSize * deviceDpi / 72);
            // At 1200 dots per inch a pixel is 25.4 / 1200 mm, so an ascent of 150 pixels gives
            // 3.175 mm.
            f.ascentMm = raw.ascent() * 25.4 / deviceDpi;
            f.pdfFont = fontFor(raw);
            m_faces.push_back(std::move(f));
        }
        // A document with no font specs gets the application's default font, at the 10 points set
        // in Face.
        if (m_faces.empty()) {
            Face f;
            f.font = QFont();
            f.pdfFont = fontFor(usableFont(f.font));
            m_faces.push_back(std::move(f));
        }
    }
    // An index outside the list falls back to the first face. The list is not extended once
    // filled, so the reference stays valid while a text item is laid out.
    return m_faces[index < m_faces.size() ? index : 0];
}

// The raw font behind font, or the system's default one when font resolves
// to none (an unknown family at a size no font file serves).
QRawFont PdfWriter::Impl::usableFont(const QFont &font)
{
    QRawFont raw = QRawFont::fromFont(font);
    if (!hasFontFile(raw))
        raw = QRawFont::fromFont(QFont(QStringLiteral("Sans Serif")));
    if (!hasFontFile(raw))
        throw PrintError(QCoreApplication::translate(
            "printing", "Não foi possível criar o arquivo PDF \"%1\": nenhuma fonte disponível.")
                             .arg(m_path));
    return raw;
}

int PdfWriter::Impl::fontFor(const QRawFont &raw)
{
    // The size is left out of the key, so 8 and 12 point text of one face share a PdfFont and thus
    // one embedded subset.
    const QString key = raw.familyName() + QLatin1Char('|') + raw.styleName() + QLatin1Char('|') +
                        QString::number(raw.weight()) + QLatin1Char('|') +
                        QString::number(int(raw.style()));
    auto it = m_fontByName.constFind(key);
    if (it != m_fontByName.constEnd())
        return *it;
    m_fonts.push_back(std::make_unique<PdfFont>(raw));
    const int index = int(m_fonts.size()) - 1;
    m_fontByName.insert(key, index);
    return index;
}

// The font the system would draw a character with that the report's font lacks.
std::pair<int, quint32> PdfWriter::Impl::fallbackGlyph(Face &f, char32_t c)
{
    auto it = f.fallback.constFind(c);
    if (it != f.fallback.constEnd())
        return *it;
    // The answer when nothing better turns up: the face's own font with glyph 0, its missing-glyph
    // box.
    std::pair<int, quint32> found{f.pdfFont, 0};
    // Laying out a text of just this character makes Qt choose the fallback font; the glyph runs
    // then tell which font and glyph it took.
    QTextLayout layout(QString::fromUcs4(&c, 1), f.font);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    // The fallback may find no font for a script at all: its run then comes
    // from a stand-in with no font file behind it (which even lacks a family
    // name), and the report's own missing-glyph box is drawn instead.
    for (const QGlyphRun &run : layout.glyphRuns())
        if (!run.glyphIndexes().isEmpty() && run.glyphIndexes()[0] != 0 &&
            hasFontFile(run.rawFont())) {
            found = {fontFor(run.rawFont()), run.glyphIndexes()[0]};
            break;
        }
    // Failures are stored as well, so each character goes through a layout only once per face.
    f.fallback.insert(c, found);
    return found;
}

// beginText and endText may be called at any time, as m_inText keeps BT and ET from nesting.
// Lines, filled shapes and images call endText first, since PDF does not allow them inside a text
// object.
void PdfWriter::Impl::beginText()
{
    if (!m_inText)
        m_content += "BT\n";
    m_inText = true;
}

void PdfWriter::Impl::endText()
{
    if (m_inText)
        m_content += "ET\n";
    m_inText = false;
}

void PdfWriter::Impl::addPage(const PreparedPage &page)
{
    m_content.clear();
    m_inText = false;
    // PDF resets its graphics state for each page, so the remembered state must be reset too. The
    // value -1 matches no real font or line width, which makes the first use on the page write its
    // setting.
    m_currentFont = -1;
    m_currentSize = 0;
    m_fill = m_stroke = 0xff000000; // PDF's initial colours
    m_lineWidth = -1;
    for (const PageItem &item : page.items) {
        if (item.kind == ItemKind::Line)
            line(item);
        else if (item.kind == ItemKind::BarCode)
            barCode(item);
        else if (item.kind == ItemKind::QrCode)
            qrCode(item);
        else if (item.kind == ItemKind::Picture)
            image(item);
        else if (!item.text.isEmpty())
            text(item);
    }
    endText();

    // Both numbers are taken first because the page dictionary names its content stream, which is
    // written after it.
    const int pageObject = newObject();
    const int contentObject = newObject();
    m_pageObjects.push_back(pageObject);
    beginObject(pageObject);
    // Pages share one resources dictionary, so a font or picture name means the same thing on each
    // of them.
    std::string dict = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 ";
    appendNumber(dict, m_paper.width() / mmPerPoint, 3);
    dict += ' ';
    appendNumber(dict, m_pageHeight, 3);
    dict += "] /Resources 3 0 R /Contents ";
    appendInt(dict, contentObject);
    dict += " 0 R >>\nendobj\n";
    write(dict);

    beginObject(contentObject);
    const std::string &body = deflated(m_content.data(), m_content.size());
    std::string head = "<< /Filter /FlateDecode /Length ";
    appendInt(head, qint64(body.size()));
    head += " >>\nstream\n";
    write(head);
    write(body);
    write(std::string("\nendstream\nendobj\n"));
    ++pages;
}

void PdfWriter::Impl::line(const PageItem &item)
{
    endText();
    if (item.color != m_stroke) {
        appendColour(m_content, item.color, " RG\n");
        m_stroke = item.color;
    }
    // Negative widths become 0, which PDF draws as the thinnest line the device can make.
    const double width = std::max(0.0, item.lineWidth / mmPerPoint);
    if (width != m_lineWidth) {
        appendNumber(m_content, width, 3);
        m_content += " w\n";
        m_lineWidth = width;
    }
    appendNumber(m_content, item.x / mmPerPoint);
    m_content += ' ';
    appendNumber(m_content, pageY(item.y));
    m_content += " m ";
    appendNumber(m_content, item.x2 / mmPerPoint);
    m_content += ' ';
    appendNumber(m_content, pageY(item.y2));
    m_content += " l S\n";
}

// One filled rectangle per bar, in black whatever the item's colour: a
// reader needs the contrast.
void PdfWriter::Impl::barCode(const PageItem &item)
{
    const core::BarCode code(item.text);
    if (code.isNull())
        return;
    endText();
    // m_fill must follow each colour command, or a later text item would skip a change it needs.
    if (m_fill != 0xff000000) {
        m_content += "0 0 0 rg\n";
        m_fill = 0xff000000;
    }
    // The bars are stretched to fill the item's width; their starts and widths are counted in
    // modules.
    const double module = (item.x2 - item.x) / code.modules();
    const double height = (item.y2 - item.y) / mmPerPoint;
    for (const core::BarCode::Bar &bar : code.bars()) {
        appendNumber(m_content, (item.x + bar.start * module) / mmPerPoint, 3);
        m_content += ' ';
        // A PDF rectangle starts at its lower left corner, hence y2, the item's bottom edge.
        appendNumber(m_content, pageY(item.y2), 3);
        m_content += ' ';
        appendNumber(m_content, bar.width * module / mmPerPoint, 3);
        m_content += ' ';
        appendNumber(m_content, height, 3);
        m_content += " re\n";
    }
    // One fill command paints all the rectangles gathered above.
    m_content += "f\n";
}

// Each run of dark modules of a row as one filled rectangle, on white.
void PdfWriter::Impl::qrCode(const PageItem &item)
{
    const core::QrCode code(item.text);
    if (code.isNull())
        return;
    endText();
    // The item's width is shared by the code and a quiet zone on both sides. Modules are square,
    // so the item's height affects only the white background.
    const double module = (item.x2 - item.x) / (code.size() + 2 * core::QrCode::quietZone);
    const double left = item.x + module * core::QrCode::quietZone;
    const double top = item.y + module * core::QrCode::quietZone;
    // Takes the top left corner and size in millimetres and turns them into PDF's lower left
    // corner, hence y + h.
    auto rect = [this](double x, double y, double w, double h) {
        appendNumber(m_content, x / mmPerPoint, 3);
        m_content += ' ';
        appendNumber(m_content, pageY(y + h), 3);
        m_content += ' ';
        appendNumber(m_content, w / mmPerPoint, 3);
        m_content += ' ';
        appendNumber(m_content, h / mmPerPoint, 3);
        m_content += " re\n";
    };
    m_content += "1 1 1 rg\n";
    // The white must be filled before the dark modules are added, since later fills cover earlier
    // ones; it includes the quiet zone.
    rect(item.x, item.y, item.x2 - item.x, item.y2 - item.y);
    m_content += "f\n0 0 0 rg\n";
    m_fill = 0xff000000;
    for (int y = 0; y < code.size(); ++y) {
        for (int x = 0; x < code.size();) {
            if (!code.dark(x, y)) {
                ++x;
                continue;
            }
            // Seven dark modules side by side become one rectangle seven modules wide, which saves
            // commands and leaves no seams between them.
            int end = x;
            while (end < code.size() && code.dark(end, y))
                ++end;
            rect(left + x * module, top + y * module, (end - x) * module, module);
            x = end;
        }
    }
    m_content += "f\n";
}

// Laid out from the fonts' design advances, as on screen and on paper; one
// text command for each run of glyphs of one font (almost always the whole item).
// A picture item as an image of its own, written once however often it is drawn.
void PdfWriter::Impl::image(const PageItem &item)
{
    // The prefix keeps these keys apart from those of picture(), which start with a font number.
    const QString key = QStringLiteral("picture|") + item.text;
    // 0 can mean "not written yet" because no picture has that object number.
    int object = m_pictures.value(key, 0);
    if (!object) {
        QImage picture = pictureOf(item);
        if (picture.isNull())
            return;
        // Transparent parts print on white, as on the paper.
        QImage rgb(picture.size(), QImage::Format_RGB888);
        rgb.fill(Qt::white);
        {
            // The inner block ends the painter before the pixels are read.
            QPainter p(&rgb);
            p.drawImage(0, 0, picture);
        }
        QByteArray pixels;
        pixels.reserve(rgb.width() * rgb.height() * 3);
        // Rows are copied one at a time because QImage pads each to a multiple of four bytes: a
        // row 5 pixels wide has 15 bytes of colour but takes 16.
        for (int row = 0; row < rgb.height(); ++row)
            pixels.append(reinterpret_cast<const char *>(rgb.constScanLine(row)),
                          rgb.width() * 3);
        std::string dict = "/Type /XObject /Subtype /Image /Width ";
        appendInt(dict, rgb.width());
        dict += " /Height ";
        appendInt(dict, rgb.height());
        dict += " /ColorSpace /DeviceRGB /BitsPerComponent 8";
        // The picture can go to the file in the middle of a page because the page's own commands
        // are still only in m_content.
        object = newObject();
        writeStream(object, dict, pixels);
        m_pictures.insert(key, object);
    }
    endText();
    // PDF draws an image into a unit square; cm scales that square to the item's box and moves its
    // lower left corner into place. q and Q keep the change from the commands that follow.
    m_content += "q ";
    appendNumber(m_content, (item.x2 - item.x) / mmPerPoint, 3);
    m_content += " 0 0 ";
    appendNumber(m_content, (item.y2 - item.y) / mmPerPoint, 3);
    m_content += ' ';
    appendNumber(m_content, item.x / mmPerPoint);
    m_content += ' ';
    appendNumber(m_content, pageY(item.y2));
    m_content += " cm /Im";
    appendInt(m_content, object);
    m_content += " Do Q\n";
}

void PdfWriter::Impl::text(const PageItem &item)
{
    Face &f = face(item.font);
    PdfFont &primary = *m_fonts[size_t(f.pdfFont)];
    m_glyphs.clear();
    double total = 0;
    // The whole item is measured before anything is drawn, as centred and right-aligned text need
    // the total width to find their start.
    for (qsizetype i = 0; i < item.text.size();) {
        char32_t c = nextChar(item.text, i);
        // Replaced before the glyph lookup, so the original character reaches neither the drawing
        // nor the text a reader can copy.
        if (store::isUnsafeTextChar(c))
            c = QChar::ReplacementCharacter;
        Glyph g{f.pdfFont, primary.glyph(c), c, 0};
        if (g.index == 0) {
            const auto [font, index] = fallbackGlyph(f, c);
            g.font = font;
            g.index = index;
        }
        g.width = m_fonts[size_t(g.font)]->width(g.index);
        total += g.width;
        m_glyphs.push_back(g);
    }
    // Widths are in thousandths of the em: 500 at 10 points is 5 points.
    const double toPoints = f.pointSize / 1000;
    double x = item.x / mmPerPoint;
    if (item.anchor == Anchor::Centre)
        x -= total * toPoints / 2;
    else if (item.anchor == Anchor::Right)
        x -= total * toPoints;
    const double baseline = pageY(item.y + f.ascentMm);
    if (item.color != m_fill) {
        appendColour(m_content, item.color, " rg\n");
        m_fill = item.color;
    }
    // Each turn takes the longest run with one font and one answer to "is the glyph missing", and
    // leaves start at its end.
    for (size_t start = 0; start < m_glyphs.size();) {
        const int fontIndex = m_glyphs[start].font;
        PdfFont &font = *m_fonts[size_t(fontIndex)];
        // Characters no font has are drawn as missing-glyph boxes, each run
        // of them marked with its characters so that the text reads whole.
        const bool missing = m_glyphs[start].index == 0;
        size_t end = start;
        while (end < m_glyphs.size() && m_glyphs[end].font == fontIndex &&
               (m_glyphs[end].index == 0) == missing)
            ++end;
        // Such a font cannot be put in the file, so its glyphs are drawn one by one as images,
        // with x moved on by hand.
        if (!font.embeddable()) {
            for (; start < end; ++start) {
                picture(m_glyphs[start], f, item.color, x, baseline);
                x += m_glyphs[start].width * toPoints;
            }
            continue;
        }
        beginText();
        // The font setting outlives ET, so it is repeated only when the font or size differs from
        // the last one on this page.
        if (fontIndex != m_currentFont || f.pointSize != m_currentSize) {
            m_content += "/F";
            appendInt(m_content, fontIndex);
            m_content += ' ';
            appendNumber(m_content, f.pointSize, 3);
            m_content += " Tf\n";
            m_currentFont = fontIndex;
            m_currentSize = f.pointSize;
        }
        // Each run is placed by an absolute position, so it does not depend on where the previous
        // run or picture ended.
        m_content += "1 0 0 1 ";
        appendNumber(m_content, x);
        m_content += ' ';
        appendNumber(m_content, baseline);
        m_content += " Tm ";
        if (missing) {
            QString characters;
            for (size_t i = start; i < end; ++i)
                characters += QString::fromUcs4(&m_glyphs[i].character, 1);
            m_content += "/Span << /ActualText " + textString(characters) + " >> BDC ";
        }
        m_content += '<';
        for (; start < end; ++start) {
            const Glyph &g = m_glyphs[start];
            // Missing characters share glyph 0, which can map to one character only; it is
            // recorded as the replacement character, and the ActualText above carries the real
            // ones.
            font.use(g.index, missing ? char32_t(QChar::ReplacementCharacter) : g.character);
            // With Identity-H the code is the glyph number itself: glyph 36 is written as 0024.
            appendHex4(m_content, g.index);
            x += g.width * toPoints;
        }
        m_content += missing ? "> Tj EMC\n" : "> Tj\n";
    }
}

// A glyph no embeddable font has (a colour emoji) as a small picture, marked
// with its character so that the text still reads whole.
void PdfWriter::Impl::picture(const Glyph &g, const Face &f, QRgb colour, double x, double baseline)
{
    PdfFont &font = *m_fonts[size_t(g.font)];
    // A copy, so that changing the size leaves the shared font as it was.
    QRawFont raw = font.raw();
    raw.setPixelSize(f.pointSize * pictureDpi / 72);
    const double ascent = raw.ascent();
    const double descent = raw.descent();
    // Sizes are rounded up and at least one pixel: a width of 500 at 10 points is 20.83 pixels, so
    // 21.
    const int w = std::max(1, int(std::ceil(g.width * raw.pixelSize() / 1000)));
    const int h = std::max(1, int(std::ceil(ascent + descent)));
    // Size and colour are part of the key because both are fixed in the pixels.
    const QString key =
        QStringLiteral("%1|%2|%3|%4").arg(g.font).arg(g.index).arg(f.pointSize).arg(colour, 0, 16);
    int object = m_pictures.value(key, 0);
    if (!object) {
        QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        {
            QPainter p(&image);
            p.setPen(QColor::fromRgba(colour));
            QGlyphRun run;
            run.setRawFont(raw);
            run.setGlyphIndexes({g.index});
            run.setPositions({QPointF(0, 0)});
            p.drawGlyphRun(QPointF(0, ascent), run);
        }
        // The colours must be free of the alpha factor here, because the viewer applies the mask
        // itself when it draws the image.
        image = image.convertToFormat(QImage::Format_ARGB32);
        QByteArray rgb, alpha;
        rgb.reserve(w * h * 3);
        alpha.reserve(w * h);
        for (int row = 0; row < h; ++row) {
            const QRgb *line = reinterpret_cast<const QRgb *>(image.constScanLine(row));
            for (int col = 0; col < w; ++col) {
                rgb.append(char(qRed(line[col])));
                rgb.append(char(qGreen(line[col])));
                rgb.append(char(qBlue(line[col])));
                alpha.append(char(qAlpha(line[col])));
            }
        }
        std::string size = "/Width ";
        appendInt(size, w);
        size += " /Height ";
        appendInt(size, h);
        // Transparency goes into a second, grey image, written first so that the colour image can
        // name it as its /SMask.
        const int mask = newObject();
        writeStream(mask,
                    "/Type /XObject /Subtype /Image " + size +
                        " /ColorSpace /DeviceGray /BitsPerComponent 8",
                    alpha);
        object = newObject();
        std::string dict = "/Type /XObject /Subtype /Image " + size +
                           " /ColorSpace /DeviceRGB /BitsPerComponent 8 /SMask ";
        appendInt(dict, mask);
        dict += " 0 R";
        writeStream(object, dict, rgb);
        m_pictures.insert(key, object);
    }
    endText();
    // Points per pixel, 0.24 at 300 dots per inch; the 21 pixels of the example above are drawn
    // 5.04 points wide.
    const double perPixel = 72 / pictureDpi;
    m_content += "/Span << /ActualText ";
    m_content += textString(QString::fromUcs4(&g.character, 1));
    m_content += " >> BDC q ";
    appendNumber(m_content, w * perPixel, 3);
    m_content += " 0 0 ";
    appendNumber(m_content, h * perPixel, 3);
    m_content += ' ';
    appendNumber(m_content, x);
    m_content += ' ';
    // The image's lower edge lies below the baseline by the font's descent.
    appendNumber(m_content, baseline - descent * perPixel);
    m_content += " cm /Im";
    appendInt(m_content, object);
    m_content += " Do Q EMC\n";
}

// Writes the five objects of an embedded font under the number given for the outermost one. It
// must wait until all pages are done, because the subset, widths and character map cover the
// glyphs marked by use().
void PdfWriter::Impl::writeFont(PdfFont &font, int number)
{
    // The dictionaries refer to objects written after them, so all the numbers are taken first.
    const int cidFont = newObject();
    const int descriptor = newObject();
    const int file = newObject();
    const int toUnicode = newObject();
    const std::string name = font.baseFontName().toStdString();

    beginObject(number);
    std::string dict = "<< /Type /Font /Subtype /Type0 /BaseFont /" + name +
                       " /Encoding /Identity-H /DescendantFonts [";
    appendInt(dict, cidFont);
    dict += " 0 R] /ToUnicode ";
    appendInt(dict, toUnicode);
    dict += " 0 R >>\nendobj\n";
    write(dict);

    beginObject(cidFont);
    dict = "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /" + name +
           " /CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >>"
           " /FontDescriptor ";
    appendInt(dict, descriptor);
    // The identity map makes the codes in the page contents serve directly as glyph numbers of the
    // embedded file, so the subset must keep the font's numbering.
    dict += " 0 R /CIDToGIDMap /Identity /W " + font.widthsArray().toStdString() + " >>\nendobj\n";
    write(dict);

    beginObject(descriptor);
    dict = "<< /Type /FontDescriptor /FontName /" + name + ' ' +
           font.descriptorEntries().toStdString() + " /FontFile2 ";
    appendInt(dict, file);
    dict += " 0 R >>\nendobj\n";
    write(dict);

    const QByteArray subset = font.subsetFile();
    std::string length1 = "/Length1 ";
    // /Length1 is the size of the font file before compression, while writeStream adds the
    // compressed /Length.
    appendInt(length1, subset.size());
    writeStream(file, length1, subset);
    writeStream(toUnicode, std::string(), font.toUnicodeCMap());
}

void PdfWriter::Impl::finish()
{
    // A document without pages gets one empty page.
    if (pages == 0)
        addPage(PreparedPage());
    std::string fonts, pictures;
    for (size_t i = 0; i < m_fonts.size(); ++i) {
        // Fonts drawn as pictures or never used get no object. The names keep the index in
        // m_fonts, so they may have gaps, such as /F0 and /F2.
        if (!m_fonts[i]->embeddable() || !m_fonts[i]->used())
            continue;
        const int number = newObject();
        writeFont(*m_fonts[i], number);
        fonts += " /F";
        appendInt(fonts, qint64(i));
        fonts += ' ';
        appendInt(fonts, number);
        fonts += " 0 R";
    }
    // A picture's name is its object number, as in /Im12 12 0 R, which matches what image() and
    // picture() wrote in the page contents.
    for (const int object : std::as_const(m_pictures)) {
        pictures += " /Im";
        appendInt(pictures, object);
        pictures += ' ';
        appendInt(pictures, object);
        pictures += " 0 R";
    }
    beginObject(resourcesObject);
    write("<< /ProcSet [/PDF /Text /ImageC] /Font <<" + fonts + " >> /XObject <<" + pictures +
          " >> >>\nendobj\n");

    beginObject(pagesObject);
    std::string kids = "<< /Type /Pages /Count ";
    appendInt(kids, pages);
    kids += " /Kids [";
    for (const int page : m_pageObjects) {
        appendInt(kids, page);
        kids += " 0 R ";
    }
    kids += "] >>\nendobj\n";
    write(kids);

    beginObject(catalogObject);
    write(std::string("<< /Type /Catalog /Pages 2 0 R >>\nendobj\n"));

    beginObject(infoObject);
    // Taken in UTC because the creation date ends in Z; the same string goes into the file's
    // identifier.
    const QString now = QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMddHHmmss"));
    std::string info = "<< /Creator " + textString(QStringLiteral("Zendra II")) + " /Producer " +
                       textString(QStringLiteral("Zendra II")) +
                       " /CreationDate (D:" + now.toStdString() + "Z)";
    if (!m_title.isEmpty())
        info += " /Title " + textString(m_title);
    info += " >>\nendobj\n";
    write(info);

    // Must be read before the table is written, as startxref has to give the position of the word
    // xref.
    const qint64 xref = m_written;
    std::string table = "xref\n0 ";
    appendInt(table, qint64(m_offsets.size()));
    table += "\n0000000000 65535 f \n";
    for (size_t i = 1; i < m_offsets.size(); ++i) {
        char entry[32];
        // Entries must be exactly 20 bytes, the space before the line end included, since readers
        // find them by position. Offset 1234 gives "0000001234 00000 n ".
        std::snprintf(entry, sizeof entry, "%010lld 00000 n \n",
                      static_cast<long long>(m_offsets[i]));
        table += entry;
    }
    // The hash only serves as an identifier for the file; both halves of /ID are the same, as for
    // a newly created document.
    const QByteArray id = QCryptographicHash::hash((m_path + now).toUtf8(), QCryptographicHash::Md5)
                              .toHex()
                              .toUpper();
    table += "trailer\n<< /Size ";
    appendInt(table, qint64(m_offsets.size()));
    table += " /Root 1 0 R /Info 4 0 R /ID [<" + id.toStdString() + "> <" + id.toStdString() +
             ">] >>\nstartxref\n";
    appendInt(table, xref);
    table += "\n%%EOF\n";
    write(table);
    // Flushing pushes out what is still buffered, so an error in the last bytes shows up before
    // the file replaces the target.
    if (!m_failed && !m_file.flush())
        fail();
    if (!m_failed && !m_file.commit())
        fail();
    if (m_failed) {
        m_file.cancelWriting(); // nothing is left: neither the target nor a temporary file
        throw PrintError(QCoreApplication::translate("printing",
                                                     "Não foi possível gravar o arquivo PDF "
                                                     "\"%1\": %2.")
                             .arg(m_path, m_failure));
    }
}

void PdfWriter::Impl::fail()
{
    m_failed = true;
    // The reason is read at once, while the file still holds the error and before finish cancels
    // the writing.
    m_failure = writeFailureReason(m_file);
}

PdfWriter::PdfWriter(const QString &path, const PreparedPages &document, int compression)
    : d(std::make_unique<Impl>(path, document, compression))
{
}

PdfWriter::~PdfWriter() = default;

void PdfWriter::addPage(const PreparedPage &page)
{
    d->addPage(page);
}

void PdfWriter::finish()
{
    d->finish();
}

int PdfWriter::pageCount() const
{
    return d->pages;
}

void writePdf(const PreparedPages &document, const QString &path)
{
    // If a page throws, the writer is destroyed without finish, and QSaveFile drops its temporary
    // file and leaves an existing target as it was.
    PdfWriter writer(path, document);
    for (const PreparedPage &page : document.pages)
        writer.addPage(page);
    writer.finish();
}

} // namespace printing
