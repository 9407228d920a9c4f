#include "Figures.h"

#include "printing/CsvExport.h"
#include "store/sqlite/Connection.h"
#include "store/pg/PgConnection.h"
#include "store/Schema.h"
#include "store/sqlite/Sqlite.h"

#include <QFileInfo>
#include <QLocale>
#include <algorithm>
#include <map>

namespace dashboard {

// One read-only connection to the store; SQL is written as the files take
// it and made fit for the server there.
class Source
{
public:
    virtual ~Source() = default;
    virtual std::vector<QStringList> select(const QString &sql, const QVariantList &params) = 0;
    // "YYYY-MM" of a date column.
    virtual QString monthOf(const QString &column) const = 0;
    virtual bool hasCopies() const { return true; }
};

namespace {

class FileSource final : public Source
{
public:
    explicit FileSource(const QString &directory) : m_db(directory)
    {
        m_db.setReadOnly();
        for (const store::TableDef *def : store::schema::all())
            m_db.attach(QString::fromLatin1(def->fileName), QString::fromLatin1(def->tableName));
        // Copies per film came later: a store without them has one copy of each.
        const store::TableDef &copies = store::schema::copias();
        if (QFileInfo::exists(directory + QLatin1String(copies.fileName))) {
            m_db.attach(QString::fromLatin1(copies.fileName), QString::fromLatin1(copies.tableName));
            m_hasCopies = true;
        }
    }
    bool hasCopies() const override { return m_hasCopies; }
    std::vector<QStringList> select(const QString &sql, const QVariantList &params) override
    {
        return m_db.whileLocked(store::Wait::Bounded, [&] {
            store::sqlite::Statement st(m_db.handle(), sql);
            for (int i = 0; i < params.size(); ++i)
                st.bind(i + 1, params[i]);
            std::vector<QStringList> rows;
            while (st.step()) {
                QStringList row;
                for (int c = 0; c < st.columnCount(); ++c)
                    row << (st.isNull(c) ? QString() : st.text(c));
                rows.push_back(row);
            }
            return rows;
        });
    }
    QString monthOf(const QString &column) const override
    {
        return QStringLiteral("substr(%1, 1, 7)").arg(column);
    }

private:
    store::sqlite::Connection m_db;
    bool m_hasCopies = false;
};

class ServerSource final : public Source
{
public:
    explicit ServerSource(const QString &conninfo) : m_connection(conninfo)
    {
        m_connection.ensureOpen();
    }
    std::vector<QStringList> select(const QString &sql, const QVariantList &params) override
    {
        const store::pg::Result r = m_connection.execPrepared(store::pg::serverSql(sql), params);
        std::vector<QStringList> rows;
        rows.reserve(size_t(r.rows()));
        const int columns = r.columns();
        for (int i = 0; i < r.rows(); ++i) {
            QStringList row;
            for (int c = 0; c < columns; ++c)
                row << (r.isNull(i, c) ? QString() : r.text(i, c));
            rows.push_back(row);
        }
        return rows;
    }
    QString monthOf(const QString &column) const override
    {
        return QStringLiteral("to_char(%1, 'YYYY-MM')").arg(column);
    }

private:
    store::pg::Connection m_connection;
};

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
    "sum(case when DataDevol is not null and (DataPrev is null or DataDevol <= DataPrev) "
    "then 1 else 0 end), "
    "sum(case when (DataDevol is not null and DataDevol > DataPrev) "
    "or (DataDevol is null and DataPrev < ?) then 1 else 0 end), "
    "sum(case when DataDevol is null and (DataPrev is null or DataPrev >= ?) "
    "then 1 else 0 end)";

// Rental-film rows of the period that name a film on file.
QString filmRows(const QDate &start)
{
    return QStringLiteral("from TblAlugFilme join TblAlug on TblAlug.Controle = TblAlugFilme.Controle "
                          "join TblFilme on TblFilme.Codigo = TblAlugFilme.CodFil") +
           (start.isValid() ? QStringLiteral(" where TblAlug.Data >= ?") : QString());
}

QVariantList startParam(const QDate &start)
{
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
    QString name = brazil().monthName(month.month(), QLocale::ShortFormat);
    name.remove(QLatin1Char('.'));
    return name + QLatin1Char('/') + QString::number(month.year());
}

QStringList Figure::headers() const
{
    return QStringList{labelHeader} + series + extraHeaders;
}

QStringList Figure::rowTexts(int row) const
{
    QStringList texts{labels[row]};
    for (qint64 v : values[size_t(row)])
        texts << number(v);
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

Figures::Figures(const Location &where)
{
    if (where.server.isEmpty())
        m_source = std::make_unique<FileSource>(where.directory);
    else
        m_source = std::make_unique<ServerSource>(where.server);
}

Figures::~Figures() = default;

Figure Figures::rentalsBy(bool perMonth, const QDate &first, const QDate &today)
{
    const QString key = perMonth ? m_source->monthOf(QStringLiteral("Data"))
                                 : QStringLiteral("Data");
    const auto found = m_source->select(
        QStringLiteral("select %1, %2 from TblAlug where Data >= ? and Data <= ? group by %1")
            .arg(key, QLatin1String(stateSums)),
        {iso(today), iso(today), iso(first), iso(today)});
    std::map<QString, std::vector<qint64>> byKey;
    for (const QStringList &row : found)
        byKey[row[0].left(perMonth ? 7 : 10)] = {row[1].toLongLong(), row[2].toLongLong(),
                                                 row[3].toLongLong()};
    Figure f;
    f.name = perMonth ? QStringLiteral("Aluguéis por mês (últimos 12 meses)")
                      : QStringLiteral("Aluguéis por dia (últimos 30 dias)");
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
        f.extras.emplace_back();
    }
    return f;
}

Figure Figures::rentalsPerDay(const QDate &today)
{
    return rentalsBy(false, today.addDays(-29), today);
}

Figure Figures::rentalsPerMonth(const QDate &today)
{
    return rentalsBy(true, QDate(today.year(), today.month(), 1).addMonths(-11), today);
}

Figure Figures::topFilms(Period period, const QDate &today)
{
    const QDate start = periodStart(period, today);
    const auto found = m_source->select(
        QStringLiteral("select TblFilme.Codigo, TblFilme.Titulo, count(*) ") + filmRows(start) +
            QStringLiteral(" group by TblFilme.Codigo, TblFilme.Titulo "
                           "order by count(*) desc, TblFilme.Codigo limit 10"),
        startParam(start));
    Figure f;
    f.name = QStringLiteral("Os 10 filmes mais alugados (%1)").arg(periodName(period));
    f.labelHeader = QStringLiteral("Filme");
    f.series = {QStringLiteral("Aluguéis")};
    f.extraHeaders = {QStringLiteral("Código"), QStringLiteral("Cópias"),
                      QStringLiteral("Saídas por cópia")};
    std::map<QString, qint64> copies;
    if (!found.empty() && m_source->hasCopies()) {
        QStringList marks;
        QVariantList codes;
        for (const QStringList &row : found) {
            marks << QStringLiteral("?");
            codes << row[0].toLongLong();
        }
        for (const QStringList &row : m_source->select(
                 QStringLiteral("select CodFil, Copias from TblCopias where CodFil in (%1)")
                     .arg(marks.join(QLatin1Char(','))),
                 codes))
            if (!row[1].isEmpty())
                copies[row[0]] = row[1].toLongLong();
    }
    for (const QStringList &row : found) {
        const qint64 rentals = row[2].toLongLong();
        const auto it = copies.find(row[0]);
        const qint64 owned = it == copies.end() ? 1 : it->second;
        // In tenths, rounded half up: "1,5" times each copy went out.
        const qint64 tenths = owned > 0 ? (rentals * 10 + owned / 2) / owned : 0;
        const QString perCopy = owned > 0 ? number(tenths / 10) + QLatin1Char(',') +
                                                QString::number(tenths % 10)
                                          : QStringLiteral("—");
        f.labels << row[1];
        f.values.push_back({rentals});
        f.extras.push_back({row[0], number(owned), perCopy});
    }
    return f;
}

Figure Figures::filmsNeverRented(Period period, const QDate &today)
{
    const QDate start = periodStart(period, today);
    const auto found = m_source->select(
        QStringLiteral("select Codigo, Titulo from TblFilme where not exists (select 1 from "
                       "TblAlugFilme join TblAlug on TblAlug.Controle = TblAlugFilme.Controle "
                       "where TblAlugFilme.CodFil = TblFilme.Codigo") +
            (start.isValid() ? QStringLiteral(" and TblAlug.Data >= ?") : QString()) +
            QStringLiteral(") order by Titulo, Codigo"),
        startParam(start));
    Figure f;
    f.name = QStringLiteral("Filmes não alugados (%1)").arg(periodName(period));
    f.labelHeader = QStringLiteral("Filme");
    f.extraHeaders = {QStringLiteral("Código")};
    for (const QStringList &row : found) {
        f.labels << row[1];
        f.values.emplace_back();
        f.extras.push_back({row[0]});
    }
    return f;
}

Figure Figures::topMembers(Period period, const QDate &today)
{
    const QDate start = periodStart(period, today);
    const auto found = m_source->select(
        QStringLiteral("select Socio, count(*) from TblAlug where Socio is not null") +
            (start.isValid() ? QStringLiteral(" and Data >= ?") : QString()) +
            QStringLiteral(" group by Socio order by count(*) desc, Socio limit 10"),
        startParam(start));
    Figure f;
    f.name = QStringLiteral("Os 10 sócios que mais alugam (%1)").arg(periodName(period));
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
    const auto found = m_source->select(
        QStringLiteral("select Nome, (select max(Data) from TblAlug where Socio = TblSocio.Nome) "
                       "from TblSocio where not exists (select 1 from TblAlug where "
                       "Socio = TblSocio.Nome and Data > ?) order by Nome, Codigo"),
        {iso(today.addMonths(-6))});
    Figure f;
    f.name = QStringLiteral("Sócios sem aluguel há 6 meses");
    f.labelHeader = QStringLiteral("Sócio");
    f.extraHeaders = {QStringLiteral("Último aluguel")};
    for (const QStringList &row : found) {
        f.labels << row[0];
        f.values.emplace_back();
        const QDate last = QDate::fromString(row[1].left(10), Qt::ISODate);
        f.extras.push_back({last.isValid() ? last.toString(QStringLiteral("dd/MM/yyyy"))
                                           : QStringLiteral("nunca")});
    }
    return f;
}

Figure Figures::perFilmColumn(const char *column, const QString &name, const QString &header,
                              Period period, const QDate &today)
{
    const QDate start = periodStart(period, today);
    const QString c = QStringLiteral("TblFilme.") + QLatin1String(column);
    const auto found = m_source->select(QStringLiteral("select %1, count(*) ").arg(c) +
                                            filmRows(start) +
                                            QStringLiteral(" group by %1").arg(c),
                                        startParam(start));
    Figure f;
    f.name = name.arg(periodName(period));
    f.labelHeader = header;
    f.series = {QStringLiteral("Aluguéis")};
    // Ordered here: the engines sort blanks and accents each their own way.
    std::vector<std::pair<qint64, QString>> groups;
    for (const QStringList &row : found)
        groups.emplace_back(row[1].toLongLong(), row[0]);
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
    return perFilmColumn("Categoria", QStringLiteral("Filmes alugados por categoria (%1)"),
                         QStringLiteral("Categoria"), period, today);
}

Figure Figures::perGenre(Period period, const QDate &today)
{
    return perFilmColumn("Genero", QStringLiteral("Filmes alugados por gênero (%1)"),
                         QStringLiteral("Gênero"), period, today);
}

std::vector<Figure> Figures::all(Period period, const QDate &today)
{
    return {rentalsPerDay(today),          rentalsPerMonth(today),
            topFilms(period, today),       filmsNeverRented(period, today),
            topMembers(period, today),     idleMembers(today),
            perCategory(period, today),    perGenre(period, today)};
}

} // namespace dashboard
