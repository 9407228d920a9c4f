/*
 * Turns the shop's store into the panel's figures: each one is read by SQL through Source and
 * shaped into a Figure whose labels, values and extras stay parallel, one entry per row.
 * Figures::figure picks the reader for a Which, Figures::name gives the matching title, and
 * Figures::all runs them in enum order. Dates go to SQL as ISO text, and months are matched by
 * their "YYYY-MM" prefix. All readers share the one Source, and a cancel from another thread is
 * final for it: later reads end in DataError.
 */
#include "Figures.h"

#include "printing/CsvExport.h"
#include "store/DatasetError.h"
#include "store/EngineFactory.h"
#include "store/Ledger.h"
#include "store/ReadLink.h"
#include "store/Schema.h"

#include <QLocale>
#include <algorithm>
#include <array>
#include <atomic>
#include <map>

namespace dashboard {

// The store read through a connection of its own, and the request to stop
// (from any thread) that every statement of the panel heeds.
class Source
{
public:
    explicit Source(const Location &where)
        : m_link(store::openEngine(where.directory, where.server)->openReadLink())
    {
        // Copies per film and money came later: a store without copies has
        // one of each film, one without money shows none.
        m_hasCopies = m_link->has(store::schema::copias());
        // All the money tables must be there: one missing table turns the flag off, and the &&
        // then skips the remaining lookups.
        m_hasMoney = true;
        for (const store::TableDef *def : store::schema::money())
            m_hasMoney = m_hasMoney && m_link->has(*def);
    }

    // Runs one statement and hands its rows to the callback. Callers gather into local variables,
    // so a throw halfway drops the partial sums instead of returning a Figure with only some of
    // its rows.
    void each(const QString &sql, const QVariantList &params, const store::ReadLink::Row &row)
    {
        // A request made between two statements has nothing to interrupt, so the flag is looked at
        // before the next one starts.
        checkCancelled();
        int count = 0;
        try {
            m_link->each(sql, params, [&](const QStringList &texts) {
                // The mask gives zero on each 4096th row, so a long result heeds the request
                // midway without reading the flag for every row.
                if ((++count & 4095) == 0)
                    checkCancelled();
                row(texts);
            });
        } catch (const store::DataError &) {
            // An interrupted statement fails with the engine's own error. If the flag is set, this
            // throws "Cancelado" in its place; otherwise the rethrow below passes the real error
            // on unchanged.
            checkCancelled(); // stopped on request: said as such
            throw;
        }
        // The request may arrive after the last row was handed over; without this check the
        // cancelled read would return as if nothing had happened.
        checkCancelled();
    }
    // Keeps the whole result in memory, for callers that need the rows twice or sorted.
    // idleMembers and the money figures use each directly and build their rows as they read.
    std::vector<QStringList> select(const QString &sql, const QVariantList &params)
    {
        std::vector<QStringList> rows;
        each(sql, params, [&](const QStringList &r) { rows.push_back(r); });
        return rows;
    }
    QString monthOf(const QString &column) const { return m_link->monthOf(column); }
    bool hasCopies() const { return m_hasCopies; }
    // The money tables (prices, charges, payments) are there.
    bool hasMoney() const { return m_hasMoney; }
    // Runs on a thread other than the reading one, so the Source must outlive the call.
    void cancel()
    {
        // The flag is set before the interrupt, so that when the running statement fails, each
        // already sees the request and reports it as a cancellation. In the other order the
        // engine's error could get through. Nothing clears the flag again.
        m_cancelled = true;
        m_link->interrupt();
    }

private:
    void checkCancelled() const
    {
        // Relaxed order is enough because the flag guards no other data; only its own value
        // matters.
        if (m_cancelled.load(std::memory_order_relaxed))
            throw store::DataError(QStringLiteral("Cancelado"));
    }

    std::unique_ptr<store::ReadLink> m_link;
    std::atomic<bool> m_cancelled{false};
    bool m_hasCopies = false;
    bool m_hasMoney = false;
};

namespace {

QString iso(const QDate &date)
{
    return date.toString(Qt::ISODate);
}

const QLocale &brazil()
{
    static const QLocale locale(QLocale::Portuguese, QLocale::Brazil);
    return locale;
}

// The three states of a rental, counted on its rental date. Late: returned
// after the date foreseen, or still out past it (the ? is today).
const char *const stateSums =
    "sum(case when \"DataDevol\" is not null and (\"DataPrev\" is null or \"DataDevol\" <= "
    "\"DataPrev\") "
    "then 1 else 0 end), "
    "sum(case when (\"DataDevol\" is not null and \"DataDevol\" > \"DataPrev\") "
    "or (\"DataDevol\" is null and \"DataPrev\" < ?) then 1 else 0 end), "
    "sum(case when \"DataDevol\" is null and (\"DataPrev\" is null or \"DataPrev\" >= ?) "
    "then 1 else 0 end)";

// Rental-film rows of the period that name a film on file.
QString filmRows(const QDate &start)
{
    // The result has one row per film in a rental, so a rental of three films counts three times.
    // The "?" is added only for a valid start, the same test startParam makes; the two must agree
    // or the parameters no longer match the placeholders.
    return QStringLiteral(
               "from \"TblAlugFilme\" join \"TblAlug\" on \"TblAlug\".\"Controle\" = "
               "\"TblAlugFilme\".\"Controle\" "
               "join \"TblFilme\" on \"TblFilme\".\"Codigo\" = \"TblAlugFilme\".\"CodFil\"") +
           (start.isValid() ? QStringLiteral(" where \"TblAlug\".\"Data\" >= ?") : QString());
}

QVariantList startParam(const QDate &start)
{
    // A null start, as periodStart gives for Period::All, yields no parameter at all, and the
    // statement then has no date condition.
    return start.isValid() ? QVariantList{iso(start)} : QVariantList{};
}

} // namespace

QString periodName(Period period)
{
    switch (period) {
    case Period::ThisMonth:
        return QStringLiteral("Este mês");
    case Period::LastQuarter:
        return QStringLiteral("Últimos 3 meses");
    case Period::ThisYear:
        return QStringLiteral("Este ano");
    case Period::All:
        break;
    }
    return QStringLiteral("Tudo");
}

QDate periodStart(Period period, const QDate &today)
{
    // Counting from the first of the month keeps whole months: for 15 January 2026, LastQuarter
    // starts on 1 November 2025, which gives November, December and January.
    const QDate month(today.year(), today.month(), 1);
    switch (period) {
    case Period::ThisMonth:
        return month;
    case Period::LastQuarter:
        return month.addMonths(-2);
    case Period::ThisYear:
        return QDate(today.year(), 1, 1);
    case Period::All:
        break;
    }
    return {};
}

QString number(qint64 value)
{
    return brazil().toString(value);
}

QString monthLabel(const QDate &month)
{
    // Brazilian short month names may carry a dot ("jan."), which is taken off. The year goes
    // through QString::number because the locale would group its digits as "2.026".
    QString name = brazil().monthName(month.month(), QLocale::ShortFormat);
    name.remove(QLatin1Char('.'));
    return name + QLatin1Char('/') + QString::number(month.year());
}

QStringList Figure::headers() const
{
    return QStringList{labelHeader} + series + extraHeaders;
}

// The row must be below rows(). A list figure has an empty values entry here, so its label is
// followed directly by its extras, in line with headers(), where series is empty too.
QStringList Figure::rowTexts(int row) const
{
    QStringList texts{labels[row]};
    for (qint64 v : values[size_t(row)])
        texts << (money ? store::money::formatCurrency(v) : number(v));
    return texts + extras[size_t(row)];
}

QByteArray Figure::csv() const
{
    QByteArray out(printing::csvByteOrderMark);
    out += printing::csvLine(headers());
    for (int r = 0; r < rows(); ++r)
        out += printing::csvLine(rowTexts(r));
    return out;
}

Figures::Figures(const Location &where) : m_source(std::make_unique<Source>(where))
{
}

// Defined here, where Source is complete: the header only declares it, and unique_ptr needs the
// full type to delete it.
Figures::~Figures() = default;

// Shared by the daily and monthly figures. The counts are grouped in SQL, then laid over a full
// calendar from first to today. For months, first must be the first of a month, so that adding
// months never skips the current one.
Figure Figures::rentalsBy(bool perMonth, const QDate &first, const QDate &today)
{
    const QString key =
        perMonth ? m_source->monthOf(QStringLiteral("\"Data\"")) : QStringLiteral("\"Data\"");
    // Parameters follow the order of the placeholders: stateSums comes first in the text and holds
    // two, both today, then come the two ends of the date range.
    const auto found = m_source->select(
        QStringLiteral(
            "select %1, %2 from \"TblAlug\" where \"Data\" >= ? and \"Data\" <= ? group by %1")
            .arg(key, QLatin1String(stateSums)),
        {iso(today), iso(today), iso(first), iso(today)});
    // Keys are cut to the length the loop below uses for its lookup: "2026-07" per month,
    // "2026-07-15" per day.
    std::map<QString, std::vector<qint64>> byKey;
    for (const QStringList &row : found)
        byKey[row[0].left(perMonth ? 7 : 10)] = {row[1].toLongLong(), row[2].toLongLong(),
                                                 row[3].toLongLong()};
    Figure f;
    f.name = name(perMonth ? Which::PerMonth : Which::PerDay, Period::All);
    f.labelHeader = perMonth ? QStringLiteral("Mês") : QStringLiteral("Dia");
    f.series = {QStringLiteral("Devolvidos no prazo"), QStringLiteral("Atrasados"),
                QStringLiteral("Em aberto")};
    f.stacked = true;
    // Every day or month shows, those without a rental as zeros.
    for (QDate d = first; d <= today; d = perMonth ? d.addMonths(1) : d.addDays(1)) {
        const QString k = iso(d).left(perMonth ? 7 : 10);
        f.labels << (perMonth ? monthLabel(d) : d.toString(QStringLiteral("dd/MM")));
        const auto it = byKey.find(k);
        f.values.push_back(it == byKey.end() ? std::vector<qint64>{0, 0, 0} : it->second);
        // Even without extra columns an entry is added, because rowTexts reads extras for every
        // row.
        f.extras.emplace_back();
    }
    return f;
}

Figure Figures::rentalsPerDay(const QDate &today)
{
    // Both ends count, so going back 29 days gives 30 days.
    return rentalsBy(false, today.addDays(-29), today);
}

Figure Figures::rentalsPerMonth(const QDate &today)
{
    return rentalsBy(true, QDate(today.year(), today.month(), 1).addMonths(-11), today);
}

// Reads the ten films first and their copies in a second statement, which therefore asks for at
// most ten codes. Equal counts are ordered by code, so the list does not change from one reading
// to the next.
Figure Figures::topFilms(Period period, const QDate &today)
{
    const QDate start = periodStart(period, today);
    const auto found = m_source->select(
        QStringLiteral("select \"TblFilme\".\"Codigo\", \"TblFilme\".\"Titulo\", count(*) ") +
            filmRows(start) +
            QStringLiteral(" group by \"TblFilme\".\"Codigo\", \"TblFilme\".\"Titulo\" "
                           "order by count(*) desc, \"TblFilme\".\"Codigo\" limit 10"),
        startParam(start));
    Figure f;
    f.name = name(Which::TopFilms, period);
    f.labelHeader = QStringLiteral("Filme");
    f.series = {QStringLiteral("Aluguéis")};
    f.extraHeaders = {QStringLiteral("Código"), QStringLiteral("Cópias"),
                      QStringLiteral("Saídas por cópia")};
    std::map<QString, qint64> copies;
    // With no films found the list of marks would be empty, and "in ()" is not valid SQL on every
    // engine.
    if (!found.empty() && m_source->hasCopies()) {
        QStringList marks;
        QVariantList codes;
        for (const QStringList &row : found) {
            marks << QStringLiteral("?");
            codes << row[0].toLongLong();
        }
        for (const QStringList &row : m_source->select(
                 QStringLiteral(
                     "select \"CodFil\", \"Copias\" from \"TblCopias\" where \"CodFil\" in (%1)")
                     .arg(marks.join(QLatin1Char(','))),
                 codes))
            if (!row[1].isEmpty())
                copies[row[0]] = row[1].toLongLong();
    }
    for (const QStringList &row : found) {
        const qint64 rentals = row[2].toLongLong();
        const auto it = copies.find(row[0]);
        // A film without a row in TblCopias, or with an empty number there, counts as one copy. A
        // stored zero stays zero and shows a dash, which also avoids dividing by it.
        const qint64 owned = it == copies.end() ? 1 : it->second;
        // In tenths, rounded half up: "1,5" times each copy went out.
        const qint64 tenths = owned > 0 ? (rentals * 10 + owned / 2) / owned : 0;
        // Five rentals over three copies: (50 + 1) / 3 gives 17 tenths, written "1,7". Integer
        // arithmetic keeps the rounding exact.
        const QString perCopy =
            owned > 0 ? number(tenths / 10) + QLatin1Char(',') + QString::number(tenths % 10)
                      : QStringLiteral("—");
        f.labels << row[1];
        f.values.push_back({rentals});
        f.extras.push_back({row[0], number(owned), perCopy});
    }
    return f;
}

// The date condition sits inside the "not exists", so a film rented only before the period is
// listed as well. Only with Period::All does the list mean films that never went out.
Figure Figures::filmsNeverRented(Period period, const QDate &today)
{
    const QDate start = periodStart(period, today);
    const auto found = m_source->select(
        QStringLiteral(
            "select \"Codigo\", \"Titulo\" from \"TblFilme\" where not exists (select 1 from "
            "\"TblAlugFilme\" join \"TblAlug\" on \"TblAlug\".\"Controle\" = "
            "\"TblAlugFilme\".\"Controle\" "
            "where \"TblAlugFilme\".\"CodFil\" = \"TblFilme\".\"Codigo\"") +
            (start.isValid() ? QStringLiteral(" and \"TblAlug\".\"Data\" >= ?") : QString()) +
            QStringLiteral(") order by \"Titulo\", \"Codigo\""),
        startParam(start));
    Figure f;
    f.name = name(Which::NeverRented, period);
    f.labelHeader = QStringLiteral("Filme");
    f.extraHeaders = {QStringLiteral("Código")};
    for (const QStringList &row : found) {
        f.labels << row[1];
        // An empty row of values keeps values as long as labels though there is no series.
        f.values.emplace_back();
        f.extras.push_back({row[0]});
    }
    return f;
}

Figure Figures::topMembers(Period period, const QDate &today)
{
    const QDate start = periodStart(period, today);
    // Rentals are grouped by the text in "Socio", which idleMembers compares with the member's
    // "Nome"; it serves directly as the label.
    const auto found = m_source->select(
        QStringLiteral("select \"Socio\", count(*) from \"TblAlug\" where \"Socio\" is not null") +
            (start.isValid() ? QStringLiteral(" and \"Data\" >= ?") : QString()) +
            QStringLiteral(" group by \"Socio\" order by count(*) desc, \"Socio\" limit 10"),
        startParam(start));
    Figure f;
    f.name = name(Which::TopMembers, period);
    f.labelHeader = QStringLiteral("Sócio");
    f.series = {QStringLiteral("Aluguéis")};
    for (const QStringList &row : found) {
        f.labels << row[0];
        f.values.push_back({row[1].toLongLong()});
        f.extras.emplace_back();
    }
    return f;
}

Figure Figures::idleMembers(const QDate &today)
{
    Figure f;
    f.name = name(Which::IdleMembers, Period::All);
    f.labelHeader = QStringLiteral("Sócio");
    f.extraHeaders = {QStringLiteral("Último aluguel")};
    // Nearly every member of an old shop: each row made once, its date cut
    // from the ISO text rather than parsed.
    m_source->each(
        QStringLiteral(
            "select \"Nome\", (select max(\"Data\") from \"TblAlug\" where \"Socio\" = "
            "\"TblSocio\".\"Nome\") "
            "from \"TblSocio\" where not exists (select 1 from \"TblAlug\" where "
            "\"Socio\" = \"TblSocio\".\"Nome\" and \"Data\" > ?) order by \"Nome\", \"Codigo\""),
        {iso(today.addMonths(-6))}, [&](const QStringList &row) {
            f.labels << row[0];
            f.values.emplace_back();
            const QString &last = row[1];
            // From "2026-01-15" the pieces make "15/01/2026". A member without rentals has no
            // maximum date, so the text fails this test and reads "nunca".
            const bool dated = last.size() >= 10 && last[4] == QLatin1Char('-');
            f.extras.push_back({dated ? last.mid(8, 2) + QLatin1Char('/') + last.mid(5, 2) +
                                            QLatin1Char('/') + last.left(4)
                                      : QStringLiteral("nunca")});
        });
    return f;
}

Figure Figures::perFilmColumn(const char *column, Which which, const QString &header, Period period,
                              const QDate &today)
{
    const QDate start = periodStart(period, today);
    // A column name cannot be bound as a parameter, so it is put into the statement itself.
    // Callers must pass fixed names from the code, never typed text.
    const QString c = QStringLiteral("\"TblFilme\".\"%1\"").arg(QLatin1String(column));
    const auto found = m_source->select(QStringLiteral("select %1, count(*) ").arg(c) +
                                            filmRows(start) + QStringLiteral(" group by %1").arg(c),
                                        startParam(start));
    Figure f;
    f.name = name(which, period);
    f.labelHeader = header;
    f.series = {QStringLiteral("Aluguéis")};
    // Ordered here: the engines sort blanks and accents each their own way.
    std::vector<std::pair<qint64, QString>> groups;
    for (const QStringList &row : found)
        groups.emplace_back(row[1].toLongLong(), row[0]);
    // Highest count first; among equal counts a blank label goes last, and the others follow the
    // locale's alphabet.
    std::stable_sort(groups.begin(), groups.end(), [](const auto &a, const auto &b) {
        if (a.first != b.first)
            return a.first > b.first;
        if (a.second.isEmpty() != b.second.isEmpty())
            return b.second.isEmpty();
        return QString::localeAwareCompare(a.second, b.second) < 0;
    });
    for (const auto &[count, label] : groups) {
        f.labels << (label.isEmpty() ? QStringLiteral("(não informado)") : label);
        f.values.push_back({count});
        f.extras.emplace_back();
    }
    return f;
}

Figure Figures::perCategory(Period period, const QDate &today)
{
    return perFilmColumn("Categoria", Which::PerCategory, QStringLiteral("Categoria"), period,
                         today);
}

Figure Figures::perGenre(Period period, const QDate &today)
{
    return perFilmColumn("Genero", Which::PerGenre, QStringLiteral("Gênero"), period, today);
}

QString Figures::name(Which which, Period period)
{
    switch (which) {
    case Which::PerDay:
        return QStringLiteral("Aluguéis por dia (últimos 30 dias)");
    case Which::PerMonth:
        return QStringLiteral("Aluguéis por mês (últimos 12 meses)");
    case Which::Revenue:
        return QStringLiteral("Receita por mês (últimos 12 meses, por forma de pagamento)");
    case Which::Debts:
        return QStringLiteral("Débitos em aberto no fim do mês (últimos 12 meses)");
    case Which::TopFilms:
        return QStringLiteral("Os 10 filmes mais alugados (%1)").arg(periodName(period));
    case Which::NeverRented:
        return QStringLiteral("Filmes não alugados (%1)").arg(periodName(period));
    case Which::TopMembers:
        return QStringLiteral("Os 10 sócios que mais alugam (%1)").arg(periodName(period));
    case Which::IdleMembers:
        return QStringLiteral("Sócios sem aluguel há 6 meses");
    case Which::PerCategory:
        return QStringLiteral("Filmes alugados por categoria (%1)").arg(periodName(period));
    case Which::PerGenre:
        break;
    }
    return QStringLiteral("Filmes alugados por gênero (%1)").arg(periodName(period));
}

Figure Figures::figure(Which which, Period period, const QDate &today)
{
    // PerGenre is what remains after the switch, here and in name. A new Which needs a case in
    // both, and a higher figureCount for all to reach it; without the cases it would show the
    // genre figure.
    switch (which) {
    case Which::PerDay:
        return rentalsPerDay(today);
    case Which::PerMonth:
        return rentalsPerMonth(today);
    case Which::Revenue:
        return revenuePerMonth(today);
    case Which::Debts:
        return debtsPerMonth(today);
    case Which::TopFilms:
        return topFilms(period, today);
    case Which::NeverRented:
        return filmsNeverRented(period, today);
    case Which::TopMembers:
        return topMembers(period, today);
    case Which::IdleMembers:
        return idleMembers(today);
    case Which::PerCategory:
        return perCategory(period, today);
    case Which::PerGenre:
        break;
    }
    return perGenre(period, today);
}

void Figures::cancel()
{
    m_source->cancel();
}

namespace {
QDate firstOfTwelveMonths(const QDate &today)
{
    // For 15 July 2026 this is 1 August 2025: eleven months back plus the current one.
    return QDate(today.year(), today.month(), 1).addMonths(-11);
}

// 1 to 12 for "YYYY-MM" among the twelve months from first, 0 for before them.
int monthIndex(const QString &month, const QDate &first)
{
    if (month.size() < 7)
        return 0;
    // With first in August 2025, "2026-02" gives 12 + 2 - 8 + 1 = 7. The clamp keeps the result a
    // valid index into thirteen slots: earlier months fall into 0, later ones into 12.
    const int i =
        (month.left(4).toInt() - first.year()) * 12 + month.mid(5, 2).toInt() - first.month() + 1;
    return std::clamp(i, 0, 12);
}
} // namespace

Figure Figures::revenuePerMonth(const QDate &today)
{
    const QDate first = firstOfTwelveMonths(today);
    Figure f;
    f.name = name(Which::Revenue, Period::All);
    f.labelHeader = QStringLiteral("Mês");
    // The known methods come first, in fixed order, so they keep their columns and colours even in
    // a year without payments. Other methods found in the data are appended.
    f.series = store::money::methods();
    f.extraHeaders = {QStringLiteral("Total")};
    f.stacked = true;
    f.money = true;
    std::vector<std::map<QString, qint64>> byMonth(13);
    if (m_source->hasMoney())
        // Momento is "AAAA-MM-DD HH:MM:SS" text on both engines.
        m_source->each(
            QStringLiteral("select substr(\"Momento\", 1, 7), \"Forma\", sum(\"Valor\") "
                           "from \"TblPagamento\" where \"Momento\" >= ? and \"Momento\" < ? "
                           "group by substr(\"Momento\", 1, 7), \"Forma\""),
            {iso(first), iso(today.addDays(1))}, [&](const QStringList &row) {
                const QString method =
                    row[1].isEmpty() ? QStringLiteral("(não informado)") : row[1];
                // Added rather than assigned, since a null and a blank method can be separate
                // groups in SQL but share one label here.
                byMonth[size_t(monthIndex(row[0], first))][method] += row[2].toLongLong();
                if (!f.series.contains(method))
                    f.series << method;
            });
    // Rows are built only after the reading, when series has its final length, so each row gets a
    // value for every method, zero where the map has none. Slot 0 is not shown.
    for (int m = 1; m <= 12; ++m) {
        f.labels << monthLabel(first.addMonths(m - 1));
        std::vector<qint64> row;
        qint64 total = 0;
        for (const QString &method : std::as_const(f.series)) {
            row.push_back(byMonth[size_t(m)][method]);
            total += row.back();
        }
        f.values.push_back(row);
        f.extras.push_back({store::money::formatCurrency(total)});
    }
    return f;
}

// Streams each rental with its payments by month, then replays the twelve month ends for it and
// adds what it owed at each. Only one rental is held at a time, so memory does not grow with the
// store.
Figure Figures::debtsPerMonth(const QDate &today)
{
    namespace money = store::money;
    const QDate first = firstOfTwelveMonths(today);
    // Each month is looked at on its last day, this one today.
    std::vector<QDate> ends;
    // For 15 July 2026 the dates run from 31 August 2025 to 30 June 2026, and the last is 15 July,
    // as the month is not over.
    for (int m = 0; m < 12; ++m)
        ends.push_back(std::min(first.addMonths(m + 1).addDays(-1), today));
    std::vector<qint64> owed(12, 0), owing(12, 0);

    // One rental's charge and its payments in buckets: before the twelve
    // months, then one per month.
    struct Rental
    {
        QString controle;
        QDate data, dataPrev, dataDevol;
        money::Cents charge = 0, finePerDay = 0;
        std::array<money::Cents, 13> paid{};
    } r;
    // Closes the rental held in r. An empty controle means none was read yet, as on the first row
    // or with an empty result.
    const auto settle = [&] {
        if (r.controle.isEmpty())
            return;
        money::Sums sums;
        sums.charge = r.charge;
        sums.finePerDay = r.finePerDay;
        sums.paid = r.paid[0];
        for (size_t m = 0; m < 12; ++m) {
            // Payments accumulate before the date test: one made in a month before the rental's
            // own date must still count in the later months.
            sums.paid += r.paid[m + 1];
            if (r.data > ends[m])
                continue;
            // Not returned yet at that day's end: late days run until then.
            const QDate devol =
                r.dataDevol.isValid() && r.dataDevol <= ends[m] ? r.dataDevol : QDate();
            const money::Balance b = money::balance(sums, r.dataPrev, devol, ends[m]);
            if (b.owed > 0) {
                owed[m] += b.owed;
                ++owing[m];
            }
        }
    };
    // "AAAA-MM-DD" read digit by digit: a million rentals' three dates each.
    const auto date = [](const QString &text) {
        // Only the first ten characters are read, so a time after the date does no harm. A missing
        // date gives a null QDate, which settle takes as not returned.
        if (text.size() < 10 || text[4] != QLatin1Char('-') || text[7] != QLatin1Char('-'))
            return QDate();
        const auto digits = [&](int from, int count) {
            int v = 0;
            for (int i = from; i < from + count; ++i) {
                const int d = text[i].digitValue();
                if (d < 0)
                    return -1;
                v = v * 10 + d;
            }
            return v;
        };
        return QDate(digits(0, 4), digits(5, 2), digits(8, 2));
    };
    if (m_source->hasMoney())
        // The ledger's own sums; only rentals charged once count, as in its debts.
        m_source->each(
            QStringLiteral(
                "select a.\"Controle\", a.\"Data\", a.\"DataPrev\", a.\"DataDevol\", s.cobrado, "
                "s.multadia, b.mes, b.pago from \"TblAlug\" a join (") +
                money::sumsSelect() +
                QStringLiteral(
                    " group by f.\"Controle\") s on s.\"Controle\" = a.\"Controle\" "
                    "left join (select \"Controle\", mes, sum(\"Valor\") as pago from "
                    "(select \"Controle\", case when \"Momento\" < ? then '' else "
                    "substr(\"Momento\", 1, 7) end as mes, \"Valor\" from \"TblPagamento\" "
                    "where \"Momento\" < ?) x group by \"Controle\", mes) b "
                    "on b.\"Controle\" = a.\"Controle\" "
                    "where s.cobrados > 0 and a.\"Data\" <= ? order by a.\"Controle\""),
            {iso(first), iso(today.addDays(1)), iso(today)}, [&](const QStringList &row) {
                // A change of controle marks a new rental, which works only because the statement
                // orders by it; otherwise a rental's payments would be split and its charge
                // counted more than once.
                if (row[0] != r.controle) {
                    settle();
                    r = Rental{};
                    r.controle = row[0];
                    r.data = date(row[1]);
                    r.dataPrev = date(row[2]);
                    r.dataDevol = date(row[3]);
                    r.charge = row[4].toLongLong();
                    r.finePerDay = row[5].toLongLong();
                }
                // The left join keeps rentals without payments, whose sum is empty. Payments
                // before the twelve months come with an empty month, which monthIndex puts in
                // bucket 0, the opening sum in settle.
                if (!row[7].isEmpty())
                    r.paid[size_t(monthIndex(row[6], first))] += row[7].toLongLong();
            });
    // The last rental has no following row to close it.
    settle();

    Figure f;
    f.name = name(Which::Debts, Period::All);
    f.labelHeader = QStringLiteral("Mês");
    f.series = {QStringLiteral("Em aberto")};
    f.extraHeaders = {QStringLiteral("Aluguéis devendo")};
    // With a single series, stacked only makes makeChart draw upright bars with the months from
    // left to right.
    f.stacked = true;
    f.money = true;
    for (size_t m = 0; m < 12; ++m) {
        f.labels << monthLabel(first.addMonths(int(m)));
        f.values.push_back({owed[m]});
        f.extras.push_back({number(owing[m])});
    }
    return f;
}

std::vector<Figure> Figures::all(Period period, const QDate &today)
{
    std::vector<Figure> list;
    // The cast relies on Which numbering its values from zero without gaps. A DataError from one
    // figure ends the whole list; no partial one is returned.
    for (int i = 0; i < figureCount; ++i)
        list.push_back(figure(Which(i), period, today));
    return list;
}

} // namespace dashboard
