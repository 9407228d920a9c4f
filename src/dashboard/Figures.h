#pragma once

#include <QDate>
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

// The shop at a glance: every figure of the panel, each from aggregate
// statements over the tables, on the files or on the server alike.
namespace dashboard {

// The span the film, member and category figures count over.
enum class Period
{
    ThisMonth,   // "Este mês": from the first of the month
    LastQuarter, // "Últimos 3 meses": this month and the two before it
    ThisYear,    // "Este ano": from the first of January
    All          // "Tudo"
};
QString periodName(Period period);
// First day counted, or a null date for every rental.
QDate periodStart(Period period, const QDate &today);

// One figure: a row per label with one number per series (drawn as bars),
// and texts of its own after them (a table only, when there is no series).
struct Figure
{
    QString name;        // the chart's title and accessible name
    QString labelHeader; // first column's caption
    QStringList series;  // number columns' captions (bar sets)
    QStringList extraHeaders;
    QStringList labels;
    std::vector<std::vector<qint64>> values; // [row][series]
    std::vector<QStringList> extras;          // [row][extra column]
    bool stacked = false;                     // the series add up to one whole per row
    bool money = false;                       // values are centavos, written "R$ 1.234,56"

    int rows() const { return int(labels.size()); }
    // Every caption, then a row of texts each: numbers in Brazilian format.
    QStringList headers() const;
    QStringList rowTexts(int row) const;
    QByteArray csv() const;
};

struct Location
{
    QString directory; // the table files' folder (with trailing separator)
    QString server;    // a libpq connection string; when set, the files are not used
};

class Source;

// The panel's figures, in its order.
enum class Which
{
    PerDay,
    PerMonth,
    Revenue,
    Debts,
    TopFilms,
    NeverRented,
    TopMembers,
    IdleMembers,
    PerCategory,
    PerGenre
};
constexpr int figureCount = 10;

class Figures
{
public:
    // Opens a connection of its own (read only). DataError when the store cannot be read.
    explicit Figures(const Location &where);
    ~Figures();
    Figures(const Figures &) = delete;
    Figures &operator=(const Figures &) = delete;

    // A figure's title (its tab and chart), known before it is read.
    static QString name(Which which, Period period);
    Figure figure(Which which, Period period, const QDate &today);
    // From any thread: the statement running now stops, and so does every
    // later one (DataError "Cancelado").
    void cancel();

    // Rentals per day of the 30 days ending today, and per month of the
    // 12 months ending in today's: on time, late, still open.
    Figure rentalsPerDay(const QDate &today);
    Figure rentalsPerMonth(const QDate &today);
    // Payments per month of the 12 ending in today's, by payment method
    // (reversals taken off in their own month).
    Figure revenuePerMonth(const QDate &today);
    // What was owed at the end of each of those months (today for this one),
    // by the ledger's rule: rentals charged once that owed something then.
    Figure debtsPerMonth(const QDate &today);
    Figure topFilms(Period period, const QDate &today);
    Figure filmsNeverRented(Period period, const QDate &today);
    Figure topMembers(Period period, const QDate &today);
    // Members with no rental in the six months up to today, with their last one.
    Figure idleMembers(const QDate &today);
    Figure perCategory(Period period, const QDate &today);
    Figure perGenre(Period period, const QDate &today);

    // Every figure, in the panel's order.
    std::vector<Figure> all(Period period, const QDate &today);

private:
    Figure rentalsBy(bool perMonth, const QDate &first, const QDate &today);
    Figure perFilmColumn(const char *column, Which which, const QString &header,
                         Period period, const QDate &today);
    std::unique_ptr<Source> m_source;
};

// "1.234" as Brazilians write it.
QString number(qint64 value);
// "jan/2026"
QString monthLabel(const QDate &month);

} // namespace dashboard
