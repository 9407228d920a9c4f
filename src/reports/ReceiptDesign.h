#pragma once

#include "core/ShopSettings.h"
#include "printing/ReportLayout.h"

#include <QDate>
#include <QString>
#include <memory>
#include <vector>

// What a receipt and the cash closing share: lines of a text on the left and
// an amount on the right, on an 80 mm roll (72 mm of print, as long as its
// content) or on A4, the shop's name and data on top.
struct ReceiptRow
{
    enum class Style
    {
        Plain,
        Bold,
        Centred,     // a line of the shop's heading
        CentredBold, // the shop's name, the document's name
    };
    QString left;
    QString right;
    Style style = Style::Plain;
};

class ReceiptDesign
{
public:
    explicit ReceiptDesign(core::ReceiptPaper paper) : m_paper(paper) {}

    // A line; a left text too long for the paper goes on over the next lines,
    // the right text staying on the first.
    void add(const QString &left, const QString &right = QString(),
             ReceiptRow::Style style = ReceiptRow::Style::Plain);
    void bold(const QString &left, const QString &right = QString())
    {
        add(left, right, ReceiptRow::Style::Bold);
    }
    void blank() { m_rows.push_back({}); }
    // The shop's name, CNPJ, address, city and phone, centred.
    void shopHeading(const core::ShopSettings &shop);

    // Under the rows: a Pix QR code of payload with its "Pix Copia e Cola"
    // text (nothing when empty), then the closing lines, centred.
    QString pixPayload;
    QStringList closingLines;

    const std::vector<ReceiptRow> &rows() const { return m_rows; }
    core::ReceiptPaper paper() const { return m_paper; }
    // A4 has room for on one line what the roll takes two for.
    bool wide() const { return m_paper == core::ReceiptPaper::A4; }

    // The layout printing these rows; caption: the preview's and the job's.
    static printing::ReportLayout layout(std::shared_ptr<const ReceiptDesign> design,
                                         const QString &caption);

private:
    int charsPerLine(bool withRight) const;
    core::ReceiptPaper m_paper;
    std::vector<ReceiptRow> m_rows;
};

// "dd/mm/aaaa", or "" for a blank date.
QString receiptDate(const QDate &date);
