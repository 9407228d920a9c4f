#pragma once

#include "DatasetError.h"
#include "Money.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

namespace store {

struct TableDef;

namespace money {

// Payment methods and what a payment is for, exactly as stored.
const QStringList &methods(); // "Dinheiro", "Pix", "Cartão de débito", "Cartão de crédito"
inline const char *const cash = "Dinheiro";
inline const char *const forRental = "Aluguel";
inline const char *const forFine = "Multa";
// The categories the film register offers, always listed in the prices.
const QStringList &standardCategories(); // "PROMOÇÃO", "COMUM", "LANÇAMENTO"

// One row of TblPreco; a category without a price has no valor.
struct Price
{
    QString categoria;
    std::optional<Cents> valor; // one rental
    int dias = 1;               // its period in days
    Cents multa = 0;            // late fee per day
    bool operator==(const Price &) const = default;
};

// One film of a rental as charged: the stored charge once it was fixed,
// otherwise what the prices of now would charge.
struct Line
{
    qint64 cont = 0;   // the rental-film row
    qint64 codFil = 0; // 0 when blank
    QString titulo;
    QString categoria;          // empty when the code names no film
    std::optional<Cents> valor; // empty: "sem preço", never counted as zero
    Cents multa = 0;
    bool fixed = false; // kept in TblCobranca
};

// One row of TblPagamento, never changed once stored.
struct Payment
{
    qint64 codigo = 0;
    qint64 controle = 0;
    QString momento; // "AAAA-MM-DD HH:MM:SS", local time
    Cents valor = 0; // negative for a reversal
    QString forma;
    QString refere;
    std::optional<Cents> recebido; // cash only
    std::optional<Cents> troco;    // cash only
    std::optional<qint64> estorna; // the Codigo a reversal undoes
    QString motivo;
};

// The sums behind what a rental owes; see balance().
struct Sums
{
    Cents charge = 0;     // its films' Valor
    Cents finePerDay = 0; // its films' Multa
    Cents paid = 0;       // its payments, reversals included
    int unpriced = 0;     // films without a price
    int charged = 0;      // films whose charge is kept
};

// Late days: the return date (today while open) minus DataPrev, never below
// zero; none without a DataPrev.
int lateDays(const QDate &dataPrev, const QDate &dataDevol, const QDate &today);

struct Balance
{
    Cents charge = 0;
    int lateDays = 0;
    Cents finePerDay = 0;
    Cents fine = 0; // lateDays × finePerDay
    Cents paid = 0;
    Cents owed = 0; // charge + fine − paid
    int unpriced = 0;
};
// The one rule for what a rental owes, used by every window, list and tool.
Balance balance(const Sums &sums, const QDate &dataPrev, const QDate &dataDevol,
                const QDate &today);
// The select behind Sums, one row per rental with films, to be followed by a
// WHERE on f.Controle and "GROUP BY f.Controle": Controle, then cobrado
// (charge), multadia (fine per day), semprecos (unpriced) and cobrados
// (charged), on both engines. Payments are summed apart.
const QString &sumsSelect();

// Everything the payment window shows for one rental.
struct Statement
{
    qint64 controle = 0;
    bool found = false; // the rental exists
    QString socio;
    QDate data, dataPrev, dataDevol;
    std::vector<Line> lines;
    std::vector<Payment> payments;
    Balance balance;
};

// A rental that owes, as "Débitos em aberto" lists it.
struct Debt
{
    qint64 controle = 0;
    QString socio;
    QDate dataPrev;
    Balance balance;
};

// A payment to store. For cash, recebido is what was handed over.
struct NewPayment
{
    qint64 controle = 0;
    Cents valor = 0;
    QString forma;
    std::optional<Cents> recebido;
};

// A payment or price refused because of what is stored now (already paid,
// more than owed, changed by another counter): nothing was written.
class Refused : public DataError
{
public:
    using DataError::DataError;
};

// Money at the counter: prices, charges and payments of one shop, on its
// SQLite files or its server. Every computation of what is owed goes through
// balance(); every write is one transaction that checks what it relies on.
// Failures throw DataError with a Portuguese message; nothing is stored
// half-way.
class Ledger
{
public:
    // Each engine makes its own (Engine::openLedger).
    virtual ~Ledger() = default;

    // False when the shop has no money tables yet (then no price is set).
    virtual bool available() = 0;
    // Some category has a price: only then do the money steps appear.
    bool pricesSet();

    // Every category: the standard three, then any other found in the films
    // or in the prices, in that order; without a price where none is set.
    std::vector<Price> prices();
    // Stores `after` in place of `before` (as read by prices()); a valor-less
    // `after` removes the price. Refused when another counter changed it since.
    void setPrice(const Price &before, const Price &after);
    // Several at once, in one transaction: all stored, or none.
    void setPrices(const std::vector<std::pair<Price, Price>> &changes);

    // Keeps the charge of every film of the rental that has a price and none
    // kept yet, at the prices of now. Called once the film rows are stored.
    void fixCharges(qint64 controle);
    // Reading only: the rental's lines, payments and balance as of today.
    Statement statement(qint64 controle, const QDate &today);
    // What the rental owes today (fixed or not), without the lines.
    Balance owedBy(qint64 controle, const QDate &today);
    // What a member (named as rentals name them) owes over every rental charged once.
    Cents owedByMember(const QString &socio, const QDate &today);

    // Stores one payment after checking, in the same transaction, what is
    // owed at that moment: refused when nothing is owed ("já está pago"),
    // when valor exceeds it, and for cash when recebido is less than valor.
    // Returns the stored row (troco filled for cash).
    Payment pay(const NewPayment &payment);
    // Stores the reversal of payment codigo (a row of the opposite amount
    // naming it). Refused for a reversal, for a payment already reversed and
    // without a reason. The manager's code is the caller's to ask.
    Payment reverse(qint64 codigo, const QString &motivo);

    // Rentals that owe, in Controle order, after `after` (from the first when
    // none), at most `limit`. Only rentals charged once count.
    std::vector<Debt> debts(std::optional<qint64> after, int limit, const QDate &today);
    // The payments whose Momento falls on day, in Codigo order.
    std::vector<Payment> paymentsOn(const QDate &day);
    Payment payment(qint64 codigo); // codigo 0 in the result when none

    // Changes when any money table, rental or film changed (this counter or
    // another): windows reload when it moves.
    virtual quint64 version() = 0;

    // The tables whose changes version() follows.
    static std::vector<const TableDef *> tables();

protected:
    using Rows = std::vector<std::vector<QVariant>>;
    enum class Type
    {
        Int,
        Text,
        Date
    };
    // SQL with quoted program names and ? marks, the same text on both engines.
    virtual Rows select(const QString &sql, const QVariantList &params,
                        const std::vector<Type> &types) = 0;
    virtual void run(const QString &sql, const QVariantList &params) = 0;
    // Runs body in one write transaction, during which no other counter can
    // pay or reverse on the same rental.
    virtual void writing(qint64 controle, const std::function<void()> &body) = 0;

private:
    struct Rental
    {
        qint64 controle = 0;
        QString socio;
        QDate data, dataPrev, dataDevol;
    };
    std::vector<Rental> rentals(const QString &where, const QVariantList &params);
    // The sums of every rental in [first, last] that has films or payments.
    std::unordered_map<qint64, Sums> sumsBetween(qint64 first, qint64 last);
    void fixChargesNow(qint64 controle);
};

} // namespace money
} // namespace store
