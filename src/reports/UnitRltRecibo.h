#pragma once

#include "core/ShopSettings.h"
#include "printing/Report.h"

#include <QDateTime>
#include <optional>

namespace store::money {
class Ledger;
}

// The receipt ("Recibo") of a rental, or of one of its payments: the shop,
// the rental and its member, each film with its category and value, the late
// days and fee, the payments (for cash what was handed over and the change),
// what is still owed with a Pix QR code for it, the moment printed.
class TRltRecibo : public printing::Report
{
public:
    struct Options
    {
        qint64 controle = 0;
        std::optional<qint64> payment; // a receipt of this payment only
        core::ReceiptPaper paper = core::ReceiptPaper::Roll80mm;
        QDateTime printedAt; // now when not set
    };
    TRltRecibo(store::money::Ledger &ledger, core::ShopSettings shop, Options options);

    store::DataSet *dataSet() const override { return nullptr; }
    // Reads the rental afresh. PrintError when it or the payment does not exist.
    printing::ReportLayout layout() const override;
    bool imposesPaper() const override { return true; }

private:
    store::money::Ledger &m_ledger;
    core::ShopSettings m_shop;
    Options m_options;
};
