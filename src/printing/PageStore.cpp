#include "PageStore.h"

#include "PrintError.h"

#include <QCoreApplication>
#include <array>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>
#include <zlib.h>

namespace printing {

namespace {

enum Flags : quint8
{
    lineItem = 1,
    anchorShift = 1, // two bits
    newFont = 8,
    newColour = 16,
    withEnd = 32, // x2, y2 and line width follow
    qrItem = 64,
    barCodeItem = 128,
    picture = qrItem | barCodeItem, // no item is both
};

void putVarint(QByteArray &out, quint32 v)
{
    while (v >= 0x80) {
        out.append(char(v | 0x80));
        v >>= 7;
    }
    out.append(char(v));
}

template <typename T> void putRaw(QByteArray &out, T v)
{
    out.append(reinterpret_cast<const char *>(&v), sizeof v);
}

// Positions repeat on a page (one y per row, one x per column): each
// distinct one is written once, later ones by their number.
class Numbers
{
public:
    void put(QByteArray &out, double v)
    {
        quint64 bits;
        std::memcpy(&bits, &v, sizeof v);
        size_t slot = size_t((bits * 0x9E3779B97F4A7C15ull) >> 55); // 512 slots
        for (; m_slots[slot].index; slot = (slot + 1) % m_slots.size())
            if (m_slots[slot].bits == bits) {
                putVarint(out, m_slots[slot].index);
                return;
            }
        putVarint(out, 0);
        putRaw(out, v);
        // Half full at most, so a search always ends on an empty slot.
        if (m_count < m_slots.size() / 2)
            m_slots[slot] = {bits, ++m_count};
    }

private:
    struct Slot
    {
        quint64 bits = 0;
        quint32 index = 0; // 0: empty
    };
    std::array<Slot, 512> m_slots{};
    quint32 m_count = 0;
};

void putText(QByteArray &out, const QString &text)
{
    bool narrow = true;
    for (QChar c : text)
        if (c.unicode() > 0xff) {
            narrow = false;
            break;
        }
    // The length, doubled, tells one byte per character from two.
    putVarint(out, quint32(text.size()) * 2 + (narrow ? 1 : 0));
    if (narrow) {
        const qsizetype at = out.size();
        out.resize(at + text.size());
        char *p = out.data() + at;
        for (QChar c : text)
            *p++ = char(c.unicode());
    } else
        out.append(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
}

class Reader
{
public:
    explicit Reader(QByteArrayView data) : m_p(data.data()), m_end(m_p + data.size()) {}
    quint32 varint()
    {
        quint32 v = 0;
        for (int shift = 0; m_p < m_end && shift < 35; shift += 7) {
            const quint8 b = quint8(*m_p++);
            v |= quint32(b & 0x7f) << shift;
            if (!(b & 0x80))
                break;
        }
        return v;
    }
    template <typename T> T raw()
    {
        T v{};
        if (m_end - m_p >= qsizetype(sizeof v)) {
            std::memcpy(&v, m_p, sizeof v);
            m_p += sizeof v;
        }
        return v;
    }
    double number()
    {
        const quint32 index = varint();
        if (index == 0) {
            const double v = raw<double>();
            if (m_seen.size() < 256)
                m_seen.push_back(v);
            return v;
        }
        return index <= m_seen.size() ? m_seen[index - 1] : 0;
    }
    QString text()
    {
        const quint32 code = varint();
        const qsizetype length = code / 2;
        if (code & 1) {
            const qsizetype n = std::min<qsizetype>(length, m_end - m_p);
            QString s = QString::fromLatin1(m_p, n);
            m_p += n;
            return s;
        }
        const qsizetype n = std::min<qsizetype>(length, (m_end - m_p) / 2);
        QString s(n, Qt::Uninitialized);
        std::memcpy(s.data(), m_p, size_t(n) * 2);
        m_p += n * 2;
        return s;
    }

private:
    const char *m_p;
    const char *m_end;
    std::vector<double> m_seen;
};

[[noreturn]] void damaged()
{
    throw PrintError(
        QCoreApplication::translate("printing", "As páginas guardadas estão danificadas."));
}

// zlib's stream, set up once rather than for every page.
struct Deflater
{
    z_stream zip{};
    Deflater() { deflateInit(&zip, 1); }
    ~Deflater() { deflateEnd(&zip); }
    Deflater(const Deflater &) = delete;
    Deflater &operator=(const Deflater &) = delete;
};

// A packed page begins with the length of its encoding; this bit of it
// tells an encoding kept as it is from a deflated one.
constexpr quint32 keptAsItIs = 0x80000000u;

// The page packed: its items encoded into raw (a scratch buffer), then
// deflated unless `deflated` is false.
QByteArray pack(const PreparedPage &page, Deflater &deflater, QByteArray &raw, bool deflated)
{
    raw.resize(0); // keeps its capacity, unlike clear()
    putVarint(raw, quint32(page.items.size()));
    quint16 font = 0;
    QRgb colour = 0xff000000;
    Numbers numbers;
    for (const PageItem &item : page.items) {
        quint8 flags = quint8(int(item.anchor) << anchorShift);
        if (item.kind == ItemKind::Line)
            flags |= lineItem;
        else if (item.kind == ItemKind::BarCode)
            flags |= barCodeItem;
        else if (item.kind == ItemKind::QrCode)
            flags |= qrItem;
        else if (item.kind == ItemKind::Picture)
            flags |= picture;
        if (item.font != font)
            flags |= newFont;
        if (item.color != colour)
            flags |= newColour;
        // Texts carry no line end; kept exactly should one have one.
        if (item.kind != ItemKind::Text || item.x2 != 0 || item.y2 != 0 || item.lineWidth != 0)
            flags |= withEnd;
        raw.append(char(flags));
        if (flags & newFont)
            putRaw(raw, item.font);
        if (flags & newColour)
            putRaw(raw, item.color);
        font = item.font;
        colour = item.color;
        numbers.put(raw, item.x);
        numbers.put(raw, item.y);
        if (flags & withEnd) {
            numbers.put(raw, item.x2);
            numbers.put(raw, item.y2);
            numbers.put(raw, item.lineWidth);
        }
        putText(raw, item.text);
    }
    const quint32 length = quint32(raw.size());
    if (!deflated) {
        QByteArray packed(qsizetype(raw.size() + 4), Qt::Uninitialized);
        const quint32 head = length | keptAsItIs;
        std::memcpy(packed.data(), &head, 4);
        std::memcpy(packed.data() + 4, raw.constData(), size_t(raw.size()));
        return packed;
    }
    z_stream &zip = deflater.zip;
    deflateReset(&zip);
    const uLong bound = deflateBound(&zip, uLong(raw.size()));
    QByteArray packed(qsizetype(bound + 4), Qt::Uninitialized);
    std::memcpy(packed.data(), &length, 4);
    zip.next_in = reinterpret_cast<Bytef *>(raw.data());
    zip.avail_in = uInt(raw.size());
    zip.next_out = reinterpret_cast<Bytef *>(packed.data() + 4);
    zip.avail_out = uInt(bound);
    deflate(&zip, Z_FINISH);
    packed.resize(qsizetype(zip.total_out + 4));
    packed.squeeze();
    return packed;
}

PreparedPage unpack(const QByteArray &packed, QByteArray &buffer)
{
    PreparedPage page;
    quint32 length = 0;
    std::memcpy(&length, packed.constData(), 4);
    QByteArrayView encoded = buffer;
    if (length & keptAsItIs) {
        if (qsizetype(length & ~keptAsItIs) != packed.size() - 4)
            damaged();
        encoded = QByteArrayView(packed).sliced(4);
    } else {
        buffer.resize(qsizetype(length));
        uLongf size = length;
        if (uncompress(reinterpret_cast<Bytef *>(buffer.data()), &size,
                       reinterpret_cast<const Bytef *>(packed.constData() + 4),
                       uLong(packed.size() - 4)) != Z_OK ||
            size != length)
            damaged();
        encoded = buffer;
    }
    Reader in(encoded);
    const quint32 count = in.varint();
    page.items.resize(count);
    quint16 font = 0;
    QRgb colour = 0xff000000;
    for (PageItem &item : page.items) {
        const quint8 flags = in.raw<quint8>();
        item.kind = (flags & lineItem)                      ? ItemKind::Line
                    : (flags & picture) == picture  ? ItemKind::Picture
                    : (flags & qrItem)                      ? ItemKind::QrCode
                    : (flags & barCodeItem)                 ? ItemKind::BarCode
                                                            : ItemKind::Text;
        item.anchor = Anchor((flags >> anchorShift) & 3);
        if (flags & newFont)
            font = in.raw<quint16>();
        if (flags & newColour)
            colour = in.raw<QRgb>();
        item.font = font;
        item.color = colour;
        item.x = in.number();
        item.y = in.number();
        if (flags & withEnd) {
            item.x2 = in.number();
            item.y2 = in.number();
            item.lineWidth = in.number();
        }
        item.text = in.text();
    }
    return page;
}

} // namespace

// The pages, and the thread that packs them. A page handed in waits whole
// in `waiting` until the packer has packed it, so that building a report
// never waits for zlib; it can be shown meanwhile. The packer only reads the
// front page, and only the caller's thread adds at the back: a deque keeps
// the front where it is while pages are added.
struct PageStore::Shelf
{
    // Unpacked pages held at most before the caller waits for the packer.
    static constexpr std::size_t backlog = 256;
    // The packer is woken for this many waiting pages at once: waking a
    // sleeping thread for every page costs the builder more than the page.
    static constexpr std::size_t wakeEvery = 32;
    // Pages are kept encoded but not deflated (deflating costs more than
    // building them) until they take this much; the rest are deflated.
    const qsizetype undeflatedBudget;

    std::mutex lock;
    std::condition_variable added;   // to the packer: a page waits
    std::condition_variable packed;  // to the caller: a page was packed
    std::vector<QByteArray> pages;   // packed, in order
    std::deque<PreparedPage> waiting; // after them, not packed yet
    // Packed pages to be freed by the thread that made them: memory freed
    // across threads makes both wait on the allocator.
    std::vector<PreparedPage> spent;
    bool stopping = false;
    std::thread packer; // started with the first page
    mutable QByteArray buffer; // the caller's, for unpacking

    explicit Shelf(qsizetype undeflatedBytes) : undeflatedBudget(undeflatedBytes) {}

    ~Shelf()
    {
        {
            std::lock_guard<std::mutex> hold(lock);
            stopping = true;
        }
        added.notify_one();
        if (packer.joinable())
            packer.join();
    }

    void add(PreparedPage &&page)
    {
        std::vector<PreparedPage> done;
        std::unique_lock<std::mutex> hold(lock);
        packed.wait(hold, [this] { return waiting.size() < backlog; });
        waiting.push_back(std::move(page));
        if (!packer.joinable())
            packer = std::thread([this] { packAll(); });
        done.swap(spent);
        const bool wake = waiting.size() % wakeEvery == 0;
        hold.unlock();
        if (wake)
            added.notify_one();
    }

    // The pages waiting are packed without waiting for more.
    void flush() { added.notify_one(); }

    void packAll()
    {
        Deflater deflater;
        QByteArray raw;
        qsizetype undeflated = 0;
        std::unique_lock<std::mutex> hold(lock);
        for (;;) {
            added.wait(hold, [this] { return stopping || !waiting.empty(); });
            if (stopping)
                return;
            const PreparedPage &page = waiting.front();
            hold.unlock();
            const bool deflated = undeflated >= undeflatedBudget;
            QByteArray done = pack(page, deflater, raw, deflated);
            if (!deflated)
                undeflated += done.size();
            hold.lock();
            pages.push_back(std::move(done));
            spent.push_back(std::move(waiting.front()));
            waiting.pop_front();
            packed.notify_all();
        }
    }

    void waitUntilPacked()
    {
        flush();
        std::unique_lock<std::mutex> hold(lock);
        packed.wait(hold, [this] { return waiting.empty(); });
    }

    int size()
    {
        std::lock_guard<std::mutex> hold(lock);
        return int(pages.size() + waiting.size());
    }

    PreparedPage page(int index)
    {
        std::unique_lock<std::mutex> hold(lock);
        if (index < 0 || std::size_t(index) >= pages.size() + waiting.size())
            return PreparedPage();
        if (std::size_t(index) >= pages.size())
            return waiting[std::size_t(index) - pages.size()];
        const QByteArray one = pages[std::size_t(index)]; // shared, not copied
        hold.unlock();
        return unpack(one, buffer);
    }
};

PageStore::PageStore(qsizetype undeflatedBytes)
    : m_undeflatedBytes(undeflatedBytes), m_shelf(std::make_unique<Shelf>(undeflatedBytes))
{
}
PageStore::~PageStore() = default;
PageStore::PageStore(PageStore &&) noexcept = default;
PageStore &PageStore::operator=(PageStore &&) noexcept = default;

PageStore::Shelf &PageStore::shelf() const
{
    // A store moved from is empty and usable again.
    if (!m_shelf)
        m_shelf = std::make_unique<Shelf>(m_undeflatedBytes);
    return *m_shelf;
}

void PageStore::reset(const PreparedPages &document)
{
    m_header.paper = document.paper;
    m_header.title = document.title;
    m_header.fonts = document.fonts;
    // Any page still being packed goes with the old shelf.
    m_shelf = std::make_unique<Shelf>(m_undeflatedBytes);
    for (const PreparedPage &page : document.pages)
        append(page);
    flush();
}

void PageStore::append(const PreparedPage &page)
{
    append(PreparedPage(page));
}

void PageStore::append(PreparedPage &&page)
{
    shelf().add(std::move(page));
}

int PageStore::size() const
{
    return shelf().size();
}

PreparedPage PageStore::page(int index) const
{
    return shelf().page(index);
}

void PageStore::flush() const
{
    shelf().flush();
}

void PageStore::waitUntilPacked() const
{
    shelf().waitUntilPacked();
}

PreparedPages PageStore::document() const
{
    PreparedPages doc = m_header;
    doc.pages.reserve(std::size_t(size()));
    for (int i = 0; i < size(); ++i)
        doc.pages.push_back(page(i));
    return doc;
}

} // namespace printing
