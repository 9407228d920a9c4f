/*
 * Holds the table of report kinds, each row tying a name to its output formats, its need of the
 * ledger, the data sets to open and a factory. A caller finds the row by name, opens what dataSets
 * returns and hands a ReportRequest to make.
 */
#include "ReportKinds.h"

#include "UnitQR_ConsAlug.h"
#include "UnitRltCaixa.h"
#include "UnitRltFilme.h"
#include "UnitRltRecibo.h"
#include "UnitRltSocio.h"
#include "printing/PrintError.h"
#include "store/UnitModulo.h"

namespace {

std::vector<store::DataSet *> members(TDTModulo &m)
{
    return {&m.TblSocio1};
}
std::vector<store::DataSet *> films(TDTModulo &m)
{
    return {&m.TblFilme1};
}
std::vector<store::DataSet *> rentals(TDTModulo &m)
{
    return {&m.TblAlug1};
}
std::vector<store::DataSet *> rentalQuery(TDTModulo &m)
{
    return {&m.QryAluguel};
}

// Both money reports keep the ledger as a reference, so a request without one is refused here with
// a message the operator can read.
store::money::Ledger &ledgerOf(const ReportRequest &r)
{
    if (!r.ledger)
        throw printing::PrintError(QStringLiteral("Não há tabelas de pagamentos abertas."));
    return *r.ledger;
}

// One template serves the reports that need nothing from the request; each instance has the
// signature of ReportKind::make.
template <typename T> std::unique_ptr<printing::Report> list(const ReportRequest &)
{
    return std::make_unique<T>();
}

std::unique_ptr<printing::Report> receipt(const ReportRequest &r)
{
    return std::make_unique<TRltRecibo>(
        ledgerOf(r), r.shop, TRltRecibo::Options{r.controle, r.payment, r.paper, r.printedAt});
}

std::unique_ptr<printing::Report> closing(const ReportRequest &r)
{
    // Options is filled by position, so this order must follow its declaration: day, openingFloat,
    // paper, printedAt.
    return std::make_unique<TRltCaixa>(
        ledgerOf(r), r.shop, TRltCaixa::Options{r.day, r.openingFloat, r.paper, r.printedAt});
}

constexpr int pdf = ReportKind::Pdf;
constexpr int csv = ReportKind::Csv;

} // namespace

namespace reportkind {
const ReportKind socio{"socio", pdf | csv, false, members, list<TRltSocio>};
const ReportKind filme{"filme", pdf | csv, false, films, list<TRltFilme>};
const ReportKind aluguel{"aluguel", pdf | csv, false, rentalQuery, list<TRltConsAlug>};
const ReportKind recibo{"recibo", pdf, true, rentals, receipt};
// The rental table is listed because the closing throws when TblAlug1 is not active.
const ReportKind caixa{"caixa", pdf | csv, true, rentals, closing};
// With no factory here, callers must test make before calling it.
const ReportKind etiquetas{"etiquetas", pdf, false, films, nullptr};
const ReportKind cartoes{"cartoes", pdf, false, members, nullptr};
const ReportKind debitos{"debitos", csv, true, rentals, nullptr};
const ReportKind pagamentos{"pagamentos", csv, true, rentals, nullptr};
} // namespace reportkind

const std::vector<const ReportKind *> &reportKinds()
{
    using namespace reportkind;
    static const std::vector<const ReportKind *> all{
        &socio, &filme, &aluguel, &etiquetas, &cartoes, &debitos, &pagamentos, &recibo, &caixa};
    return all;
}

const ReportKind *findReportKind(const QString &name)
{
    for (const ReportKind *kind : reportKinds())
        if (name == QLatin1String(kind->name))
            return kind;
    return nullptr;
}
