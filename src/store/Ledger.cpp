/*
 * Works out what rentals owe and stores prices, charges and payments through the select, run and
 * writing calls each engine supplies. Readers gather a rental's dates with rentals() and its
 * totals as Sums, then hand both to balance(). A film's charge follows the current price of its
 * category until a TblCobranca row keeps it; later price changes no longer touch it. Writers check
 * stored state inside writing() and throw Refused from its body, so check and insert share one
 * transaction. Payments are only added: a reversal is another row with a negative amount, so a
 * plain sum gives what was paid.
 */
#include "Ledger.h"

#include "Clock.h"
#include "Schema.h"

#include <QFileInfo>
#include <QHash>
#include <algorithm>

namespace store::money {

// pay() accepts a method only if it matches one of these texts exactly, accents included. The
// first must stay equal to `cash`, which is what turns on the cash checks and the change.
const QStringList &methods()
{
    static const QStringList list{QStringLiteral("Dinheiro"), QStringLiteral("Pix"),
                                  QStringLiteral("Cartão de débito"),
                                  QStringLiteral("Cartão de crédito")};
    return list;
}

// prices() starts its result with this list in this order, so reordering it reorders the prices
// shown.
const QStringList &standardCategories()
{
    static const QStringList list{QStringLiteral("PROMOÇÃO"), QStringLiteral("COMUM"),
                                  QStringLiteral("LANÇAMENTO")};
    return list;
}

int lateDays(const QDate &dataPrev, const QDate &dataDevol, const QDate &today)
{
    if (!dataPrev.isValid())
        return 0;
    const QDate end = dataDevol.isValid() ? dataDevol : today;
    // Due on the 10th and returned on the 13th gives 3; returned on the 8th gives -2, raised to 0.
    // While the film is out, the count grows with `today`.
    return int(std::max<qint64>(0, dataPrev.daysTo(end)));
}

// With a charge of 1000, 3 late days at 200 a day and 500 paid, the fine is 600 and owed is 1100.
// Owed goes below zero when more was paid than is due, so callers that add up or list debts must
// deal with negatives themselves. Unpriced films add nothing here and are only reported through
// `unpriced`.
Balance balance(const Sums &sums, const QDate &dataPrev, const QDate &dataDevol, const QDate &today)
{
    Balance b;
    b.charge = sums.charge;
    b.lateDays = lateDays(dataPrev, dataDevol, today);
    b.finePerDay = sums.finePerDay;
    b.fine = Cents(b.lateDays) * sums.finePerDay;
    b.paid = sums.paid;
    b.owed = b.charge + b.fine - b.paid;
    b.unpriced = sums.unpriced;
    return b;
}

namespace {
// The films of rentals with the charge each is (or would be) charged at: the
// kept charge when there is one, the film's category's price of now otherwise.
const char *const chargedFilms = " FROM \"TblAlugFilme\" f LEFT JOIN \"TblCobranca\" c ON c.\"Cont\" = f.\"Cont\""
                                 " LEFT JOIN \"TblFilme\" m ON c.\"Cont\" IS NULL AND m.\"Codigo\" = f.\"CodFil\""
                                 " LEFT JOIN \"TblPreco\" p ON p.\"Categoria\" = m.\"Categoria\"";

// Fixed-width fields from year down to second make text order the same as time order, which
// paymentsOn() needs for its range over Momento.
QString momentText(const QDateTime &moment)
{
    return moment.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

QString notExisting(qint64 controle)
{
    return QStringLiteral("O aluguel %1 não existe").arg(controle);
}

// Both limits are allowed. Zero therefore passes, which suits a free rental or a category without
// a fine; pay() turns zero away before calling this.
void checkAmount(Cents amount, const QString &what)
{
    if (amount < 0 || amount > maximumAmount)
        throw Refused(QStringLiteral("%1 deve estar entre %2 e %3")
                          .arg(what, formatCurrency(0), formatCurrency(maximumAmount)));
}

// Keeps NULL apart from zero: a NULL price means there is no price, while 0 is a real price of
// nothing.
std::optional<Cents> optionalCents(const QVariant &v)
{
    return v.isNull() ? std::nullopt : std::optional<Cents>(v.toLongLong());
}

QVariant orNull(const std::optional<Cents> &v)
{
    return v ? QVariant::fromValue(*v) : QVariant();
}
} // namespace

// COALESCE prefers the kept charge to the current price. Take a film kept at 500 with fine 100,
// one not kept whose category costs 800 with fine 200, and one without a price: the row gives
// 1300, 300, 1 unpriced and 1 charged. A film without a price adds no fine either. COUNT skips
// NULL, so it counts just the films with a kept charge.
const QString &sumsSelect()
{
    static const QString sql =
        QStringLiteral("SELECT f.\"Controle\", SUM(COALESCE(c.\"Valor\", p.\"Valor\")) AS cobrado, "
                       "SUM(CASE WHEN COALESCE(c.\"Valor\", p.\"Valor\") IS NULL THEN 0 "
                       "ELSE COALESCE(c.\"Multa\", p.\"Multa\") END) AS multadia, "
                       "SUM(CASE WHEN COALESCE(c.\"Valor\", p.\"Valor\") IS NULL THEN 1 ELSE 0 END) "
                       "AS semprecos, COUNT(c.\"Cont\") AS cobrados") +
        QLatin1String(chargedFilms);
    return sql;
}

bool Ledger::pricesSet()
{
    // Asked first because the query below needs TblPreco, which a shop without money tables does
    // not have.
    if (!available())
        return false;
    return !select(QStringLiteral("SELECT 1 FROM \"TblPreco\" WHERE \"Valor\" IS NOT NULL LIMIT 1"), {},
                   {Type::Int})
                .empty();
}

// Merges three sources: the standard categories, those named by films, and those that only have a
// stored price. The last group matters when no film uses a category any more, since its price
// would otherwise vanish from the list.
std::vector<Price> Ledger::prices()
{
    QStringList order = standardCategories();
    QHash<QString, Price> stored;
    for (const auto &r : select(QStringLiteral("SELECT \"Categoria\", \"Valor\", \"Dias\", \"Multa\" FROM \"TblPreco\" "
                                               "ORDER BY \"Categoria\""),
                                {}, {Type::Text, Type::Int, Type::Int, Type::Int})) {
        Price p;
        p.categoria = r[0].toString();
        p.valor = optionalCents(r[1]);
        // A blank period reads as 1 day, the same default setPrices() uses when it rereads the
        // row. The two must agree, or an untouched price would look changed by another counter.
        p.dias = r[2].isNull() ? 1 : int(r[2].toLongLong());
        p.multa = r[3].toLongLong();
        stored.insert(p.categoria, p);
    }
    QStringList others;
    for (const auto &r : select(QStringLiteral("SELECT DISTINCT \"Categoria\" FROM \"TblFilme\" "
                                               "WHERE \"Categoria\" IS NOT NULL"),
                                {}, {Type::Text}))
        if (!order.contains(r[0].toString()))
            others << r[0].toString();
    for (const QString &c : stored.keys())
        if (!order.contains(c) && !others.contains(c))
            others << c;
    // Only the additional categories are sorted; they are appended afterwards so the standard ones
    // keep their places at the top.
    others.sort();
    order << others;
    std::vector<Price> list;
    for (const QString &c : order) {
        // A category without a stored row yields a default Price, with no valor, whose name is
        // blank until the next line sets it.
        Price p = stored.value(c);
        p.categoria = c;
        list.push_back(p);
    }
    return list;
}

void Ledger::setPrice(const Price &before, const Price &after)
{
    setPrices({{before, after}});
}

// Checks every change before opening the transaction, then compares and writes them one by one
// inside it. Because each comparison rereads the table, a category listed twice must have, in its
// second `before`, the values its first `after` stored.
void Ledger::setPrices(const std::vector<std::pair<Price, Price>> &changes)
{
    for (const auto &[before, after] : changes) {
        if (after.categoria.trimmed().isEmpty() || after.categoria.size() > 30)
            throw Refused(QStringLiteral("A categoria deve ter de 1 a 30 caracteres"));
        // Without a valor the change is a removal, so its period and fine are never stored and are
        // not checked.
        if (after.valor) {
            checkAmount(*after.valor, QStringLiteral("O valor do aluguel"));
            checkAmount(after.multa, QStringLiteral("A multa por dia"));
            if (after.dias < 1 || after.dias > 365)
                throw Refused(QStringLiteral("O prazo deve ser de 1 a 365 dias"));
        }
    }
    // Prices belong to no single rental, so 0 is passed where the other writers name theirs.
    writing(0, [&] {
        for (const auto &[before, after] : changes) {
            const Rows now = select(
                QStringLiteral("SELECT \"Valor\", \"Dias\", \"Multa\" FROM \"TblPreco\" WHERE \"Categoria\" = ?"),
                {after.categoria}, {Type::Int, Type::Int, Type::Int});
            Price stored;
            stored.categoria = after.categoria;
            if (!now.empty()) {
                stored.valor = optionalCents(now[0][0]);
                stored.dias = now[0][1].isNull() ? 1 : int(now[0][1].toLongLong());
                stored.multa = now[0][2].toLongLong();
            }
            // A missing row and a row with a NULL Valor both count as no price. In that case
            // period and fine are ignored, since they mean nothing without a valor; otherwise all
            // three values must still be those the operator saw.
            const bool same =
                stored.valor == before.valor &&
                (!stored.valor || (stored.dias == before.dias && stored.multa == before.multa));
            if (!same)
                throw Refused(QStringLiteral("O preço de %1 foi alterado em outro terminal. "
                                             "Confira o valor atual e tente de novo. Nada foi "
                                             "gravado")
                                  .arg(after.categoria));
            // Deleting first lets one path serve a new price, a changed one and a removal, which
            // simply skips the insert.
            run(QStringLiteral("DELETE FROM \"TblPreco\" WHERE \"Categoria\" = ?"), {after.categoria});
            if (after.valor)
                run(QStringLiteral("INSERT INTO \"TblPreco\" (\"Categoria\", \"Valor\", \"Dias\", \"Multa\") "
                                   "VALUES (?, ?, ?, ?)"),
                    {after.categoria, QVariant::fromValue(*after.valor), after.dias,
                     QVariant::fromValue(after.multa)});
        }
    });
}

// Opens no transaction of its own, so callers run it inside writing(). Films that already have a
// kept charge are passed over, which makes repeated calls harmless and protects old charges from
// new prices. The inner joins also leave out films whose code, category or price is missing; a
// later call can keep their charge once a price exists.
void Ledger::fixChargesNow(qint64 controle)
{
    run(QStringLiteral("INSERT INTO \"TblCobranca\" (\"Cont\", \"Controle\", \"Categoria\", \"Valor\", \"Multa\") "
                       "SELECT f.\"Cont\", f.\"Controle\", m.\"Categoria\", p.\"Valor\", p.\"Multa\" "
                       "FROM \"TblAlugFilme\" f JOIN \"TblFilme\" m ON m.\"Codigo\" = f.\"CodFil\" "
                       "JOIN \"TblPreco\" p ON p.\"Categoria\" = m.\"Categoria\" "
                       "WHERE f.\"Controle\" = ? AND p.\"Valor\" IS NOT NULL "
                       "AND NOT EXISTS (SELECT 1 FROM \"TblCobranca\" c WHERE c.\"Cont\" = f.\"Cont\")"),
        {controle});
}

void Ledger::fixCharges(qint64 controle)
{
    // Without any price the insert would find nothing to keep, so no write transaction is opened.
    if (!pricesSet())
        return;
    writing(controle, [&] { fixChargesNow(controle); });
}

// `where` is joined to the SQL as it stands, and may also carry ORDER BY and LIMIT; values belong
// in `params`, one for each question mark. The column order must match the order of Rental's
// fields, which are filled by position.
std::vector<Ledger::Rental> Ledger::rentals(const QString &where, const QVariantList &params)
{
    std::vector<Rental> list;
    for (const auto &r :
         select(QStringLiteral("SELECT \"Controle\", \"Socio\", \"Data\", \"DataPrev\", \"DataDevol\" FROM \"TblAlug\" ") +
                    where,
                params, {Type::Int, Type::Text, Type::Date, Type::Date, Type::Date}))
        list.push_back(
            {r[0].toLongLong(), r[1].toString(), r[2].toDate(), r[3].toDate(), r[4].toDate()});
    return list;
}

// Films and payments are summed by separate queries because joining them would repeat rows: a
// payment of 500 on a rental with two films would count as 1000. Both ends of the range are
// included. A rental with neither films nor payments gets no entry, so callers must handle a
// failed find().
std::unordered_map<qint64, Sums> Ledger::sumsBetween(qint64 first, qint64 last)
{
    std::unordered_map<qint64, Sums> sums;
    for (const auto &r : select(
             sumsSelect() + QStringLiteral(" WHERE f.\"Controle\" BETWEEN ? AND ? GROUP BY f.\"Controle\""),
             {first, last}, {Type::Int, Type::Int, Type::Int, Type::Int, Type::Int})) {
        Sums &s = sums[r[0].toLongLong()];
        s.charge = r[1].toLongLong();
        s.finePerDay = r[2].toLongLong();
        s.unpriced = int(r[3].toLongLong());
        s.charged = int(r[4].toLongLong());
    }
    for (const auto &r : select(QStringLiteral("SELECT \"Controle\", SUM(\"Valor\") FROM \"TblPagamento\" "
                                               "WHERE \"Controle\" BETWEEN ? AND ? GROUP BY \"Controle\""),
                                {first, last}, {Type::Int, Type::Int}))
        sums[r[0].toLongLong()].paid = r[1].toLongLong();
    return sums;
}

// A rental that does not exist gives an all-zero balance, just like one that owes nothing; use
// statement() and its `found` to tell them apart.
Balance Ledger::owedBy(qint64 controle, const QDate &today)
{
    const std::vector<Rental> found = rentals(QStringLiteral("WHERE \"Controle\" = ?"), {controle});
    if (found.empty())
        return {};
    const auto sums = sumsBetween(controle, controle);
    const auto it = sums.find(controle);
    return balance(it == sums.end() ? Sums{} : it->second, found[0].dataPrev, found[0].dataDevol,
                   today);
}

Cents Ledger::owedByMember(const QString &socio, const QDate &today)
{
    Cents owed = 0;
    for (const Rental &r : rentals(QStringLiteral("WHERE \"Socio\" = ? ORDER BY \"Controle\""), {socio})) {
        // Summed one rental at a time, since the codes between a member's first and last rental
        // can belong to other members.
        const auto sums = sumsBetween(r.controle, r.controle);
        const auto it = sums.find(r.controle);
        if (it == sums.end() || it->second.charged == 0)
            continue; // never charged, as in the debts list
        // An overpaid rental counts as zero and does not lower the others: balances of 500 and
        // -200 give 500, not 300.
        owed += std::max<Cents>(0, balance(it->second, r.dataPrev, r.dataDevol, today).owed);
    }
    return owed;
}

namespace {
// Reads columns by position, so the indexes here, the list in paymentColumns and the types in
// PAYMENT_TYPES must change together. NULL amounts stay empty instead of becoming 0, which keeps
// payments without cash details distinct.
Payment paymentOf(const std::vector<QVariant> &r)
{
    Payment p;
    p.codigo = r[0].toLongLong();
    p.controle = r[1].toLongLong();
    p.momento = r[2].toString();
    p.valor = r[3].toLongLong();
    p.forma = r[4].toString();
    p.refere = r[5].toString();
    p.recebido = optionalCents(r[6]);
    p.troco = optionalCents(r[7]);
    p.estorna = r[8].isNull() ? std::nullopt : std::optional<qint64>(r[8].toLongLong());
    p.motivo = r[9].toString();
    return p;
}
const char *const paymentColumns = "SELECT \"Codigo\", \"Controle\", \"Momento\", \"Valor\", \"Forma\", \"Refere\", "
                                   "\"Recebido\", \"Troco\", \"Estorna\", \"Motivo\" FROM \"TblPagamento\" ";
} // namespace

// One type for each of the ten columns in paymentColumns, in the same order.
#define PAYMENT_TYPES                                                                              \
    {                                                                                              \
        Type::Int, Type::Int, Type::Text, Type::Int, Type::Text, Type::Text, Type::Int, Type::Int, \
            Type::Int, Type::Text                                                                  \
    }

// Adds up Sums from the lines it reads instead of calling sumsBetween(), so the loop must follow
// the same rules as sumsSelect(), or this balance would differ from the one pay() checks. An
// unknown rental returns early with `found` false and only its code set.
Statement Ledger::statement(qint64 controle, const QDate &today)
{
    Statement st;
    st.controle = controle;
    const std::vector<Rental> found = rentals(QStringLiteral("WHERE \"Controle\" = ?"), {controle});
    if (found.empty())
        return st;
    st.found = true;
    st.socio = found[0].socio;
    st.data = found[0].data;
    st.dataPrev = found[0].dataPrev;
    st.dataDevol = found[0].dataDevol;
    Sums sums;
    for (const auto &r :
         select(QStringLiteral("SELECT f.\"Cont\", f.\"CodFil\", f.\"TituFil\", c.\"Cont\", "
                               "COALESCE(c.\"Categoria\", m.\"Categoria\"), "
                               "COALESCE(c.\"Valor\", p.\"Valor\"), "
                               "COALESCE(c.\"Multa\", p.\"Multa\")") +
                    QLatin1String(chargedFilms) +
                    QStringLiteral(" WHERE f.\"Controle\" = ? ORDER BY f.\"Cont\""),
                {controle},
                {Type::Int, Type::Int, Type::Text, Type::Int, Type::Text, Type::Int, Type::Int})) {
        Line line;
        line.cont = r[0].toLongLong();
        line.codFil = r[1].toLongLong();
        line.titulo = r[2].toString();
        // The fourth column comes from the charge table through a left join, so it is NULL exactly
        // when no charge is kept for this film.
        line.fixed = !r[3].isNull();
        line.categoria = r[4].toString();
        line.valor = optionalCents(r[5]);
        // A film without a price keeps a fine of 0 and is counted apart, matching the CASE
        // expressions in sumsSelect().
        if (line.valor) {
            line.multa = r[6].toLongLong();
            sums.charge += *line.valor;
            sums.finePerDay += line.multa;
        } else {
            ++sums.unpriced;
        }
        sums.charged += line.fixed ? 1 : 0;
        st.lines.push_back(line);
    }
    for (const auto &r : select(QLatin1String(paymentColumns) +
                                    QStringLiteral("WHERE \"Controle\" = ? ORDER BY \"Codigo\""),
                                {controle}, PAYMENT_TYPES)) {
        st.payments.push_back(paymentOf(r));
        sums.paid += st.payments.back().valor;
    }
    st.balance = balance(sums, st.dataPrev, st.dataDevol, today);
    return st;
}

// Checks that need only the request come first, outside the transaction. Those that depend on the
// rental run inside writing(), so two counters cannot both accept payment for the same debt.
Payment Ledger::pay(const NewPayment &payment)
{
    if (payment.valor <= 0)
        throw Refused(QStringLiteral("Digite o valor a receber"));
    checkAmount(payment.valor, QStringLiteral("O valor"));
    if (!methods().contains(payment.forma))
        throw Refused(QStringLiteral("Escolha a forma de pagamento"));
    const bool inCash = payment.forma == QLatin1String(cash);
    if (inCash) {
        if (!payment.recebido)
            throw Refused(QStringLiteral("Digite o valor recebido em dinheiro"));
        checkAmount(*payment.recebido, QStringLiteral("O valor recebido"));
        // Handing over more than the payment is normal and produces change; handing over less is
        // refused even if a smaller payment would have been valid.
        if (*payment.recebido < payment.valor)
            throw Refused(
                QStringLiteral("O valor recebido (%1) é menor que o valor a pagar (%2)")
                    .arg(formatCurrency(*payment.recebido), formatCurrency(payment.valor)));
    }
    Payment stored;
    writing(payment.controle, [&] {
        const std::vector<Rental> found =
            rentals(QStringLiteral("WHERE \"Controle\" = ?"), {payment.controle});
        if (found.empty())
            throw Refused(notExisting(payment.controle));
        // Charges are kept before the debt is measured, so the customer pays against amounts that
        // later price changes cannot move. A refusal further down leaves through writing(), which
        // must then drop these new charges too.
        fixChargesNow(payment.controle);
        const auto sums = sumsBetween(payment.controle, payment.controle);
        const auto it = sums.find(payment.controle);
        const Balance b = balance(it == sums.end() ? Sums{} : it->second, found[0].dataPrev,
                                  found[0].dataDevol, today());
        // Tested before the comparison with owed so that a settled or overpaid rental gets its own
        // message.
        if (b.owed <= 0)
            throw Refused(QStringLiteral("O aluguel %1 já está pago. Nada foi cobrado")
                              .arg(payment.controle));
        if (payment.valor > b.owed)
            throw Refused(QStringLiteral("O valor %1 é maior que o devido (%2). Nada foi gravado")
                              .arg(formatCurrency(payment.valor), formatCurrency(b.owed)));
        // A payment carries one label, chosen from what was paid before it, and is never split.
        // With a charge of 1000 and 800 already paid, a payment of 500 is marked as rental
        // although 300 of it goes to the fine.
        stored.controle = payment.controle;
        stored.momento = momentText(now());
        stored.valor = payment.valor;
        stored.forma = payment.forma;
        // What the rental itself costs is settled first; the rest is the fine.
        stored.refere = QLatin1String(b.paid >= b.charge ? forFine : forRental);
        if (inCash) {
            stored.recebido = payment.recebido;
            // Handing over 5000 for 4200 gives 800 in change. Other methods store NULL in both
            // columns, even if the request carried a received amount.
            stored.troco = *payment.recebido - payment.valor;
        }
        const Rows key = select(
            QStringLiteral("INSERT INTO \"TblPagamento\" (\"Controle\", \"Momento\", \"Valor\", \"Forma\", \"Refere\", "
                           "\"Recebido\", \"Troco\") VALUES (?, ?, ?, ?, ?, ?, ?) RETURNING \"Codigo\""),
            {stored.controle, stored.momento, QVariant::fromValue(stored.valor), stored.forma,
             stored.refere, orNull(stored.recebido), orNull(stored.troco)},
            {Type::Int});
        stored.codigo = key.at(0).at(0).toLongLong();
    });
    return stored;
}

// Codes that match nothing give a default Payment, and reverse() relies on its codigo of 0 to
// detect that.
Payment Ledger::payment(qint64 codigo)
{
    const Rows r = select(QLatin1String(paymentColumns) + QStringLiteral("WHERE \"Codigo\" = ?"),
                          {codigo}, PAYMENT_TYPES);
    return r.empty() ? Payment{} : paymentOf(r[0]);
}

Payment Ledger::reverse(qint64 codigo, const QString &motivo)
{
    const QString reason = motivo.trimmed();
    if (reason.isEmpty())
        throw Refused(QStringLiteral("Digite o motivo do estorno"));
    if (reason.size() > 60)
        throw Refused(QStringLiteral("O motivo pode ter no máximo 60 caracteres"));
    // Read before the transaction because writing() needs the rental's code. This is sound as long
    // as stored payments are never changed; whether a reversal already exists can change, so that
    // is checked inside.
    const Payment original = payment(codigo);
    if (original.codigo == 0)
        throw Refused(QStringLiteral("O pagamento %1 não existe").arg(codigo));
    Payment stored;
    writing(original.controle, [&] {
        if (original.estorna)
            throw Refused(QStringLiteral("O pagamento %1 já é um estorno e não pode ser estornado")
                              .arg(codigo));
        // Looks for a row naming this payment in Estorna. Inside the transaction, a second counter
        // reversing the same payment finds the first reversal and is refused.
        if (!select(QStringLiteral("SELECT \"Codigo\" FROM \"TblPagamento\" WHERE \"Estorna\" = ?"), {codigo},
                    {Type::Int})
                 .empty())
            throw Refused(
                QStringLiteral("O pagamento %1 já foi estornado. Nada foi gravado").arg(codigo));
        // The copy keeps rental, method and purpose, so the reversal offsets the original under
        // the same headings. Amount, moment, reason and code are replaced, and the cash details
        // are cleared.
        stored = original;
        stored.momento = momentText(now());
        // A payment of 1000 and its reversal of -1000 sum to 0, so the rental owes that amount
        // again with no change to balance().
        stored.valor = -original.valor;
        stored.recebido.reset();
        stored.troco.reset();
        stored.estorna = codigo;
        stored.motivo = reason;
        const Rows key = select(
            QStringLiteral("INSERT INTO \"TblPagamento\" (\"Controle\", \"Momento\", \"Valor\", \"Forma\", \"Refere\", "
                           "\"Estorna\", \"Motivo\") VALUES (?, ?, ?, ?, ?, ?, ?) RETURNING \"Codigo\""),
            {stored.controle, stored.momento, QVariant::fromValue(stored.valor), stored.forma,
             stored.refere, codigo, stored.motivo},
            {Type::Int});
        stored.codigo = key.at(0).at(0).toLongLong();
    });
    return stored;
}

// Pages by code rather than by offset: pass the last returned controle as `after` to continue.
// Each rental's balance is computed here, so many rows may be read to find few debts. A limit of
// zero or less returns an empty list.
std::vector<Debt> Ledger::debts(std::optional<qint64> after, int limit, const QDate &today)
{
    std::vector<Debt> list;
    // The lowest code either engine stores (its integer columns are 32 bits on the server).
    qint64 from = after.value_or(std::numeric_limits<qint32>::min());
    // Read in growing blocks: the first screenful costs only a few rows.
    int block = std::clamp(limit * 4, 64, 4096);
    // The block starts at four times the limit, held between 64 and 4096: a limit of 10 starts at
    // 64, and 50 starts at 200. It doubles each round up to 16384, so long stretches of settled
    // rentals take fewer queries.
    while (int(list.size()) < limit) {
        const std::vector<Rental> found =
            rentals(QStringLiteral("WHERE \"Controle\" > ? ORDER BY \"Controle\" LIMIT ?"), {from, block});
        if (found.empty())
            break;
        // The block is ordered by code and holds consecutive rentals, so its first and last codes
        // bound one range for the whole block.
        const auto sums = sumsBetween(found.front().controle, found.back().controle);
        for (const Rental &r : found) {
            // Advances for skipped rentals too; otherwise a block without debts would be read
            // again forever.
            from = r.controle;
            const auto it = sums.find(r.controle);
            if (it == sums.end() || it->second.charged == 0)
                continue; // never charged: a rental of before the prices
            const Balance b = balance(it->second, r.dataPrev, r.dataDevol, today);
            if (b.owed <= 0)
                continue;
            list.push_back({r.controle, r.socio, r.dataPrev, b});
            if (int(list.size()) == limit)
                break;
        }
        // Fewer rows than asked for means the last rental was reached, which saves one empty
        // query.
        if (int(found.size()) < block)
            break;
        block = std::min(block * 2, 16384);
    }
    return list;
}

// Takes the half-open range from this date to the next, compared as text. For 2024-05-10,
// "2024-05-10 00:00:00" is included because a longer text sorts after its own prefix, and
// "2024-05-11 00:00:00" falls outside. Reversals are listed on the day they were made, not on that
// of the original payment.
std::vector<Payment> Ledger::paymentsOn(const QDate &day)
{
    std::vector<Payment> list;
    const QString from = day.toString(Qt::ISODate);
    const QString to = day.addDays(1).toString(Qt::ISODate);
    for (const auto &r :
         select(QLatin1String(paymentColumns) + QStringLiteral("WHERE \"Momento\" >= ? AND \"Momento\" < ? "
                                                               "ORDER BY \"Codigo\""),
                {from, to}, PAYMENT_TYPES))
        list.push_back(paymentOf(r));
    return list;
}

#undef PAYMENT_TYPES

// ---- the engines -----------------------------------------------------------

std::vector<const TableDef *> Ledger::tables()
{
    // These cover the tables the statements above read. A new query on another table needs it
    // added here, or version() would not follow its changes.
    return {&schema::alug(),  &schema::alugFilme(), &schema::filme(),
            &schema::preco(), &schema::cobranca(),  &schema::pagamento()};
}

} // namespace store::money
