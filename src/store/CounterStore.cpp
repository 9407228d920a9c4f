/*
 * Runs the rental counter's SQL over one link to six tables: finding films, members and rentals,
 * storing and returning rentals, and keeping copy counts and contacts. Lookups turn rows into
 * plain structs by position, so the columns of a statement, the types passed with it and the
 * indexes read must change together. Writes run inside the link's transaction, and those that must
 * look before they write lock the film or member row first. RETURNING lets a write tell from the
 * rows it gets back whether it changed anything.
 */
#include "CounterStore.h"

#include "DatasetError.h"
#include "Schema.h"

#include <map>

namespace store {

namespace {
using T = FieldType;

// Copies not set count as one; the film's rows count while their rental is
// open. Rows left behind by a deleted rental have no rental to join and
// count for nothing: the copy came back to no one.
constexpr const char *filmSql =
    "SELECT f.\"Codigo\", f.\"Titulo\", f.\"Categoria\", "
    "COALESCE((SELECT MAX(c.\"Copias\") FROM \"TblCopias\" c WHERE c.\"CodFil\" = f.\"Codigo\"), 1), "
    "(SELECT COUNT(*) FROM \"TblAlugFilme\" af JOIN \"TblAlug\" a ON a.\"Controle\" = af.\"Controle\" "
    "WHERE af.\"CodFil\" = f.\"Codigo\" AND a.\"DataDevol\" IS NULL) "
    "FROM \"TblFilme\" f WHERE f.\"Codigo\" = ?";

// The same count as in filmSql, but without going through TblFilme, so it also works for a code
// whose film has been deleted.
constexpr const char *bareOutSql =
    "SELECT COUNT(*) FROM \"TblAlugFilme\" af JOIN \"TblAlug\" a ON a.\"Controle\" = af.\"Controle\" "
    "WHERE af.\"CodFil\" = ? AND a.\"DataDevol\" IS NULL";

// DISTINCT because a rental that took two copies of the film has two rows in TblAlugFilme but is
// one holder.
constexpr const char *holdersSql =
    "SELECT DISTINCT a.\"Controle\", a.\"Socio\", a.\"Data\", a.\"DataPrev\" "
    "FROM \"TblAlugFilme\" af JOIN \"TblAlug\" a ON a.\"Controle\" = af.\"Controle\" "
    "WHERE af.\"CodFil\" = ? AND a.\"DataDevol\" IS NULL "
    "ORDER BY a.\"Data\", a.\"Controle\"";

constexpr const char *filmsOfSql =
    "SELECT \"CodFil\", \"TituFil\" FROM \"TblAlugFilme\" WHERE \"Controle\" = ? ORDER BY \"Cont\"";

constexpr const char *memberByCodeSql =
    "SELECT \"Codigo\", \"Nome\", \"CPF\" FROM \"TblSocio\" WHERE \"Codigo\" = ?";
constexpr const char *membersByCpfSql =
    "SELECT \"Codigo\", \"Nome\", \"CPF\" FROM \"TblSocio\" WHERE \"CPF\" = ? ORDER BY \"Codigo\"";
// The exclamation mark is the escape character that membersByName puts before wildcards; the two
// must stay the same.
constexpr const char *membersByNameSql =
    "SELECT \"Codigo\", \"Nome\", \"CPF\" FROM \"TblSocio\" WHERE \"Nome\" LIKE ? ESCAPE '!' "
    "ORDER BY \"Nome\", \"Codigo\" LIMIT ?";
// A rental due today is not yet late, as the comparison is strict. SUM over no rows gives null,
// which COALESCE turns into 0.
constexpr const char *rentalsOfSql =
    "SELECT COUNT(*), COALESCE(SUM(CASE WHEN \"DataPrev\" < ? THEN 1 ELSE 0 END), 0) "
    "FROM \"TblAlug\" WHERE \"Socio\" = ? AND \"DataDevol\" IS NULL";

// Open and returned rentals alike, unlike rentalsOfSql, which counts open ones only.
constexpr const char *rentalsNamedSql =
    "SELECT \"Controle\" FROM \"TblAlug\" WHERE \"Socio\" = ? ORDER BY \"Controle\"";

// Inside the rental's transaction: on the server the film rows are locked
// first, so two counters counting the same film take turns (the files'
// write lock already makes them).
constexpr const char *lockFilmSql = "SELECT \"Codigo\" FROM \"TblFilme\" WHERE \"Codigo\" = ?";
constexpr const char *insertRentalSql =
    "INSERT INTO \"TblAlug\" (\"Socio\", \"Data\", \"DataPrev\") VALUES (?, ?, ?) "
    "RETURNING \"Controle\"";
// The title as the film has it now, as the rental editor copies it.
constexpr const char *insertRentalFilmSql =
    "INSERT INTO \"TblAlugFilme\" (\"Controle\", \"CodFil\", \"TituFil\") "
    "SELECT ?, \"Codigo\", \"Titulo\" FROM \"TblFilme\" WHERE \"Codigo\" = ? RETURNING \"Cont\"";
// The test for a null DataDevol keeps the first return date: returning the same rental again
// matches no row.
constexpr const char *returnSql =
    "UPDATE \"TblAlug\" SET \"DataDevol\" = ? WHERE \"Controle\" = ? AND \"DataDevol\" IS NULL "
    "RETURNING \"Controle\"";

// MAX always gives one row, holding null when the film has no count, so copiesSet has to test for
// null and not just for an empty result.
constexpr const char *copiesSql = "SELECT MAX(\"Copias\") FROM \"TblCopias\" WHERE \"CodFil\" = ?";
// A row per film and per member: the film's or member's own row is locked
// first, so two counters never both find none and both insert.
constexpr const char *lockMemberSql = "SELECT \"Codigo\" FROM \"TblSocio\" WHERE \"Codigo\" = ?";
// Takes its parameters in the same order as insertCopiesSql, count before film.
constexpr const char *updateCopiesSql =
    "UPDATE \"TblCopias\" SET \"Copias\" = ? WHERE \"CodFil\" = ? RETURNING \"CodFil\"";
constexpr const char *insertCopiesSql =
    "INSERT INTO \"TblCopias\" (\"Copias\", \"CodFil\") VALUES (?, ?) RETURNING \"CodFil\"";
constexpr const char *contactSql =
    "SELECT \"Telefone\", \"Email\" FROM \"TblContato\" WHERE \"Codigo\" = ? LIMIT 1";
// The LEFT JOIN keeps a member who has no contact row, so the code is still found and phone and
// email come back null. When several members share the name, the lowest code wins.
constexpr const char *contactOfNameSql =
    "SELECT s.\"Codigo\", c.\"Telefone\", c.\"Email\" FROM \"TblSocio\" s "
    "LEFT JOIN \"TblContato\" c ON c.\"Codigo\" = s.\"Codigo\" WHERE s.\"Nome\" = ? "
    "ORDER BY s.\"Codigo\" LIMIT 1";
// The parameters stand in the same order as in insertContactSql, because setContact passes one
// list of values to both.
constexpr const char *updateContactSql =
    "UPDATE \"TblContato\" SET \"Telefone\" = ?, \"Email\" = ? WHERE \"Codigo\" = ? "
    "RETURNING \"Codigo\"";
constexpr const char *insertContactSql =
    "INSERT INTO \"TblContato\" (\"Telefone\", \"Email\", \"Codigo\") VALUES (?, ?, ?) "
    "RETURNING \"Codigo\"";

QString q(const char *sql)
{
    return QString::fromUtf8(sql);
}

// Blank text is stored as null, so the table holds one form of "nothing"; other text is stored
// without its outer spaces.
QVariant blankAsNull(const QString &text)
{
    const QString t = text.trimmed();
    return t.isEmpty() ? QVariant() : QVariant(t);
}

std::vector<Member> members(const SqlLink::Rows &rows)
{
    std::vector<Member> out;
    for (const QVariantList &r : rows)
        out.push_back({r[0].toLongLong(), r[1].toString(), r[2].toString()});
    return out;
}

// The films are left empty here; filmsOf reads them for one rental at a time.
std::vector<OpenRental> rentals(const SqlLink::Rows &rows)
{
    std::vector<OpenRental> out;
    for (const QVariantList &r : rows)
        out.push_back({r[0].toLongLong(), r[1].toString(), r[2].toDate(), r[3].toDate(), {}});
    return out;
}

// The files the counter's statements read and write, and no more: a
// connection attaches at most ten.
std::vector<const TableDef *> counterTables()
{
    return {&schema::socio(), &schema::filme(),  &schema::alug(),
            &schema::alugFilme(), &schema::copias(), &schema::contato()};
}
} // namespace

CounterStore::CounterStore(Engine &engine) : m_link(engine.openLink(counterTables()))
{
}

CounterStore::~CounterStore() = default;

// Gives nullopt when there is no such film. The last two values are the copies owned and the
// copies out, which storeRental subtracts to see what is left.
std::optional<ShelfFilm> CounterStore::film(qint64 code)
{
    const auto rows = m_link->rows(q(filmSql), {code}, {T::Integer, T::Text, T::Text, T::Integer, T::Integer});
    if (rows.empty())
        return std::nullopt;
    const QVariantList &r = rows.front();
    return ShelfFilm{r[0].toLongLong(), r[1].toString(), r[2].toString(), r[3].toLongLong(),
                     r[4].toLongLong()};
}

qint64 CounterStore::bareOut(qint64 film)
{
    const auto rows = m_link->rows(q(bareOutSql), {film}, {T::Integer});
    return rows.empty() ? 0 : rows.front()[0].toLongLong();
}

std::vector<OpenRental> CounterStore::holders(qint64 film)
{
    return rentals(m_link->rows(q(holdersSql), {film}, {T::Integer, T::Text, T::Date, T::Date}));
}

std::vector<OpenRental::Film> CounterStore::filmsOf(qint64 controle)
{
    std::vector<OpenRental::Film> films;
    for (const QVariantList &r : m_link->rows(q(filmsOfSql), {controle}, {T::Integer, T::Text}))
        films.push_back({r[0].toLongLong(), r[1].toString()});
    return films;
}

std::optional<Member> CounterStore::memberByCode(qint64 code)
{
    const auto found = members(m_link->rows(q(memberByCodeSql), {code}, {T::Integer, T::Text, T::Text}));
    return found.empty() ? std::nullopt : std::optional<Member>(found.front());
}

std::vector<Member> CounterStore::membersByCpf(const QString &cpf)
{
    return members(m_link->rows(q(membersByCpfSql), {cpf}, {T::Integer, T::Text, T::Text}));
}

std::vector<Member> CounterStore::membersByName(const QString &prefix, int limit)
{
    // The register stores names in capitals; the operator may type either.
    QString pattern = prefix.toUpper();
    pattern.replace(QLatin1Char('!'), QStringLiteral("!!"))
        .replace(QLatin1Char('%'), QStringLiteral("!%"))
        .replace(QLatin1Char('_'), QStringLiteral("!_"));
    return members(m_link->rows(q(membersByNameSql), {pattern + QLatin1Char('%'), qint64(limit)},
                                {T::Integer, T::Text, T::Text}));
}

MemberRentals CounterStore::rentalsOf(const QString &socio, const QDate &today)
{
    // A rental without a member has a null name, which no comparison with an empty text would
    // find, so the query is skipped.
    if (socio.isEmpty())
        return {};
    const auto rows = m_link->rows(q(rentalsOfSql), {today, socio}, {T::Integer, T::Integer});
    if (rows.empty())
        return {};
    return {int(rows.front()[0].toLongLong()), int(rows.front()[1].toLongLong())};
}

std::vector<qint64> CounterStore::rentalsNamed(const QString &socio)
{
    std::vector<qint64> controles;
    for (const QVariantList &r : m_link->rows(q(rentalsNamedSql), {socio}, {T::Integer}))
        controles.push_back(r[0].toLongLong());
    return controles;
}

// Stores the rental and its films together or not at all. The outcome carries either the new
// rental's number or the film that was refused with the rentals holding it; a film deleted
// meanwhile throws DataError.
RentalOutcome CounterStore::storeRental(const NewRental &rental)
{
    RentalOutcome outcome;
    // Films 7, 3, 7 become 3 once and 7 twice. The code order matters for the locks below: two
    // counters taking the same films lock them in the same order and cannot each wait for the
    // other.
    std::map<qint64, qint64> wanted; // film -> copies this rental takes, in code order
    for (qint64 f : rental.films)
        ++wanted[f];
    m_link->transaction([&] {
        // Every film is locked before any is counted, so the copies counted below cannot be taken
        // by another counter storing a rental before this one is stored.
        for (const auto &[code, count] : wanted)
            m_link->rowsToChange(q(lockFilmSql), {code}, {T::Integer});
        for (const auto &[code, count] : wanted) {
            // Films listed in beyondShelf skip the count and may be rented past the copies owned,
            // yet they must still exist when their rows are inserted.
            if (rental.beyondShelf.count(code))
                continue;
            const auto rows = m_link->rows(q(filmSql), {code}, {T::Integer, T::Text, T::Text, T::Integer, T::Integer});
            // With 3 copies and 2 out, 1 is left, so a rental wanting 2 is refused. A film that no
            // longer exists has 0 left and is refused the same way.
            const qint64 left = rows.empty() ? 0 : rows.front()[3].toLongLong() - rows.front()[4].toLongLong();
            if (left < count) {
                outcome.refusedFilm = code;
                // Read inside the same transaction as the count, under the film's lock, so the
                // holders named fit the refusal.
                outcome.holders = holders(code);
                return; // nothing written: the empty transaction commits
            }
        }
        const auto made = m_link->rows(q(insertRentalSql),
                                       {blankAsNull(rental.socio), rental.data, rental.dataPrev},
                                       {T::Integer});
        const qint64 controle = made.front()[0].toLongLong();
        // Goes through the list as given, not the map, so a film taken twice gets two rows and the
        // order of entry is kept. No row back means the film is gone, and the exception has to
        // leave the transaction so that the rental row just inserted is undone.
        for (qint64 f : rental.films)
            if (m_link->rows(q(insertRentalFilmSql), {controle, f}, {T::Integer}).empty())
                throw DataError(QStringLiteral("O filme %1 foi excluído em outro terminal. "
                                               "Nada foi gravado")
                                    .arg(f));
        // Set last, so the outcome has a number only when every film row went in.
        outcome.controle = controle;
    });
    return outcome;
}

// False when the rental does not exist or was already returned; in both cases nothing is changed.
bool CounterStore::returnRental(qint64 controle, const QDate &date)
{
    bool done = false;
    m_link->transaction([&] {
        done = !m_link->rows(q(returnSql), {date, controle}, {T::Integer}).empty();
    });
    return done;
}

// Tells a film whose copies were never set (nullopt) from one set to 1, which the film lookup
// shows alike.
std::optional<qint64> CounterStore::copiesSet(qint64 film)
{
    const auto rows = m_link->rows(q(copiesSql), {film}, {T::Integer});
    if (rows.empty() || rows.front()[0].isNull())
        return std::nullopt;
    return rows.front()[0].toLongLong();
}

void CounterStore::setCopies(qint64 film, qint64 copies)
{
    m_link->transaction([&] {
        m_link->rowsToChange(q(lockFilmSql), {film}, {T::Integer});
        // The insert runs only when the update found no row, and the lock above keeps another
        // counter from doing the same in between.
        if (m_link->rows(q(updateCopiesSql), {copies, film}, {T::Integer}).empty())
            m_link->rows(q(insertCopiesSql), {copies, film}, {T::Integer});
    });
}

Contact CounterStore::contact(qint64 member)
{
    const auto rows = m_link->rows(q(contactSql), {member}, {T::Text, T::Text});
    // A member without a contact row and one whose fields are blank give the same empty Contact.
    if (rows.empty())
        return {};
    return {rows.front()[0].toString(), rows.front()[1].toString()};
}

// Rentals keep the member's name and not the code, so this finds the code along with the contact.
// nullopt means no member has exactly this name; a member without contact details still gives a
// code.
std::optional<std::pair<qint64, Contact>> CounterStore::contactOfName(const QString &socio)
{
    if (socio.isEmpty())
        return std::nullopt;
    const auto rows = m_link->rows(q(contactOfNameSql), {socio}, {T::Integer, T::Text, T::Text});
    if (rows.empty())
        return std::nullopt;
    return std::make_pair(rows.front()[0].toLongLong(),
                          Contact{rows.front()[1].toString(), rows.front()[2].toString()});
}

void CounterStore::setContact(qint64 member, const Contact &contact)
{
    // Cut to 20 and 60 characters before trimming, so leading spaces use up part of the length. An
    // emptied field becomes null, which clears what was stored.
    const QVariantList values{blankAsNull(contact.phone.left(20)),
                              blankAsNull(contact.email.left(60)), member};
    m_link->transaction([&] {
        // The member's row is locked because there may be no contact row to lock yet; without it,
        // two counters could both update nothing and both insert.
        m_link->rowsToChange(q(lockMemberSql), {member}, {T::Integer});
        if (m_link->rows(q(updateContactSql), values, {T::Integer}).empty())
            m_link->rows(q(insertContactSql), values, {T::Integer});
    });
}

} // namespace store
