#include "PagesFile.h"
#include "PrintError.h"
#include "WriteFailure.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QtEndian>
#include <cmath>
#include <cstring>
#include <limits>

namespace printing::pagesfile {

namespace {

constexpr char magic[8] = {'Z', 'E', 'N', 'D', 'P', 'A', 'G', 'S'};
constexpr qint64 maxFileSize = qint64(1) << 30;
constexpr quint32 maxStringBytes = 1 << 16;
constexpr quint32 maxFonts = 256;
// Smallest encodings, so that counts can be checked against what is left.
constexpr quint32 minFontBytes = 4 + 8 + 1;
constexpr quint32 minPageBytes = 4;
constexpr quint32 minItemBytes = 1 + 1 + 2 + 4 + 5 * 8 + 4;
constexpr double maxCoordinate = 10000; // mm

// What the loaded document takes in memory, as the loader counts it: the
// page and item records and the text of each string (UTF-16, never more
// code units than UTF-8 bytes) with its allocation.
qint64 stringCost(qsizetype utf8Bytes)
{
    return utf8Bytes == 0 ? 0 : 32 + 2 * qint64(utf8Bytes);
}
constexpr qint64 pageCost = sizeof(PreparedPage);
constexpr qint64 itemCost = sizeof(PageItem);

QString tr(const char *text)
{
    return QCoreApplication::translate("printing", text);
}

class Writer
{
public:
    void bytes(const char *data, int size) { m_out.append(data, size); }
    void u8(quint8 v) { m_out.append(char(v)); }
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
    QByteArray &out() { return m_out; }

private:
    QByteArray m_out;
};

// Reads from a buffer whose every read is checked against what is left.
class Reader
{
public:
    Reader(const QByteArray &data, qsizetype begin, qsizetype end, const QString &damaged)
        : m_data(data), m_pos(begin), m_end(end), m_damaged(damaged)
    {
    }
    qsizetype left() const { return m_end - m_pos; }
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
    const char *take(qsizetype n)
    {
        if (n < 0 || n > left())
            fail();
        const char *p = m_data.constData() + m_pos;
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
        if (!std::isfinite(v) || std::fabs(v) > maxCoordinate)
            fail();
        return v;
    }
    QString str()
    {
        const quint32 n = u32();
        if (n > maxStringBytes)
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
    const QByteArray &m_data;
    qsizetype m_pos;
    qsizetype m_end;
    QString m_damaged;
    qint64 m_memory = 0;
    qint64 m_limit = std::numeric_limits<qint64>::max();
    QString m_tooBig;
};

} // namespace

QByteArray encode(const PreparedPages &doc)
{
    Writer w;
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
    w.u32(quint32(doc.pages.size()));
    for (const PreparedPage &page : doc.pages) {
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
    const quint16 sum = qChecksum(QByteArrayView(w.out()));
    w.u16(sum);
    return w.out();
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

PreparedPages decode(const QByteArray &bytes, const QString &fileName, qint64 memoryLimit)
{
    const QString notOurs =
        tr("O arquivo \"%1\" não é um arquivo de páginas do Zendra II.").arg(fileName);
    const QString damaged =
        tr("O arquivo de páginas \"%1\" está incompleto ou danificado.").arg(fileName);

    if (bytes.size() < qsizetype(sizeof magic) ||
        std::memcmp(bytes.constData(), magic, sizeof magic) != 0)
        throw PrintError(notOurs);
    Reader head(bytes, sizeof magic, bytes.size(), damaged);
    const quint32 fileVersion = head.u32();
    if (fileVersion != version)
        throw PrintError(tr("O arquivo de páginas \"%1\" é da versão %2 do formato; este programa "
                            "lê somente a versão %3.")
                             .arg(fileName)
                             .arg(fileVersion)
                             .arg(version));
    // The checksum covers everything before it.
    if (bytes.size() < qsizetype(sizeof magic) + 4 + 2)
        throw PrintError(damaged);
    const qsizetype bodyEnd = bytes.size() - 2;
    const quint16 stored = qFromLittleEndian<quint16>(bytes.constData() + bodyEnd);
    if (qChecksum(QByteArrayView(bytes.constData(), bodyEnd)) != stored)
        throw PrintError(damaged);

    Reader r(bytes, sizeof magic + 4, bodyEnd, damaged);
    r.limitMemory(memoryLimit,
                  tr("O arquivo de páginas \"%1\" é grande demais para ser aberto: precisaria de "
                     "mais de %2 MiB de memória.")
                      .arg(fileName)
                      .arg(memoryLimit >> 20));
    PreparedPages doc;
    const double width = r.coordinate();
    const double height = r.coordinate();
    if (width < 10 || height < 10)
        r.fail();
    doc.paper = QSizeF(width, height);
    doc.title = r.str();
    const quint32 fonts = r.count(minFontBytes, maxFonts);
    doc.fonts.reserve(fonts);
    for (quint32 i = 0; i < fonts; ++i) {
        FontSpec f;
        f.family = r.str();
        f.pointSize = r.f64();
        if (!std::isfinite(f.pointSize) || f.pointSize <= 0 || f.pointSize > 500)
            r.fail();
        const quint8 flags = r.u8();
        if (flags & ~3u)
            r.fail();
        f.bold = flags & 1;
        f.italic = flags & 2;
        doc.fonts.push_back(f);
    }
    const quint32 pages = r.count(minPageBytes);
    r.charge(pages * pageCost);
    doc.pages.reserve(pages);
    for (quint32 p = 0; p < pages; ++p) {
        PreparedPage page;
        const quint32 items = r.count(minItemBytes);
        r.charge(items * itemCost);
        page.items.reserve(items);
        for (quint32 i = 0; i < items; ++i) {
            PageItem item;
            const quint8 kind = r.u8();
            const quint8 anchor = r.u8();
            if (kind > quint8(ItemKind::Line) || anchor > quint8(Anchor::Right))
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
            if (item.lineWidth < 0)
                r.fail();
            item.text = r.str();
            page.items.push_back(std::move(item));
        }
        doc.pages.push_back(std::move(page));
    }
    if (r.left() != 0)
        r.fail();
    return doc;
}

void save(const PreparedPages &document, const QString &path)
{
    // Written beside the target and renamed over it only when whole.
    QSaveFile file(path);
    const QByteArray bytes = encode(document);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.flush() ||
        !file.commit()) {
        const QString reason = writeFailureReason(file);
        file.cancelWriting();
        throw PrintError(
            tr("Não foi possível gravar o arquivo de páginas \"%1\": %2.").arg(path, reason));
    }
}

PreparedPages load(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw PrintError(tr("Não foi possível abrir o arquivo de páginas \"%1\": %2.")
                             .arg(path, file.errorString()));
    if (file.size() > maxFileSize)
        throw PrintError(
            tr("O arquivo \"%1\" é grande demais para ser um arquivo de páginas.").arg(path));
    const QByteArray bytes = file.readAll();
    return decode(bytes, QFileInfo(path).fileName());
}

} // namespace printing::pagesfile
