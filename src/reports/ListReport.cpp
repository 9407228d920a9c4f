/*
 * Turns a list design into a report layout by filling its title, column header, detail and page
 * footer bands. Heading, columns, paper and caption come from the design, while the credit and
 * firm lines come from the settings read when listLayout runs.
 */
#include "ListReport.h"

#include "core/Settings.h"

using printing::Anchor;
using printing::FontSpec;

namespace {
constexpr QRgb navy = 0xff000080;
constexpr QRgb black = 0xff000000;

FontSpec arial(double size)
{
    return {QStringLiteral("Arial"), size, false, false};
}
} // namespace

printing::ReportLayout listLayout(const ListDesign &design)
{
    const core::Settings &s = core::settings();
    printing::ReportLayout l;
    l.paper = design.paper;
    l.caption = design.caption;

    l.title.height = 24.08;
    l.title.controls.push_back(printing::label(
        design.heading, design.headingCentreX, 10.58,
        FontSpec{QStringLiteral("Times New Roman"), 13, true, true}, navy, Anchor::Centre));
    l.title.controls.push_back(
        printing::label(QStringLiteral("Zendra II - Controle de vídeo locadora - ") + s.authorName +
                            QLatin1Char(' ') + s.authorWebAddress,
                        10.00, 0, arial(7), navy));

    l.columnHeader.height = 12.17;
    l.detail.height = 5.29;
    // One pass fills two bands, so captions and fields keep the same order. Each column carries
    // separate positions for its caption box and its field text, and moving a column means
    // changing both.
    for (const ListColumn &c : design.columns) {
        // The box ends at 5.82 + 4.50 = 10.32, inside the band's height of 12.17.
        l.columnHeader.controls.push_back(printing::captionBox(
            c.caption, c.captionX, 5.82, c.captionWidth, 4.50, arial(10), navy));
        l.detail.controls.push_back(printing::fieldText(c.field, c.fieldX, 0, arial(10), black));
    }

    l.pageFooter.height = 33.34;
    l.pageFooter.controls.push_back(
        printing::pageNumber(QStringLiteral("Página "), 0, arial(8), black));
    l.pageFooter.controls.push_back(
        printing::label(s.firmName + QStringLiteral(" Ltda"), 10.00, 0, arial(7), black));
    l.pageFooter.controls.push_back(
        printing::label(s.firmAddressLine, 10.00, 2.91, arial(7), black));
    return l;
}
