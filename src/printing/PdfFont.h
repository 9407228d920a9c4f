#pragma once

#include <QByteArray>
#include <QHash>
#include <QRawFont>
#include <array>
#include <vector>

namespace printing {

// One font of a PDF file: finds glyphs and their widths for the writer,
// remembers which glyphs were used and the characters they stand for, and
// at the end makes the TrueType subset and the maps the file embeds.
// Glyph numbers stay the font's own, so text is written with Identity-H.
class PdfFont
{
public:
    explicit PdfFont(const QRawFont &raw);

    // False for fonts without TrueType outlines (colour bitmaps, CFF).
    bool embeddable() const { return m_embeddable; }
    const QRawFont &raw() const { return m_raw; }

    // The font's glyph for a character; 0 when it has none.
    quint32 glyph(char32_t c);
    // Advance of a glyph in thousandths of the em.
    double width(quint32 glyph) const;
    // Marks a glyph as used, standing for c (the first character seen wins).
    void use(quint32 glyph, char32_t c);
    bool used() const { return m_anyUsed; }

    // Name for /BaseFont: a six-letter subset tag, '+', the PostScript name.
    QByteArray baseFontName() const;
    // The font file with the used glyphs only (others left empty).
    QByteArray subsetFile() const;
    // The /W array of the used glyphs.
    QByteArray widthsArray() const;
    // The ToUnicode CMap of the used glyphs.
    QByteArray toUnicodeCMap() const;
    // Font descriptor entries (no /Type, /FontName nor /FontFile2).
    QByteArray descriptorEntries() const;

private:
    quint32 lookUp(char32_t c) const;
    QString postScriptName() const;
    void addComponents(quint32 glyph, std::vector<bool> &keep) const;
    QByteArray glyphData(quint32 glyph) const;

    QRawFont m_raw;
    bool m_embeddable = false;
    QByteArray m_head, m_hhea, m_maxp, m_hmtx, m_loca, m_glyf;
    int m_unitsPerEm = 1000;
    int m_glyphCount = 0;
    int m_hMetrics = 0;
    bool m_longLoca = false;
    std::array<qint32, 256> m_latin; // -1 until looked up
    QHash<char32_t, quint32> m_other;
    std::vector<char32_t> m_unicode; // per glyph, 0 when unused
    std::vector<bool> m_used;
    bool m_anyUsed = false;
};

} // namespace printing
