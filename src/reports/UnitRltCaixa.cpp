/*
 * Adds up one day's payments, rentals and new debts, and gives them as a printed closing or a CSV
 * file. Everything goes through read(), which takes payments from the ledger and rentals from the
 * data module's rental table, so that table must be open even for the CSV. Nothing is kept between
 * calls: totals(), layout() and exportCsv() each read the stored rows again, and may differ if a
 * payment is stored in between.
 */
#include "UnitRltCaixa.h"

#include "ReceiptDesign.h"
#include "printing/CsvExport.h"
#include "printing/PrintError.h"
#include "store/Clock.h"
#include "store/Ledger.h"
#include "store/Schema.h"
#include "store/UnitModulo.h"

#include <algorithm>

using namespace store::money;

// The result of one reading. The header only declares it, which lets Payment stay a forward
// declaration there.
struct TRltCaixa::Day
{
    std::vector<Payment> payments; // in time order
    Totals totals;
    std::vector<Debt> debtsOpened;
};

TRltCaixa::TRltCaixa(Ledger &ledger, core::ShopSettings shop, Options options)
    : m_ledger(ledger), m_shop(std::move(shop)), m_options(std::move(options))
{
}

TRltCaixa::Day TRltCaixa::read() const
{
    const QDate day = m_options.day;
    Day d;
    d.payments = m_ledger.paymentsOn(day);
    // Moments are text with the year first and fixed-width parts, so comparing strings gives time
    // order. The stable sort keeps payments of the same second in the ledger's order.
    std::stable_sort(d.payments.begin(), d.payments.end(),
                     [](const Payment &a, const Payment &b) { return a.momento < b.momento; });
    Totals &t = d.totals;
    // Each method starts at zero and so gets its line in the totals even on a day without payments
    // of that kind.
    for (const QString &method : methods())
        t.perMethod.emplace_back(method, 0);
    for (const Payment &p : d.payments) {
        t.day += p.valor;
        for (auto &[method, sum] : t.perMethod)
            if (method == p.forma)
                sum += p.valor;
        // Only cash touches the drawer. The sign decides the side, and a negative amount is
        // subtracted to make cashOut positive: -500 cents adds 500.
        if (p.forma == QLatin1String(cash)) {
            if (p.valor >= 0)
                t.cashIn += p.valor;
            else
                t.cashOut -= p.valor;
        }
    }
    // In cents: a float of 10000, cash payments of 5000 and reversals of 500 leave 14500 expected.
    t.expectedInDrawer = m_options.openingFloat + t.cashIn - t.cashOut;

    // The day's rentals and returns, through the rental table's own store.
    if (!DTModulo || !DTModulo->TblAlug1.active())
        throw printing::PrintError(QStringLiteral("A tabela de aluguéis não está aberta."));
    // A query of its own, on the rental table's engine, leaves the query window's condition and
    // current row alone.
    store::Query rentals(QStringLiteral("QryCaixa"),
                         QString::fromLatin1(store::schema::rentalQuerySql),
                         store::schema::rentalQueryFields(), QStringLiteral("Controle"));
    rentals.setEngine(DTModulo->TblAlug1.engine());
    // One row can meet both halves: a rental taken and brought back on this day comes once and
    // counts as a rental and as a return.
    rentals.setCondition(QStringLiteral("\"Data\" = ? OR \"DataDevol\" = ?"),
                         {QVariant(day), QVariant(day)});
    rentals.open();
    store::Field &controle = rentals.fieldByName(QStringLiteral("Controle"));
    store::Field &data = rentals.fieldByName(QStringLiteral("Data"));
    store::Field &devol = rentals.fieldByName(QStringLiteral("DataDevol"));
    store::Field &socio = rentals.fieldByName(QStringLiteral("Socio"));
    store::Field &prev = rentals.fieldByName(QStringLiteral("DataPrev"));
    for (rentals.first(); !rentals.eof(); rentals.next()) {
        const bool rentedToday = data.value().toDate() == day;
        t.rentals += rentedToday ? 1 : 0;
        // A rental still out has no return date, which gives an invalid QDate and does not match
        // the day.
        t.returns += devol.value().toDate() == day ? 1 : 0;
        // Rentals from earlier days are here only for their return; a debt counts as opened on the
        // day of the rental itself.
        if (!rentedToday)
            continue;
        const qint64 c = controle.value().toLongLong();
        // The balance is asked for the closing's day, and settled rentals are left out.
        const Balance b = m_ledger.owedBy(c, day);
        if (b.owed > 0)
            d.debtsOpened.push_back({c, socio.value().toString(), prev.value().toDate(), b});
    }
    rentals.close();
    return d;
}

TRltCaixa::Totals TRltCaixa::totals() const
{
    return read().totals;
}

namespace {
// The time follows the ten characters of the date and a space, so it starts at index 11 and takes
// eight characters, HH:mm:ss.
QString timeOf(const Payment &p)
{
    return p.momento.mid(11, 8);
}

// The moment and the method (or the reversal) by the amount, the payment's
// number and its rental (on the roll a line below).
void addPayment(ReceiptDesign &d, const Payment &p)
{
    const QString what = p.estorna
                             ? QStringLiteral("%1 Estorno do nº %2").arg(timeOf(p)).arg(*p.estorna)
                             : timeOf(p) + QLatin1Char(' ') + p.forma;
    // A reversal's first line names the payment it undoes, so its method moves down here; an
    // ordinary payment shows what it refers to instead.
    const QString detail = QStringLiteral("nº %1, aluguel %2, %3")
                               .arg(p.codigo)
                               .arg(p.controle)
                               .arg(p.estorna ? p.forma : p.refere);
    if (d.wide()) {
        d.add(what + QStringLiteral(" (") + detail + QLatin1Char(')'), formatCurrency(p.valor));
    } else {
        d.add(what, formatCurrency(p.valor));
        d.add(QStringLiteral("   ") + detail);
    }
}
} // namespace

printing::ReportLayout TRltCaixa::layout() const
{
    // Read once, so the lines and the totals on the paper come from the same rows.
    const Day day = read();
    const Totals &t = day.totals;
    const QDateTime printedAt = m_options.printedAt.isValid() ? m_options.printedAt : store::now();

    auto d = std::make_shared<ReceiptDesign>(m_options.paper);
    d->shopHeading(m_shop);
    d->blank();
    d->add(QStringLiteral("FECHAMENTO DO CAIXA"), QString(), ReceiptRow::Style::CentredBold);
    d->add(receiptDate(m_options.day), QString(), ReceiptRow::Style::Centred);
    d->blank();
    d->bold(QStringLiteral("Pagamentos e estornos"));
    for (const Payment &p : day.payments)
        addPayment(*d, p);
    if (day.payments.empty())
        d->add(QStringLiteral("Nenhum pagamento no dia."));
    d->blank();
    d->bold(QStringLiteral("Totais por forma"));
    for (const auto &[method, sum] : t.perMethod)
        d->add(method, formatCurrency(sum));
    d->bold(QStringLiteral("Total do dia"), formatCurrency(t.day));
    d->blank();
    d->bold(QStringLiteral("Dinheiro na gaveta"));
    d->add(QStringLiteral("Fundo de caixa"), formatCurrency(m_options.openingFloat));
    d->add(QStringLiteral("Pagamentos em dinheiro"), formatCurrency(t.cashIn));
    // cashOut is held as a positive amount; the minus makes the printed column add up to the
    // expected cash.
    d->add(QStringLiteral("Estornos em dinheiro"), formatCurrency(-t.cashOut));
    d->bold(QStringLiteral("Esperado na gaveta"), formatCurrency(t.expectedInDrawer));
    d->blank();
    d->add(QStringLiteral("Aluguéis do dia"), QString::number(t.rentals));
    d->add(QStringLiteral("Devoluções do dia"), QString::number(t.returns));
    d->blank();
    d->bold(QStringLiteral("Débitos abertos no dia"));
    // Summed here because Totals has no field for the day's open debts.
    Cents opened = 0;
    for (const Debt &debt : day.debtsOpened) {
        d->add(QStringLiteral("Aluguel %1 %2").arg(debt.controle).arg(debt.socio),
               formatCurrency(debt.balance.owed));
        opened += debt.balance.owed;
    }
    if (day.debtsOpened.empty())
        d->add(QStringLiteral("Nenhum."));
    else
        d->add(QStringLiteral("Total em aberto"), formatCurrency(opened));
    d->closingLines << QStringLiteral("Impresso em ") +
                           printedAt.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
    return ReceiptDesign::layout(d, QStringLiteral("Zendra II - Fechamento do caixa"));
}

int TRltCaixa::exportCsv(const QString &path)
{
    const Day day = read();
    // The byte order mark comes first, so that spreadsheet programs take the accented headings as
    // UTF-8.
    QByteArray csv(printing::csvByteOrderMark);
    csv += printing::csvLine({QStringLiteral("Código"), QStringLiteral("Momento"),
                              QStringLiteral("Controle"), QStringLiteral("Forma"),
                              QStringLiteral("Refere"), QStringLiteral("Valor"),
                              QStringLiteral("Recebido"), QStringLiteral("Troco"),
                              QStringLiteral("Estorna"), QStringLiteral("Motivo")});
    // An amount that was not recorded gives an empty cell, which stays distinct from a stored
    // zero.
    auto amount = [](const std::optional<Cents> &v) { return v ? formatAmount(*v) : QString(); };
    for (const Payment &p : day.payments) {
        // Parsed only to turn the date round to day first; a moment in another format gives an
        // empty cell.
        const QDateTime at =
            QDateTime::fromString(p.momento, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        csv += printing::csvLine({QString::number(p.codigo),
                                  at.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")),
                                  QString::number(p.controle), p.forma, p.refere,
                                  formatAmount(p.valor), amount(p.recebido), amount(p.troco),
                                  p.estorna ? QString::number(*p.estorna) : QString(), p.motivo});
    }
    QString error;
    if (!printing::writeCsvFile(path, csv, &error))
        throw printing::PrintError(error);
    // The count of payments written, without the heading line; 0 on a day with none, when the file
    // still gets its headings.
    return int(day.payments.size());
}
