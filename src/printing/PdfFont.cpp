/*
 * Gathers which glyphs of a font a document uses and produces what a PDF needs to embed it: a
 * cut-down TrueType file, glyph widths, a map back to text and descriptor values. The constructor
 * copies the font's tables and decides whether they are complete enough to embed. While pages are
 * drawn, characters are turned into glyph numbers and the used ones are recorded. The subset, its
 * name tag, the widths and the text map all read that record, so they have to be asked for after
 * the last use().
 */
#include "PdfFont.h"

#include <QCryptographicHash>
#include <QString>
#include <algorithm>
#include <cmath>
#include <map>

namespace printing {

namespace {

quint16 u16(const QByteArray &t, int at)
{
    // Reading outside the table gives 0, so the parsers below can meet short tables without
    // checking every field; TrueType numbers are big-endian.
    if (at < 0 || at + 2 > t.size())
        return 0;
    return quint16((quint8(t[at]) << 8) | quint8(t[at + 1]));
}

qint16 s16(const QByteArray &t, int at)
{
    return qint16(u16(t, at));
}

quint32 u32(const QByteArray &t, int at)
{
    return (quint32(u16(t, at)) << 16) | u16(t, at + 2);
}

void put16(QByteArray &out, quint16 v)
{
    out.append(char(v >> 8));
    out.append(char(v & 0xff));
}

void put32(QByteArray &out, quint32 v)
{
    put16(out, quint16(v >> 16));
    put16(out, quint16(v & 0xffff));
}

void set16(QByteArray &t, int at, quint16 v)
{
    t[at] = char(v >> 8);
    t[at + 1] = char(v & 0xff);
}

void set32(QByteArray &t, int at, quint32 v)
{
    set16(t, at, quint16(v >> 16));
    set16(t, at + 2, quint16(v & 0xffff));
}

quint32 checksum(const QByteArray &data)
{
    // Sums the data as big-endian 32-bit words, wrapping on overflow. A short last word is filled
    // with zero bytes, which gives the same sum as the padded table in the file.
    quint32 sum = 0;
    for (int i = 0; i < data.size(); i += 4) {
        quint32 word = 0;
        for (int k = 0; k < 4; ++k)
            word = (word << 8) | (i + k < data.size() ? quint8(data[i + k]) : 0);
        sum += word;
    }
    return sum;
}

void appendHex4(QByteArray &out, quint32 v)
{
    static const char digits[] = "0123456789ABCDEF";
    for (int shift = 12; shift >= 0; shift -= 4)
        out.append(digits[(v >> shift) & 0xf]);
}

// A character as UTF-16BE hex, as a CMap wants it.
void appendUtf16Hex(QByteArray &out, char32_t c)
{
    if (c > 0xffff) {
        // Characters above U+FFFF become a surrogate pair: U+1F600 leaves 0xF600, whose upper bits
        // give D83D and lower ten bits DE00.
        appendHex4(out, 0xd800 + ((c - 0x10000) >> 10));
        appendHex4(out, 0xdc00 + ((c - 0x10000) & 0x3ff));
    } else {
        appendHex4(out, c);
    }
}

QByteArray number(double v)
{
    // Fixed notation, because PDF numbers may not have an exponent.
    return QByteArray::number(std::round(v * 1000) / 1000, 'f', 3);
}

} // namespace

PdfFont::PdfFont(const QRawFont &raw) : m_raw(raw)
{
    // -1 means not looked up yet; 0 is a real answer, the missing glyph, and is cached too.
    m_latin.fill(-1);
    m_raw.setPixelSize(1000); // advances come out in thousandths of the em
    m_head = m_raw.fontTable("head");
    m_hhea = m_raw.fontTable("hhea");
    m_maxp = m_raw.fontTable("maxp");
    m_hmtx = m_raw.fontTable("hmtx");
    m_loca = m_raw.fontTable("loca");
    m_glyf = m_raw.fontTable("glyf");
    m_glyphCount = u16(m_maxp, 4);
    // The minimum sizes cover the fixed fields read later, such as the metric count at byte 34 of
    // hhea, which needs 36 bytes.
    m_embeddable = m_head.size() >= 54 && m_hhea.size() >= 36 && m_maxp.size() >= 6 &&
                   !m_hmtx.isEmpty() && !m_loca.isEmpty() && !m_glyf.isEmpty() && m_glyphCount > 0;
    if (m_embeddable) {
        // The floor of 16, the smallest value TrueType allows, also keeps the width and scale
        // divisions away from zero.
        m_unitsPerEm = std::max<int>(16, u16(m_head, 18));
        m_longLoca = s16(m_head, 50) != 0;
        m_hMetrics = u16(m_hhea, 34);
        // loca has one entry more than there are glyphs, since a glyph ends where the next begins.
        const int locaNeeded = (m_glyphCount + 1) * (m_longLoca ? 4 : 2);
        m_embeddable =
            m_hMetrics > 0 && m_hmtx.size() >= m_hMetrics * 4 && m_loca.size() >= locaNeeded;
    }
    m_unicode.assign(size_t(std::max(m_glyphCount, 1)), 0);
    m_used.assign(m_unicode.size(), false);
}

quint32 PdfFont::lookUp(char32_t c) const
{
    const QList<quint32> glyphs = m_raw.glyphIndexesForString(QString::fromUcs4(&c, 1));
    // A character that does not come out as exactly one glyph counts as missing and gets glyph 0.
    return glyphs.size() == 1 ? glyphs[0] : 0;
}

quint32 PdfFont::glyph(char32_t c)
{
    if (c < 256) {
        if (m_latin[c] < 0)
            m_latin[c] = qint32(lookUp(c));
        return quint32(m_latin[c]);
    }
    auto it = m_other.constFind(c);
    if (it == m_other.constEnd())
        it = m_other.insert(c, lookUp(c));
    return *it;
}

double PdfFont::width(quint32 glyph) const
{
    if (!m_embeddable) {
        // The pixel size of 1000 set in the constructor makes these advances thousandths of the
        // em, the same unit as below.
        const QList<QPointF> a =
            m_raw.advancesForGlyphIndexes(QList<quint32>{glyph}, QRawFont::UseDesignMetrics);
        return a.isEmpty() ? 0 : a[0].x();
    }
    // Glyphs past the last full metric share its advance, hence the clamp. Each record is four
    // bytes with the advance first; 1229 units at 2048 per em give about 600.1.
    const int metric = int(std::min<quint32>(glyph, quint32(m_hMetrics - 1)));
    return u16(m_hmtx, metric * 4) * 1000.0 / m_unitsPerEm;
}

void PdfFont::use(quint32 glyph, char32_t c)
{
    if (glyph >= m_used.size()) {
        m_used.resize(glyph + 1, false);
        m_unicode.resize(glyph + 1, 0);
    }
    // The first character recorded for a glyph stays. When two characters share one glyph, text
    // copied from the PDF shows the first.
    if (!m_used[glyph]) {
        m_used[glyph] = true;
        m_unicode[glyph] = c;
    }
    m_anyUsed = true;
}

// The font's PostScript name from its naming table; empty when it has none.
QString PdfFont::postScriptName() const
{
    const QByteArray names = m_raw.fontTable("name");
    const int count = u16(names, 2);
    const int strings = u16(names, 4);
    for (int i = 0; i < count; ++i) {
        // Six bytes of header, then records of twelve; name number 6 is the PostScript name.
        const int record = 6 + 12 * i;
        if (u16(names, record + 6) != 6)
            continue;
        const int platform = u16(names, record);
        const int length = u16(names, record + 8);
        const int at = strings + u16(names, record + 10);
        if (at + length > names.size())
            continue;
        QString text;
        // Platforms 0 and 3 store names as big-endian UTF-16, two bytes a character; the others
        // are read as one byte each.
        if (platform == 3 || platform == 0) {
            for (int k = 0; k + 1 < length; k += 2)
                text.append(QChar(u16(names, at + k)));
        } else {
            text = QString::fromLatin1(names.constData() + at, length);
        }
        if (!text.isEmpty())
            return text;
    }
    return QString();
}

QByteArray PdfFont::baseFontName() const
{
    QByteArray name;
    QString full = postScriptName();
    if (full.isEmpty())
        full = m_raw.familyName() + QLatin1Char('-') + m_raw.styleName();
    // Only ASCII letters, digits and hyphens are kept, so the name can stand in a PDF without
    // escapes.
    for (QChar ch : full)
        if (ch.unicode() < 128 && (ch.isLetterOrNumber() || ch == QLatin1Char('-')))
            name.append(char(ch.unicode()));
    // The tag tells apart subsets of one font, as PDF readers expect.
    QCryptographicHash hash(QCryptographicHash::Sha1);
    // The tag comes from the used glyph numbers, so the same set gives the same tag and a further
    // use() can change it. Each digest byte picks a letter: 200 % 26 is 18, an S.
    for (size_t g = 0; g < m_used.size(); ++g)
        if (m_used[g]) {
            const quint32 v = quint32(g);
            hash.addData(QByteArrayView(reinterpret_cast<const char *>(&v), sizeof v));
        }
    const QByteArray digest = hash.result();
    QByteArray tag;
    for (int i = 0; i < 6; ++i)
        tag.append(char('A' + quint8(digest[i]) % 26));
    return tag + '+' + (name.isEmpty() ? QByteArrayLiteral("Font") : name);
}

QByteArray PdfFont::glyphData(quint32 glyph) const
{
    if (glyph >= quint32(m_glyphCount))
        return QByteArray();
    quint32 from, to;
    if (m_longLoca) {
        from = u32(m_loca, int(glyph) * 4);
        to = u32(m_loca, int(glyph) * 4 + 4);
    } else {
        // The short form of loca stores offsets divided by two.
        from = u16(m_loca, int(glyph) * 2) * 2u;
        to = u16(m_loca, int(glyph) * 2 + 2) * 2u;
    }
    // Equal offsets mean a glyph without an outline, such as a space. Offsets that run backwards
    // or past the table are treated the same way.
    if (to <= from || to > quint32(m_glyf.size()))
        return QByteArray();
    return m_glyf.mid(int(from), int(to - from));
}

// Composite glyphs are drawn from others, which must be kept too.
void PdfFont::addComponents(quint32 glyph, std::vector<bool> &keep) const
{
    const QByteArray data = glyphData(glyph);
    // The first field is the contour count, negative for a composite; the component records start
    // after the ten-byte header.
    if (data.size() < 10 || s16(data, 0) >= 0)
        return;
    int at = 10;
    for (;;) {
        if (at + 4 > data.size())
            return;
        const quint16 flags = u16(data, at);
        const quint16 component = u16(data, at + 2);
        // Steps over the component's arguments, words or bytes, and then over one scale, two
        // scales or a 2x2 matrix. Flags 0x0029 mean word arguments, one scale and another
        // component to follow: 4 + 4 + 2 bytes.
        at += 4 + ((flags & 0x0001) ? 4 : 2);
        if (flags & 0x0008)
            at += 2;
        else if (flags & 0x0040)
            at += 4;
        else if (flags & 0x0080)
            at += 8;
        // keep also serves as the list of visited glyphs, so components that refer to each other
        // in a circle do not recurse for ever.
        if (component < keep.size() && !keep[component]) {
            keep[component] = true;
            addComponents(component, keep);
        }
        if (!(flags & 0x0020))
            return;
    }
}

QByteArray PdfFont::subsetFile() const
{
    std::vector<bool> keep(size_t(m_glyphCount), false);
    keep[0] = true; // .notdef
    for (size_t g = 0; g < m_used.size() && g < keep.size(); ++g)
        if (m_used[g] && !keep[g]) {
            keep[g] = true;
            addComponents(quint32(g), keep);
        }
    QByteArray glyf, loca;
    loca.reserve((m_glyphCount + 1) * 4);
    // Glyphs keep their numbers: a dropped one gets an empty range in loca. The numbers already
    // used in page text, and the unchanged hmtx and maxp, therefore still match.
    for (int g = 0; g < m_glyphCount; ++g) {
        put32(loca, quint32(glyf.size()));
        if (keep[size_t(g)]) {
            glyf += glyphData(quint32(g));
            while (glyf.size() % 4)
                glyf.append('\0');
        }
    }
    put32(loca, quint32(glyf.size()));
    QByteArray head = m_head;
    set32(head, 8, 0);  // checkSumAdjustment, set below
    set16(head, 50, 1); // long offsets in loca

    // The map sorts by tag, and the table directory has to be in ascending order; capitals come
    // first, so OS/2 precedes cvt.
    std::map<QByteArray, QByteArray> tables{{"head", head},   {"hhea", m_hhea}, {"maxp", m_maxp},
                                            {"hmtx", m_hmtx}, {"loca", loca},   {"glyf", glyf}};
    // The hinting programs, kept so that small sizes render as the font means.
    for (const char *tag : {"cvt ", "fpgm", "prep", "OS/2"}) {
        const QByteArray t = m_raw.fontTable(tag);
        if (!t.isEmpty())
            tables[QByteArray(tag)] = t;
    }
    const quint16 count = quint16(tables.size());
    quint16 power = 1, selector = 0;
    // Finds the largest power of two not above the count, for the directory's binary search
    // fields. Ten tables give 8 and selector 3, so 128, 3 and 32 are written.
    while (power * 2 <= count) {
        power *= 2;
        ++selector;
    }
    QByteArray file;
    put32(file, 0x00010000);
    put16(file, count);
    put16(file, quint16(power * 16));
    put16(file, selector);
    put16(file, quint16(count * 16 - power * 16));
    // Table data starts after the 12-byte header and 16 bytes for each directory entry.
    quint32 offset = 12 + 16u * count;
    int headOffset = 0;
    for (const auto &[tag, data] : tables) {
        file.append(tag);
        put32(file, checksum(data));
        put32(file, offset);
        put32(file, quint32(data.size()));
        if (tag == "head")
            headOffset = int(offset);
        // Advances by the padded size, while the entry holds the real one; this has to agree with
        // the padding in the next loop.
        offset += quint32((data.size() + 3) & ~3);
    }
    for (const auto &[tag, data] : tables) {
        file += data;
        while (file.size() % 4)
            file.append('\0');
    }
    // The sum is taken over the finished file while the adjustment field is still zero, then the
    // field is set so that the whole file sums to 0xB1B0AFBA.
    set32(file, headOffset + 8, 0xB1B0AFBAu - checksum(file));
    return file;
}

QByteArray PdfFont::widthsArray() const
{
    QByteArray out("[");
    size_t g = 0;
    while (g < m_used.size()) {
        if (!m_used[g]) {
            ++g;
            continue;
        }
        // Each run of neighbouring used glyphs is written as its first number and a list of
        // widths: glyphs 3, 4 and 7 give two runs, one starting at 3 and one at 7.
        out += QByteArray::number(qulonglong(g)) + " [";
        bool first = true;
        for (; g < m_used.size() && m_used[g]; ++g) {
            if (!first)
                out += ' ';
            out += number(width(quint32(g)));
            first = false;
        }
        out += "] ";
    }
    out += ']';
    return out;
}

QByteArray PdfFont::toUnicodeCMap() const
{
    std::vector<quint32> glyphs;
    // Glyphs recorded with character 0 have no text to map back to and are left out.
    for (size_t g = 0; g < m_used.size(); ++g)
        if (m_used[g] && m_unicode[g])
            glyphs.push_back(quint32(g));
    QByteArray out("/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
                   "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
                   "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
                   "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n");
    // A CMap block may hold at most 100 entries, so 250 glyphs become blocks of 100, 100 and 50.
    for (size_t i = 0; i < glyphs.size(); i += 100) {
        const size_t n = std::min<size_t>(100, glyphs.size() - i);
        out += QByteArray::number(qulonglong(n)) + " beginbfchar\n";
        for (size_t k = i; k < i + n; ++k) {
            out += '<';
            appendHex4(out, glyphs[k]);
            out += "> <";
            appendUtf16Hex(out, m_unicode[glyphs[k]]);
            out += ">\n";
        }
        out += "endbfchar\n";
    }
    out += "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
    return out;
}

QByteArray PdfFont::descriptorEntries() const
{
    const double scale = 1000.0 / m_unitsPerEm;
    const QByteArray post = m_raw.fontTable("post");
    const QByteArray os2 = m_raw.fontTable("OS/2");
    // The angle is signed 16.16 fixed point: 0xFFF40000 reads as -12 degrees.
    const double italic = post.size() >= 8 ? qint32(u32(post, 4)) / 65536.0 : 0;
    const double ascent = s16(m_hhea, 4) * scale;
    const double descent = s16(m_hhea, 6) * scale;
    // Cap height sits at byte 88, which shorter, older OS/2 tables do not reach; the ascent stands
    // in for it then.
    const double capHeight = os2.size() >= 90 ? s16(os2, 88) * scale : ascent;
    const int weight = os2.size() >= 6 ? u16(os2, 4) : 400;
    int flags = 4; // symbolic: glyphs are reached by number, not by a standard encoding
    if (italic != 0)
        flags |= 64;
    QByteArray out;
    out += "/Flags " + QByteArray::number(flags);
    out += " /FontBBox [" + number(s16(m_head, 36) * scale) + ' ' +
           number(s16(m_head, 38) * scale) + ' ' + number(s16(m_head, 40) * scale) + ' ' +
           number(s16(m_head, 42) * scale) + ']';
    out += " /ItalicAngle " + number(italic);
    out += " /Ascent " + number(ascent) + " /Descent " + number(descent);
    out += " /CapHeight " + number(capHeight);
    // TrueType tables hold no stem width, so it is estimated from the weight.
    out += " /StemV " + QByteArray::number(weight >= 600 ? 140 : 80);
    return out;
}

} // namespace printing
