#pragma once

#include "core/ShopSettings.h"
#include "printing/Report.h"
#include "store/Money.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <vector>

class TDTModulo;
namespace store {
class DataSet;
namespace money {
class Ledger;
}
} // namespace store

// What a report is asked for beyond its data sets. Each kind reads only its own.
struct ReportRequest
{
    store::money::Ledger *ledger = nullptr; // the kinds that read the counter's money
    core::ShopSettings shop;                // recibo, caixa
    core::ReceiptPaper paper = core::ReceiptPaper::Roll80mm;
    qint64 controle = 0;                  // recibo: the rental
    std::optional<qint64> payment;        // recibo: one of its payments only
    QDate day;                            // caixa
    store::money::Cents openingFloat = 0; // caixa
    QDateTime printedAt;                  // now when not set
};

// One kind of the shop's printed lists and spreadsheets, as zendra-print
// names it: what it is written to, what it reads and how it is made.
struct ReportKind
{
    enum Output
    {
        Pdf = 1,
        Csv = 2
    };
    const char *name;
    int outputs;
    bool readsMoney; // needs the counter's money tables (the ledger)
    // The data module's data sets it reads, the only ones a tool opens for it.
    std::vector<store::DataSet *> (*dataSets)(TDTModulo &module);
    // The band report; null for the kinds written without one (label sheets,
    // member cards, the money spreadsheets).
    std::unique_ptr<printing::Report> (*make)(const ReportRequest &request);

    bool writes(Output output) const { return (outputs & output) != 0; }
};

namespace reportkind {
extern const ReportKind socio, filme, aluguel, recibo, caixa, etiquetas, cartoes, debitos,
    pagamentos;
} // namespace reportkind

// Every kind, in the order the tool's usage lists them.
const std::vector<const ReportKind *> &reportKinds();
// The kind of that name; null when there is none.
const ReportKind *findReportKind(const QString &name);
