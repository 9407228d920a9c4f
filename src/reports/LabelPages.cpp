/*
 * Lays out film labels on label sheets and member cards on A4, as pages of texts, lines and bar
 * codes placed in millimetres. filmLabels and memberCards both walk a slot number across and then
 * down the grid, start a new page when the slots run out, and push the last page after the loop.
 * The helpers build single page items, and fitText shortens names with the widths textWidth
 * measures. A bar code that cannot be made or does not fit throws PrintError, so no partial
 * document is returned.
 */
#include "LabelPages.h"

#include "core/BarCode.h"
#include "printing/PrintError.h"
#include "printing/ReportFonts.h"

#include <QFont>
#include <QRawFont>
#include <algorithm>

using printing::Anchor;
using printing::FontSpec;
using printing::ItemKind;
using printing::PageItem;
using printing::PreparedPage;
using printing::PreparedPages;

namespace labels {

namespace {

constexpr QRgb navy = 0xff000080;
constexpr double a4Width = 210;
constexpr double a4Height = 297;

FontSpec arial(double size, bool bold = false)
{
    return {QStringLiteral("Arial"), size, bold, false};
}

// A line of text's height in the font: ascent and descent of Arial's twin.
double lineHeight(const FontSpec &font)
{
    return font.pointSize * printing::mmPerPoint * 1.15;
}

// The item keeps an index into the fonts of doc, so it is meant for the pages of that same
// document. Its kind stays at the PageItem default.
PageItem text(PreparedPages &doc, const FontSpec &font, QRgb colour, Anchor anchor, double x,
              double y, const QString &s)
{
    PageItem item;
    item.font = doc.fontIndex(font);
    item.color = colour;
    item.anchor = anchor;
    item.x = x;
    item.y = y;
    item.text = s;
    return item;
}

PageItem line(double x1, double y1, double x2, double y2, double width, QRgb colour = 0xff000000)
{
    PageItem item;
    item.kind = ItemKind::Line;
    item.color = colour;
    item.x = x1;
    item.y = y1;
    item.x2 = x2;
    item.y2 = y2;
    item.lineWidth = width;
    return item;
}

// The bar code of code centred on centreX, its top at top, with its quiet
// zones inside room: the standard module when it fits, a narrower one for a
// long code.
PageItem barCode(const QString &code, double centreX, double top, double height, double room)
{
    // The symbol is built first because its module count decides the width. A code it cannot
    // encode leaves it null.
    const core::BarCode symbol(code);
    if (symbol.isNull())
        throw printing::PrintError(
            QStringLiteral("O código \"%1\" não pode ser impresso em código de barras.").arg(code));
    // The quiet zone is counted on both sides. With 100 modules in all and 30 mm of room the
    // module is 0.3 mm, below the standard of about 0.339. With 160 modules it would be 0.1875 mm,
    // under the minimum, and the code is refused.
    const int modules = symbol.modules() + 2 * core::BarCode::quietZone;
    const double module = std::min(moduleWidth, room / modules);
    if (module < minModuleWidth)
        throw printing::PrintError(
            QStringLiteral("O código de barras de \"%1\" não cabe na etiqueta.").arg(code));
    // The item spans the bars alone. The quiet zones are the blank left on either side, which is
    // why they count against room but not here.
    const double width = symbol.modules() * module;
    PageItem item;
    item.kind = ItemKind::BarCode;
    item.x = centreX - width / 2;
    item.y = top;
    item.x2 = item.x + width;
    item.y2 = top + height;
    item.text = code;
    return item;
}

// The report fonts are installed before the family is looked up, so that the measuring can find
// them. Hinting is off because it would bend the advances to the pixel grid. The size of 100 is
// provisional, as textWidth sets its own.
QRawFont rawFont(const FontSpec &face)
{
    printing::installReportFonts();
    QFont f(face.family);
    f.setBold(face.bold);
    f.setItalic(face.italic);
    f.setHintingPreference(QFont::PreferNoHinting);
    f.setPixelSize(100);
    return QRawFont::fromFont(f);
}

} // namespace

double cardsLeft()
{
    // (210 - 2 x 85.6) / 2 = 19.4 mm on each side.
    return (a4Width - cardColumns * cardWidth) / 2;
}

double cardsTop()
{
    // (297 - 5 x 54) / 2 = 13.5 mm above and below.
    return (a4Height - cardRows * cardHeight) / 2;
}

double textWidth(const FontSpec &font, const QString &s)
{
    QRawFont raw = rawFont(font);
    // With no usable font the width is 0, and fitText then returns the text uncut for any width
    // from 0 up.
    if (!raw.isValid() || s.isEmpty())
        return 0;
    // Millimetres, kept large enough that the advances lose nothing to rounding.
    const double scale = 100;
    raw.setPixelSize(font.pointSize * printing::mmPerPoint * scale);
    const QList<quint32> glyphs = raw.glyphIndexesForString(s);
    double width = 0;
    for (const QPointF &advance :
         raw.advancesForGlyphIndexes(glyphs, QRawFont::UseDesignMetrics | QRawFont::KernedAdvances))
        width += advance.x();
    return width / scale;
}

QString fitText(const QString &s, const FontSpec &font, double width)
{
    // Line breaks and runs of blanks become single blanks, so the result stays on one line.
    const QString whole = s.simplified();
    if (textWidth(font, whole) <= width)
        return whole;
    const QChar ellipsis(0x2026);
    // Longest prefix that fits with the ellipsis: the widths grow with the length.
    qsizetype low = 0, high = whole.size();
    while (low < high) {
        // Rounded up so that the search ends: with low 3 and high 4, rounding down would give 3
        // again and low = mid would change nothing.
        const qsizetype mid = (low + high + 1) / 2;
        if (textWidth(font, whole.left(mid).trimmed() + ellipsis) <= width)
            low = mid;
        else
            high = mid - 1;
    }
    // When not even one character fits beside the ellipsis, the result is empty instead of a lone
    // ellipsis.
    return low == 0 ? QString() : whole.left(low).trimmed() + ellipsis;
}

PreparedPages filmLabels(const SheetType &sheet, int firstLabel,
                         const std::vector<LabelEntry> &films)
{
    // Checked before any position is computed from the sheet's measures.
    if (const QString problem = sheet.problem(); !problem.isEmpty())
        throw printing::PrintError(
            QStringLiteral("A folha \"%1\" não pode ser usada: %2").arg(sheet.name, problem));
    const int perSheet = sheet.labelsPerSheet();
    if (firstLabel < 1 || firstLabel > perSheet)
        throw printing::PrintError(
            QStringLiteral("A primeira etiqueta deve estar entre 1 e %1 (a folha \"%2\" tem %1 "
                           "etiquetas).")
                .arg(perSheet)
                .arg(sheet.name));
    PreparedPages doc;
    doc.paper = sheet.paper;
    doc.title = QStringLiteral("Zendra II - Etiquetas de Filmes");
    const FontSpec codeFont = arial(7);
    const FontSpec titleFont = arial(9, true);
    const double padding = 2;
    const double gap = 0.5;
    const double textBlock = lineHeight(codeFont) + lineHeight(titleFont);
    // The bars take the height the two text lines leave, within 4 to 15 mm. A 25.4 mm label leaves
    // about 14.4 mm, and a 38.1 mm one would leave about 27 and is held to 15.
    const double barHeight =
        std::clamp(sheet.labelHeight - 2 * padding - gap - textBlock, 4.0, 15.0);
    // Slots count from 0, so firstLabel 4 leaves slots 0 to 2 blank. Later sheets start at slot 0.
    int slot = firstLabel - 1;
    PreparedPage page;
    for (const LabelEntry &film : films) {
        // Tested before placing a label, not after, so a sheet that ends exactly full is not
        // followed by a blank one. An empty list still gives one page.
        if (slot == perSheet) {
            doc.pages.push_back(std::move(page));
            page = PreparedPage();
            slot = 0;
        }
        // The remainder gives the column and the quotient the row: with 3 columns, slot 4 lies in
        // column 1 of row 1, both counted from 0.
        const double left = sheet.leftMargin + (slot % sheet.columns) * sheet.pitchAcross;
        const double top = sheet.topMargin + (slot / sheet.columns) * sheet.pitchDown;
        const double centre = left + sheet.labelWidth / 2;
        // Centres bars, gap and both text lines as one block in the label's height.
        const double y = top + (sheet.labelHeight - barHeight - gap - textBlock) / 2;
        page.items.push_back(barCode(film.code, centre, y, barHeight, sheet.labelWidth - 2));
        const double textY = y + barHeight + gap;
        page.items.push_back(text(doc, codeFont, 0xff000000, Anchor::Centre, centre, textY, film.code));
        // The title starts one code line lower and is cut to the label's width less 5 mm.
        page.items.push_back(text(doc, titleFont, 0xff000000, Anchor::Centre, centre,
                                  textY + lineHeight(codeFont),
                                  fitText(film.text, titleFont,
                                          sheet.labelWidth - 2 * padding - 1)));
        ++slot;
    }
    doc.pages.push_back(std::move(page));
    return doc;
}

PreparedPages memberCards(const QString &shopName, const std::vector<LabelEntry> &members)
{
    PreparedPages doc;
    doc.paper = QSizeF(a4Width, a4Height);
    doc.title = QStringLiteral("Zendra II - Cartões de Sócio");
    const FontSpec shopFont = arial(11, true);
    const FontSpec captionFont = arial(7);
    const FontSpec nameFont = arial(11, true);
    const FontSpec codeFont = arial(8);
    const double padding = 5;
    const double inner = cardWidth - 2 * padding;
    const double left0 = cardsLeft();
    const double top0 = cardsTop();
    const int perPage = cardColumns * cardRows;
    // Fitted once, since the same text goes on every card.
    const QString shop = fitText(shopName, shopFont, inner);

    auto cutMarks = [&](PreparedPage &page) {
        // Short lines in the margin along every cut, clear of the cards.
        const double away = 1.5, length = 5;
        const double right = left0 + cardColumns * cardWidth;
        const double bottom = top0 + cardRows * cardHeight;
        // Two columns have three edges and five rows have six, hence <= in both loops. The upper
        // marks run from 7 to 12 mm below the paper's top edge, leaving 1.5 mm before the cards.
        for (int c = 0; c <= cardColumns; ++c) {
            const double x = left0 + c * cardWidth;
            page.items.push_back(line(x, top0 - away - length, x, top0 - away, 0.2));
            page.items.push_back(line(x, bottom + away, x, bottom + away + length, 0.2));
        }
        for (int r = 0; r <= cardRows; ++r) {
            const double y = top0 + r * cardHeight;
            page.items.push_back(line(left0 - away - length, y, left0 - away, y, 0.2));
            page.items.push_back(line(right + away, y, right + away + length, y, 0.2));
        }
    };

    PreparedPage page;
    cutMarks(page);
    int slot = 0;
    for (const LabelEntry &member : members) {
        if (slot == perPage) {
            doc.pages.push_back(std::move(page));
            page = PreparedPage();
            // The fresh page is empty, so it needs its own marks before cards are placed on it.
            cutMarks(page);
            slot = 0;
        }
        const double left = left0 + (slot % cardColumns) * cardWidth;
        const double top = top0 + (slot / cardColumns) * cardHeight;
        const double x = left + padding;
        // The offsets that follow are millimetres from the card's top edge, so moving one element
        // means checking its neighbours.
        page.items.push_back(text(doc, shopFont, navy, Anchor::Left, x, top + 4, shop));
        page.items.push_back(line(x, top + 9.5, x + inner, top + 9.5, 0.3, navy));
        page.items.push_back(
            text(doc, captionFont, navy, Anchor::Left, x, top + 11.5, QStringLiteral("Sócio")));
        page.items.push_back(text(doc, nameFont, 0xff000000, Anchor::Left, x, top + 14.5,
                                  fitText(member.text, nameFont, inner)));
        const double centre = left + cardWidth / 2;
        // The bars run from 23 to 39 mm, just above the printed code at 40, with 75.6 mm of room
        // across including the quiet zones.
        page.items.push_back(barCode(member.code, centre, top + 23, 16, cardWidth - 2 * padding));
        page.items.push_back(
            text(doc, codeFont, 0xff000000, Anchor::Centre, centre, top + 40, member.code));
        ++slot;
    }
    doc.pages.push_back(std::move(page));
    return doc;
}

} // namespace labels
