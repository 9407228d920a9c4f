#pragma once

#include "core/ShopSettings.h"
#include "printing/Report.h"
#include "store/Money.h"

#include <QDate>
#include <QDateTime>
#include <vector>

namespace store::money {
class Ledger;
struct Payment;
} // namespace store::money

// The day's cash closing ("Fechamento do caixa"): every payment and reversal
// of the day in time order, the totals per method, the cash expected in the
// drawer (the opening float plus cash payments minus cash reversals), the
// rentals and returns of the day, and the debts opened that day. The rentals
// are read through the data module's rental table (its files or its server).
class TRltCaixa : public printing::Report
{
public:
    struct Options
    {
        QDate day;
        store::money::Cents openingFloat = 0;
        core::ReceiptPaper paper = core::ReceiptPaper::A4;
        QDateTime printedAt; // now when not set
    };
    TRltCaixa(store::money::Ledger &ledger, core::ShopSettings shop, Options options);

    // What the closing adds up, from the stored rows.
    struct Totals
    {
        std::vector<std::pair<QString, store::money::Cents>> perMethod; // every method
        store::money::Cents day = 0;              // every payment and reversal
        store::money::Cents cashIn = 0;           // cash payments
        store::money::Cents cashOut = 0;          // cash reversals, as a positive amount
        store::money::Cents expectedInDrawer = 0; // float + cashIn - cashOut
        int rentals = 0;
        int returns = 0;
    };
    Totals totals() const;

    store::DataSet *dataSet() const override { return nullptr; }
    printing::ReportLayout layout() const override;
    bool imposesPaper() const override { return true; }
    // The day's payments and reversals, one line each.
    int exportCsv(const QString &path) override;

private:
    struct Day;
    Day read() const;
    store::money::Ledger &m_ledger;
    core::ShopSettings m_shop;
    Options m_options;
};
