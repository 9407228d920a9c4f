#include "PagesFile.h"
#include "PrintError.h"
#include "WriteFailure.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QtEndian>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>

namespace printing::pagesfile {

namespace {

constexpr char magic[8] = {'Z', 'E', 'N', 'D', 'P', 'A', 'G', 'S'};
constexpr qint64 maxFileSize = qint64(1) << 30;
constexpr quint32 maxStringBytes = 1 << 16;
constexpr quint32 maxPictureBytes = 1 << 24; // a chart's PNG, in base64
constexpr quint32 maxFonts = 256;
// Smallest encodings, so that counts can be checked against what is left.
constexpr quint32 minFontBytes = 4 + 8 + 1;
constexpr quint32 minPageBytes = 4;
constexpr quint32 minItemBytes = 1 + 1 + 2 + 4 + 5 * 8 + 4;
// What the program itself writes, with room to spare: paper from a
// label to A0 and beyond, everything placed on it, type from 1 to 200
// points, lines up to 5 mm. Anything outside is not a file of ours.
constexpr double minPaper = 50;      // mm
constexpr double maxCoordinate = 1500; // mm
constexpr double minPointSize = 1;
constexpr double maxPointSize = 200;
constexpr double maxLineWidth = 5; // mm

// What the loaded document takes in memory, as the loader counts it: the
// page and item records and the text of each string (UTF-16, never more
// code units than UTF-8 bytes) with its allocation.
qint64 stringCost(qsizetype utf8Bytes)
{
    return utf8Bytes == 0 ? 0 : 32 + 2 * qint64(utf8Bytes);
}
constexpr qint64 pageCost = sizeof(PreparedPage);
constexpr qint64 itemCost = sizeof(PageItem);

// Every kind of item this version draws; the compiler names a new one left out.
bool knownKind(quint8 kind)
{
    switch (ItemKind(kind)) {
    case ItemKind::Text:
    case ItemKind::Line:
    case ItemKind::QrCode:
    case ItemKind::BarCode:
    case ItemKind::Picture:
        return true;
    }
    return false;
}

QString tr(const char *text)
{
    return QCoreApplication::translate("printing", text);
}

// The file's checksum, Qt's CRC-16 (ISO 3309, as qChecksum computes it), taken
// piece by piece so that a file never has to be held whole.
class Checksum
{
public:
    void add(const char *data, qsizetype size)
    {
        static const std::array<quint16, 256> table = [] {
            std::array<quint16, 256> t{};
            for (unsigned i = 0; i < 256; ++i) {
                unsigned c = i;
                for (int bit = 0; bit < 8; ++bit)
                    c = (c & 1) ? (c >> 1) ^ 0x8408 : c >> 1;
                t[i] = quint16(c);
            }
            return t;
        }();
        for (qsizetype i = 0; i < size; ++i)
            m_crc = quint16((m_crc >> 8) ^ table[(m_crc ^ quint8(data[i])) & 0xff]);
    }
    quint16 value() const { return quint16(~m_crc); }

private:
    quint16 m_crc = 0xffff;
};

constexpr qsizetype chunkBytes = 256 * 1024;

// Writes into memory, or to a device a chunk at a time.
class Writer
{
public:
    explicit Writer(QIODevice *device = nullptr) : m_device(device) {}
    void bytes(const char *data, int size)
    {
        m_out.append(data, size);
        if (m_device && m_out.size() >= chunkBytes)
            flush();
    }
    void u8(quint8 v) { bytes(reinterpret_cast<const char *>(&v), 1); }
    void u16(quint16 v)
    {
        char b[2];
        qToLittleEndian(v, b);
        bytes(b, 2);
    }
    void u32(quint32 v)
    {
        char b[4];
        qToLittleEndian(v, b);
        bytes(b, 4);
    }
    void f64(double v)
    {
        quint64 bits;
        std::memcpy(&bits, &v, 8);
        char b[8];
        qToLittleEndian(bits, b);
        bytes(b, 8);
    }
    void str(const QString &s)
    {
        const QByteArray utf8 = s.toUtf8();
        u32(quint32(utf8.size()));
        bytes(utf8.constData(), int(utf8.size()));
    }
    bool ok() const { return m_ok; }
    // Ends the file with the checksum of everything before it.
    bool finish()
    {
        sum();
        u16(m_sum.value());
        m_summed = m_out.size();
        flush();
        return m_ok;
    }
    QByteArray take() { return std::move(m_out); }

private:
    void sum()
    {
        m_sum.add(m_out.constData() + m_summed, m_out.size() - m_summed);
        m_summed = m_out.size();
    }
    void flush()
    {
        if (!m_device)
            return;
        sum();
        if (m_ok && m_device->write(m_out) != m_out.size())
            m_ok = false;
        m_out.resize(0); // keeps its allocation for the next chunk
        m_summed = 0;
    }

    QIODevice *m_device;
    QByteArray m_out;
    qsizetype m_summed = 0;
    Checksum m_sum;
    bool m_ok = true;
};

// Reads a device in chunks; every read is checked against what is left
// before the end given.
class Reader
{
public:
    Reader(QIODevice &in, qint64 end, const QString &damaged)
        : m_in(in), m_unread(end - in.pos()), m_damaged(damaged)
    {
    }
    qint64 left() const { return m_buffer.size() - m_pos + m_unread; }
    [[noreturn]] void fail() const { throw PrintError(m_damaged); }
    // Refuses the file before it takes more memory than limit allows.
    void limitMemory(qint64 limit, const QString &tooBig)
    {
        m_limit = limit;
        m_tooBig = tooBig;
    }
    void charge(qint64 bytes)
    {
        m_memory += bytes;
        if (m_memory > m_limit)
            throw PrintError(m_tooBig);
    }
    // The next n bytes, valid until the next read.
    const char *take(qsizetype n)
    {
        if (n < 0 || n > left())
            fail();
        if (m_buffer.size() - m_pos < n) {
            m_buffer.remove(0, m_pos);
            m_pos = 0;
            const qint64 wanted = std::min(m_unread, std::max<qint64>(chunkBytes, n));
            const QByteArray more = m_in.read(wanted);
            if (more.size() != wanted)
                fail();
            m_buffer.append(more);
            m_unread -= wanted;
        }
        const char *p = m_buffer.constData() + m_pos;
        m_pos += n;
        return p;
    }
    quint8 u8() { return quint8(*take(1)); }
    quint16 u16() { return qFromLittleEndian<quint16>(take(2)); }
    quint32 u32() { return qFromLittleEndian<quint32>(take(4)); }
    double f64()
    {
        const quint64 bits = qFromLittleEndian<quint64>(take(8));
        double v;
        std::memcpy(&v, &bits, 8);
        return v;
    }
    double coordinate()
    {
        const double v = f64();
        if (!std::isfinite(v) || v < 0 || v > maxCoordinate)
            fail();
        return v;
    }
    QString str(quint32 limit = maxStringBytes)
    {
        const quint32 n = u32();
        if (n > limit)
            fail();
        const char *p = take(n);
        charge(stringCost(n));
        return QString::fromUtf8(p, n);
    }
    // A count of records each at least minBytes long.
    quint32 count(quint32 minBytes, quint32 limit = 0xffffffffu)
    {
        const quint32 n = u32();
        if (n > limit || qint64(n) * minBytes > left())
            fail();
        return n;
    }

private:
    QIODevice &m_in;
    QByteArray m_buffer;
    qsizetype m_pos = 0;
    qint64 m_unread;
    QString m_damaged;
    qint64 m_memory = 0;
    qint64 m_limit = std::numeric_limits<qint64>::max();
    QString m_tooBig;
};

void putHeader(Writer &w, const PreparedPages &doc, quint32 pages)
{
    w.bytes(magic, sizeof magic);
    w.u32(version);
    w.f64(doc.paper.width());
    w.f64(doc.paper.height());
    w.str(doc.title);
    w.u32(quint32(doc.fonts.size()));
    for (const FontSpec &f : doc.fonts) {
        w.str(f.family);
        w.f64(f.pointSize);
        w.u8(quint8((f.bold ? 1 : 0) | (f.italic ? 2 : 0)));
    }
    w.u32(pages);
}

void putPage(Writer &w, const PreparedPage &page)
{
    w.u32(quint32(page.items.size()));
    for (const PageItem &item : page.items) {
        w.u8(quint8(item.kind));
        w.u8(quint8(item.anchor));
        w.u16(item.font);
        w.u32(item.color);
        w.f64(item.x);
        w.f64(item.y);
        w.f64(item.x2);
        w.f64(item.y2);
        w.f64(item.lineWidth);
        w.str(item.text);
    }
}

// Written beside the target and renamed over it only when whole; pageAt(i)
// gives each page in turn, so only one need be unpacked at a time.
template <typename PageAt>
void saveFile(const PreparedPages &header, int pages, PageAt pageAt, const QString &path)
{
    QSaveFile file(path);
    bool ok = file.open(QIODevice::WriteOnly);
    if (ok) {
        Writer w(&file);
        putHeader(w, header, quint32(pages));
        for (int i = 0; i < pages && w.ok(); ++i)
            putPage(w, pageAt(i));
        ok = w.finish() && file.flush() && file.commit();
    }
    if (!ok) {
        const QString reason = writeFailureReason(file);
        file.cancelWriting();
        throw PrintError(
            tr("Não foi possível gravar o arquivo de páginas \"%1\": %2.").arg(path, reason));
    }
}

} // namespace

QByteArray encode(const PreparedPages &doc)
{
    Writer w;
    putHeader(w, doc, quint32(doc.pages.size()));
    for (const PreparedPage &page : doc.pages)
        putPage(w, page);
    w.finish();
    return w.take();
}

qint64 loadedBytes(const PreparedPages &doc)
{
    qint64 bytes = stringCost(doc.title.toUtf8().size());
    for (const FontSpec &f : doc.fonts)
        bytes += stringCost(f.family.toUtf8().size());
    for (const PreparedPage &page : doc.pages) {
        bytes += pageCost + qint64(page.items.size()) * itemCost;
        for (const PageItem &item : page.items)
            bytes += stringCost(item.text.toUtf8().size());
    }
    return bytes;
}

namespace {

// Reads a whole file of pages from in, packing each page as it is read.
PageStore read(QIODevice &in, const QString &fileName, qint64 memoryLimit)
{
    const QString notOurs =
        tr("O arquivo \"%1\" não é um arquivo de páginas do Zendra II.").arg(fileName);
    const QString damaged =
        tr("O arquivo de páginas \"%1\" está incompleto ou danificado.").arg(fileName);

    const qint64 size = in.size();
    const QByteArray head = in.read(sizeof magic + 4);
    if (head.size() < qsizetype(sizeof magic) ||
        std::memcmp(head.constData(), magic, sizeof magic) != 0)
        throw PrintError(notOurs);
    if (head.size() < qsizetype(sizeof magic) + 4)
        throw PrintError(damaged);
    const quint32 fileVersion = qFromLittleEndian<quint32>(head.constData() + sizeof magic);
    // Every earlier version is read still: each only added to the one before.
    if (fileVersion < 1 || fileVersion > version)
        throw PrintError(tr("O arquivo de páginas \"%1\" é da versão %2 do formato; este programa "
                            "lê somente as versões 1 a %3.")
                             .arg(fileName)
                             .arg(fileVersion)
                             .arg(version));
    // The checksum covers everything before it; it is checked before
    // anything is made, a chunk at a time.
    if (size < qint64(sizeof magic) + 4 + 2)
        throw PrintError(damaged);
    const qint64 bodyEnd = size - 2;
    Checksum sum;
    sum.add(head.constData(), head.size());
    while (in.pos() < bodyEnd) {
        const QByteArray chunk = in.read(std::min<qint64>(chunkBytes, bodyEnd - in.pos()));
        if (chunk.isEmpty())
            throw PrintError(damaged);
        sum.add(chunk.constData(), chunk.size());
    }
    const QByteArray stored = in.read(2);
    if (stored.size() != 2 || qFromLittleEndian<quint16>(stored.constData()) != sum.value())
        throw PrintError(damaged);
    if (!in.seek(head.size()))
        throw PrintError(damaged);

    Reader r(in, bodyEnd, damaged);
    r.limitMemory(memoryLimit,
                  tr("O arquivo de páginas \"%1\" é grande demais para ser aberto: precisaria de "
                     "mais de %2 MiB de memória.")
                      .arg(fileName)
                      .arg(memoryLimit >> 20));
    PreparedPages doc;
    const double width = r.coordinate();
    const double height = r.coordinate();
    if (width < minPaper || height < minPaper)
        r.fail();
    doc.paper = QSizeF(width, height);
    doc.title = r.str();
    const quint32 fonts = r.count(minFontBytes, maxFonts);
    doc.fonts.reserve(fonts);
    for (quint32 i = 0; i < fonts; ++i) {
        FontSpec f;
        f.family = r.str();
        f.pointSize = r.f64();
        if (!std::isfinite(f.pointSize) || f.pointSize < minPointSize ||
            f.pointSize > maxPointSize)
            r.fail();
        const quint8 flags = r.u8();
        if (flags & ~3u)
            r.fail();
        f.bold = flags & 1;
        f.italic = flags & 2;
        doc.fonts.push_back(f);
    }
    PageStore store;
    store.reset(doc);
    // Counted as the pages would take unpacked, though each is packed once read.
    const quint32 pages = r.count(minPageBytes);
    r.charge(pages * pageCost);
    PreparedPage page;
    for (quint32 p = 0; p < pages; ++p) {
        const quint32 items = r.count(minItemBytes);
        r.charge(items * itemCost);
        page.items.resize(items);
        for (PageItem &item : page.items) {
            const quint8 kind = r.u8();
            const quint8 anchor = r.u8();
            if (!knownKind(kind) || anchor > quint8(Anchor::Right) ||
                (kind == quint8(ItemKind::Picture) && fileVersion < 2))
                r.fail();
            item.kind = ItemKind(kind);
            item.anchor = Anchor(anchor);
            item.font = r.u16();
            if (item.font >= doc.fonts.size() && item.kind == ItemKind::Text)
                r.fail();
            item.color = r.u32();
            item.x = r.coordinate();
            item.y = r.coordinate();
            item.x2 = r.coordinate();
            item.y2 = r.coordinate();
            item.lineWidth = r.coordinate();
            if (item.lineWidth > maxLineWidth)
                r.fail();
            item.text = r.str(item.kind == ItemKind::Picture ? maxPictureBytes : maxStringBytes);
        }
        store.append(page);
    }
    if (r.left() != 0)
        r.fail();
    store.flush();
    return store;
}

} // namespace

PreparedPages decode(const QByteArray &bytes, const QString &fileName, qint64 memoryLimit)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    return read(buffer, fileName, memoryLimit).document();
}

void save(const PreparedPages &document, const QString &path)
{
    saveFile(
        document, int(document.pages.size()),
        [&](int i) -> const PreparedPage & { return document.pages[size_t(i)]; }, path);
}

void save(const PageStore &pages, const QString &path)
{
    saveFile(pages.header(), pages.size(), [&](int i) { return pages.page(i); }, path);
}

PageStore load(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw PrintError(tr("Não foi possível abrir o arquivo de páginas \"%1\": %2.")
                             .arg(path, file.errorString()));
    if (file.size() > maxFileSize)
        throw PrintError(
            tr("O arquivo \"%1\" é grande demais para ser um arquivo de páginas.").arg(path));
    return read(file, QFileInfo(path).fileName(), maxLoadedBytes);
}

} // namespace printing::pagesfile
