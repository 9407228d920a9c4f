/*
 * Builds the receipt of a rental, whole or for one payment, as the rows of a ReceiptDesign. The
 * layout method reads the rental's statement from the ledger, refuses a rental or payment that is
 * not there, then adds shop, rental, films, payments and balance in the order they are printed.
 * Both kinds of receipt write payments through addPayment, so a payment reads the same on either.
 * One moment of printing gives both the date the ledger is asked about and the time in the closing
 * lines.
 */
#include "UnitRltRecibo.h"

#include "ReceiptDesign.h"
#include "core/BrCode.h"
#include "printing/PrintError.h"
#include "store/Clock.h"
#include "store/Ledger.h"

using namespace store::money;

namespace {

QString momentText(const Payment &p)
{
    // The stored text must fit this pattern exactly: "2024-03-05 14:07:00" prints as 05/03/2024
    // 14:07, while a text that does not parse prints as nothing.
    return QDateTime::fromString(p.momento, QStringLiteral("yyyy-MM-dd HH:mm:ss"))
        .toString(QStringLiteral("dd/MM/yyyy HH:mm"));
}

// The method (or the reversal) and the amount, its number and moment (on
// the roll a line below), what was handed over and the change, a reversal's reason.
void addPayment(ReceiptDesign &d, const Payment &p)
{
    const QString what = p.estorna ? QStringLiteral("Estorno do nº %1").arg(*p.estorna)
                                   : p.forma + QStringLiteral(" - ") + p.refere;
    // The method and the moment go into one arg call, which fills both places in a single pass, so
    // a percent sign in the method's name is not taken for a place to fill.
    const QString detail =
        p.estorna ? QStringLiteral("nº %1, %2, %3").arg(p.codigo).arg(p.forma, momentText(p))
                  : QStringLiteral("nº %1, %2").arg(p.codigo).arg(momentText(p));
    if (d.wide()) {
        d.add(what + QStringLiteral(" (") + detail + QLatin1Char(')'), formatCurrency(p.valor));
    } else {
        d.add(what, formatCurrency(p.valor));
        d.add(QStringLiteral("   ") + detail);
    }
    // Unset and zero differ here: a change of zero that was recorded is still printed, and only an
    // unset one leaves its row out.
    if (p.recebido)
        d.add(QStringLiteral("   Recebido"), formatCurrency(*p.recebido));
    if (p.troco)
        d.add(QStringLiteral("   Troco"), formatCurrency(*p.troco));
    if (p.estorna && !p.motivo.isEmpty())
        d.add(QStringLiteral("   Motivo: ") + p.motivo);
}

} // namespace

// The ledger is held by reference and must outlive the report; the shop settings and options are
// the report's own.
TRltRecibo::TRltRecibo(Ledger &ledger, core::ShopSettings shop, Options options)
    : m_ledger(ledger), m_shop(std::move(shop)), m_options(std::move(options))
{
}

printing::ReportLayout TRltRecibo::layout() const
{
    const qint64 controle = m_options.controle;
    // Taken once, so that a receipt printed around midnight cannot count the days for one date and
    // show another at its foot.
    const QDateTime printedAt = m_options.printedAt.isValid() ? m_options.printedAt : store::now();
    const Statement st = m_ledger.statement(controle, printedAt.date());
    if (!st.found)
        throw printing::PrintError(QStringLiteral("O aluguel nº %1 não existe.").arg(controle));
    std::optional<Payment> only;
    if (m_options.payment) {
        for (const Payment &p : st.payments)
            if (p.codigo == *m_options.payment)
                only = p;
        // The payment is looked for only among this rental's own, so the number of a payment made
        // on another rental is refused too.
        if (!only)
            throw printing::PrintError(QStringLiteral("O pagamento nº %1 não é do aluguel nº %2.")
                                           .arg(*m_options.payment)
                                           .arg(controle));
    }

    auto d = std::make_shared<ReceiptDesign>(m_options.paper);
    d->shopHeading(m_shop);
    d->blank();
    d->add(only ? QStringLiteral("RECIBO DE PAGAMENTO") : QStringLiteral("RECIBO"), QString(),
           ReceiptRow::Style::CentredBold);
    d->blank();
    d->bold(QStringLiteral("Aluguel nº %1").arg(controle));
    d->add(QStringLiteral("Sócio: ") + st.socio);
    d->add(QStringLiteral("Data do aluguel"), receiptDate(st.data));
    d->add(QStringLiteral("Devolução prevista"), receiptDate(st.dataPrev));
    if (st.dataDevol.isValid())
        d->add(QStringLiteral("Devolvido em"), receiptDate(st.dataDevol));
    const Balance &b = st.balance;

    if (!only) {
        d->blank();
        d->bold(QStringLiteral("Filmes"));
        for (const Line &line : st.lines) {
            const QString title =
                line.titulo.isEmpty() ? QStringLiteral("(filme %1)").arg(line.codFil) : line.titulo;
            const QString category =
                line.categoria.isEmpty() ? QStringLiteral("-") : line.categoria;
            // A film without a price is still listed, with words in place of an amount, so it is
            // not mistaken for one that costs nothing.
            const QString value =
                line.valor ? formatCurrency(*line.valor) : QStringLiteral("sem preço");
            if (d->wide()) {
                d->add(title + QStringLiteral(" (") + category + QLatin1Char(')'), value);
            } else {
                d->add(title);
                d->add(QStringLiteral("   ") + category, value);
            }
        }
        if (st.lines.empty())
            d->add(QStringLiteral("Nenhum filme."));
        d->add(QStringLiteral("Valor dos filmes"), formatCurrency(b.charge));
        // The fee is the ledger's own figure, not worked out here: 3 days at 2,00 should come with
        // a fine of 6,00, and with films worth 10,00 the total below is 16,00.
        if (b.lateDays > 0)
            d->add(QStringLiteral("Atraso: %1 dia(s) x %2")
                       .arg(b.lateDays)
                       .arg(formatCurrency(b.finePerDay)),
                   formatCurrency(b.fine));
        else
            d->add(QStringLiteral("Atraso: nenhum"), formatCurrency(0));
        d->bold(QStringLiteral("Total"), formatCurrency(b.charge + b.fine));
        d->blank();
        d->bold(QStringLiteral("Pagamentos"));
        for (const Payment &p : st.payments)
            addPayment(*d, p);
        if (st.payments.empty())
            d->add(QStringLiteral("Nenhum pagamento."));
        d->add(QStringLiteral("Total pago"), formatCurrency(b.paid));
    } else {
        d->blank();
        addPayment(*d, *only);
    }
    // The balance is the whole rental's even on the receipt of a single payment, so it also
    // reflects the other payments.
    d->blank();
    d->bold(b.owed > 0 ? QStringLiteral("Ainda a pagar") : QStringLiteral("Nada a pagar"),
            formatCurrency(b.owed));
    if (b.unpriced > 0)
        d->add(QStringLiteral("%1 filme(s) sem preço, fora da conta.").arg(b.unpriced));

    // A Pix code is made only when something is owed and the shop has a key; the amount owed
    // passes unchanged as centavos, so 1250 asks for R$ 12,50.
    if (b.owed > 0 && m_shop.pixKey) {
        core::PixCharge charge;
        charge.key = *m_shop.pixKey;
        charge.centavos = b.owed;
        charge.merchantName = m_shop.name;
        charge.merchantCity = m_shop.city;
        charge.transactionId = core::rentalTransactionId(controle);
        d->pixPayload = core::brCodePayload(charge);
    }
    d->closingLines << QStringLiteral("Impresso em ") +
                           printedAt.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"))
                    << QStringLiteral("Não é documento fiscal");
    return ReceiptDesign::layout(d, QStringLiteral("Zendra II - Recibo"));
}
