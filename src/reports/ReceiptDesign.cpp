/*
 * Gathers the rows of a receipt and turns them into a report layout for a roll or an A4 page. Text
 * enters through add, which wraps it and stores one row per line, and layout prints these rows in
 * the detail band, then the Pix block and closing lines in the summary. The rows are read through
 * the shared design while the report runs, but pixPayload and closingLines are read when layout is
 * called, so they must be set before it.
 */
#include "ReceiptDesign.h"

#include <QDate>

using printing::Anchor;
using printing::FontSpec;
using Style = ReceiptRow::Style;

namespace {
constexpr QRgb black = 0xff000000;

// Sizes a roll printer prints legibly, and the A4 page's.
struct Paper
{
    double width;
    double margin;
    double textSize;
    double headingSize;
    double lineHeight;
    double qrSide;
};
Paper paperOf(core::ReceiptPaper p)
{
    if (p == core::ReceiptPaper::A4)
        return {210, 10, 10, 12, 5.3, 45};
    return {80, 4, 8, 10, 3.9, 40};
}

// Text cut into lines of at most width characters, at blanks where it can.
QStringList wrap(const QString &text, int width)
{
    QStringList lines;
    QString rest = text;
    while (rest.size() > width) {
        // The search starts at index width, so a word that exactly fills the line stays whole:
        // "Fita nova" at width 4 finds the blank at index 4 and gives "Fita" and "nova".
        qsizetype cut = rest.lastIndexOf(QLatin1Char(' '), width);
        // No blank gives -1 and a leading one gives 0. Cutting there would make no progress, so
        // the line is cut at full width.
        if (cut <= 0)
            cut = width;
        lines << rest.left(cut).trimmed();
        rest = rest.mid(cut).trimmed();
    }
    // Empty text still gives one empty line, so add stores a blank row for it.
    lines << rest;
    return lines;
}
} // namespace

QString receiptDate(const QDate &date)
{
    return date.isValid() ? date.toString(QStringLiteral("dd/MM/yyyy")) : QString();
}

int ReceiptDesign::charsPerLine(bool withRight) const
{
    // Arial's average letter at 8 pt on 72 mm, at 10 pt on 190 mm; the
    // amount on the right ("R$ -1.234,56") takes up to 14.
    const int whole = m_paper == core::ReceiptPaper::A4 ? 90 : 44;
    // Leaves 76 characters on A4 and 30 on the roll for the left text.
    return withRight ? whole - 14 : whole;
}

void ReceiptDesign::add(const QString &left, const QString &right, Style style)
{
    const QStringList lines = wrap(left, charsPerLine(!right.isEmpty()));
    // The right text goes on the first line alone, so an amount is not repeated when its
    // description wraps.
    for (qsizetype i = 0; i < lines.size(); ++i)
        m_rows.push_back({lines[i], i == 0 ? right : QString(), style});
}

void ReceiptDesign::shopHeading(const core::ShopSettings &shop)
{
    // Each field is tested because adding an empty one would print a blank row, or a bare prefix
    // for the CNPJ and the telephone.
    if (!shop.name.isEmpty())
        add(shop.name, QString(), Style::CentredBold);
    if (!shop.cnpj.isEmpty())
        add(QStringLiteral("CNPJ ") + shop.cnpj, QString(), Style::Centred);
    if (!shop.address.isEmpty())
        add(shop.address, QString(), Style::Centred);
    if (!shop.city.isEmpty())
        add(shop.city, QString(), Style::Centred);
    if (!shop.phone.isEmpty())
        add(QStringLiteral("Telefone ") + shop.phone, QString(), Style::Centred);
}

printing::ReportLayout ReceiptDesign::layout(std::shared_ptr<const ReceiptDesign> design,
                                             const QString &caption)
{
    const Paper p = paperOf(design->paper());
    const FontSpec plain{QStringLiteral("Arial"), p.textSize, false, false};
    const FontSpec strong{QStringLiteral("Arial"), p.textSize, true, false};
    const FontSpec heading{QStringLiteral("Arial"), p.headingSize, true, false};
    const FontSpec code{QStringLiteral("DejaVu Sans Mono"), p.textSize - 2, false, false};
    const double left = p.margin;
    const double right = p.width - p.margin;
    const double centre = p.width / 2;

    printing::ReportLayout l;
    l.caption = caption;
    l.leftMargin = l.rightMargin = l.topMargin = l.bottomMargin = p.margin;
    if (design->paper() == core::ReceiptPaper::A4) {
        l.paper = QSizeF(210, 297);
        l.pageFooter.height = 6;
        l.pageFooter.controls.push_back(
            printing::pageNumber(QStringLiteral("Página "), 1,
                                 FontSpec{QStringLiteral("Arial"), 8, false, false}, black));
    } else {
        // The height of 0 goes with lengthFromContent: the roll's page is as long as what is
        // printed on it.
        l.paper = QSizeF(80, 0);
        l.lengthFromContent = true;
    }

    // The row being printed, set by needData.
    auto row = std::make_shared<const ReceiptRow *>(nullptr);
    l.needData = [design, row](int index) {
        // Past the last row the cell is set to null, and the readers then give empty text.
        const bool more = index < int(design->rows().size());
        *row = more ? &design->rows()[size_t(index)] : nullptr;
        return more;
    };
    l.rowCount = [design] { return int(design->rows().size()); };
    // The six detail controls lie over one another, and each answers for its own style. A Bold row
    // with an amount fills the two Bold controls and leaves the other four empty.
    auto text = [row](Style style, bool rightSide) {
        return [row, style, rightSide] {
            const ReceiptRow *r = *row;
            if (!r || r->style != style)
                return QString();
            return rightSide ? r->right : r->left;
        };
    };
    l.detail.height = p.lineHeight;
    auto &d = l.detail.controls;
    d.push_back(printing::computedText(text(Style::Plain, false), left, 0, plain, black));
    d.push_back(
        printing::computedText(text(Style::Plain, true), right, 0, plain, black, Anchor::Right));
    d.push_back(printing::computedText(text(Style::Bold, false), left, 0, strong, black));
    d.push_back(
        printing::computedText(text(Style::Bold, true), right, 0, strong, black, Anchor::Right));
    // The centred styles have no control for the right side, so a right text given to such a row
    // is not printed.
    d.push_back(printing::computedText(text(Style::Centred, false), centre, 0, plain, black,
                                       Anchor::Centre));
    d.push_back(printing::computedText(text(Style::CentredBold, false), centre, 0, heading, black,
                                       Anchor::Centre));

    // The QR code and its text, then the closing lines.
    double top = p.lineHeight / 2;
    // From here top is the running offset inside the summary band, raised after each element. On
    // the roll it goes from 1.95 to 5.85 for the QR code, 47.8 for the caption under it and 51.7
    // for the code text.
    if (!design->pixPayload.isEmpty()) {
        const QString payload = design->pixPayload;
        l.summary.controls.push_back(printing::label(QStringLiteral("Pague com Pix"), centre, top,
                                                     strong, black, Anchor::Centre));
        top += p.lineHeight;
        l.summary.controls.push_back(
            printing::qrCode([payload] { return payload; }, centre - p.qrSide / 2, top, p.qrSide));
        top += p.qrSide + p.lineHeight / 2;
        l.summary.controls.push_back(
            printing::label(QStringLiteral("Pix Copia e Cola:"), left, top, plain, black));
        top += p.lineHeight;
        // Monospaced, cut where the line is full: read back as one text.
        const int perLine = design->paper() == core::ReceiptPaper::A4 ? 100 : 50;
        QStringList lines;
        // A payload of 120 characters on the roll gives lines of 50, 50 and 20. No character is
        // added or dropped within them.
        for (qsizetype i = 0; i < payload.size(); i += perLine)
            lines << payload.mid(i, perLine);
        // The small type is set tighter, 3.12 a line on the roll. The same value spaces the
        // printed lines and moves top, which keeps the closing lines clear of them.
        const double codeLine = p.lineHeight * 0.8;
        l.summary.controls.push_back(
            printing::computedText([lines] { return lines.join(QLatin1Char('\n')); }, left, top,
                                   code, black, Anchor::Left, codeLine));
        top += codeLine * double(lines.size()) + p.lineHeight / 2;
    }
    for (const QString &line : design->closingLines) {
        l.summary.controls.push_back(
            printing::label(line, centre, top, plain, black, Anchor::Centre));
        top += p.lineHeight;
    }
    // Set last, when top has passed everything placed in the band.
    l.summary.height = top;
    return l;
}
