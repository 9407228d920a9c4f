#pragma once

#include "SheetType.h"
#include "printing/PreparedPages.h"

#include <QString>
#include <vector>

// What one label or card carries: the code its bar code reads ("F45",
// "S123") and the text under it (the film's title, the member's name).
struct LabelEntry
{
    QString code;
    QString text;
};

namespace labels {

// 1/75 inch: a whole number of dots at 300, 600 and 1200 dpi, inside what
// hand-held readers take from a laser print.
inline constexpr double moduleWidth = 25.4 / 75;
// The narrowest module tried when a long code must fit a small label.
inline constexpr double minModuleWidth = 0.19;

// A bank card's size, and how many go on an A4 page.
inline constexpr double cardWidth = 85.6;
inline constexpr double cardHeight = 54;
inline constexpr int cardColumns = 2;
inline constexpr int cardRows = 5;

// Where the cards of a page lie: the grid centred on A4.
double cardsLeft();
double cardsTop();

// The film labels on as many sheets as they take, the first one from label
// firstLabel (counted from 1, across then down) of a sheet partly used.
// PrintError when firstLabel is off the sheet or a code cannot fit a label.
printing::PreparedPages filmLabels(const SheetType &sheet, int firstLabel,
                                   const std::vector<LabelEntry> &films);

// Ten member cards to a page, with cut marks, the shop's name on each.
printing::PreparedPages memberCards(const QString &shopName,
                                    const std::vector<LabelEntry> &members);

// The width the text takes in the font, in millimetres (the fonts' design
// advances, as the pages draw them).
double textWidth(const printing::FontSpec &font, const QString &text);
// The text, or as much of it as fits width with "…" after it.
QString fitText(const QString &text, const printing::FontSpec &font, double width);

} // namespace labels
