/*
 * Ties the keys touched by each commit to the step that commit made in the table file's change
 * counter. A writer takes counterBeforeCommit inside its transaction and hands the value to noted
 * afterwards; a reader keeps a mark and gives it to changedSince, which answers only if the noted
 * steps fill the whole distance. A mark is the counter plus one, which leaves zero for unknown.
 * Engine errors while noting or reading end as no note or no answer, and the caller falls back to
 * the whole table.
 */
#include "ChangeNotes.h"

#include "store/DatasetError.h"
#include "store/Schema.h"

#include <QFileInfo>
#include <set>
#include <sqlite3.h>

namespace store::sqlite {

namespace {
QString notesSchema()
{
    return QString::fromLatin1(schema::mudanca().tableName);
}

// The table's file read under a shared lock (in a read transaction of its
// own unless one is open), so no commit, nor a crashed one's journal, is
// half way through it.
struct ReadLock
{
    // `touch` reads the table file's first page.
    ReadLock(sqlite3 *database, Statement &touch) : db(database)
    {
        // Autocommit on means that no transaction is open. One that is already open is used as it
        // stands and left for its owner to end.
        if (sqlite3_get_autocommit(db)) {
            exec(db, QStringLiteral("BEGIN"));
            began = true;
        }
        try {
            // A plain BEGIN takes no lock in SQLite; the first read does. The step therefore comes
            // before the counter is looked at, and the reset frees the statement while the
            // transaction keeps the lock.
            touch.reset();
            touch.step();
            touch.reset();
        } catch (const DataError &) {
            // A constructor that throws gets no destructor call, so the transaction begun above
            // has to be ended here.
            touch.reset();
            if (began)
                sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
            throw;
        }
    }
    ~ReadLock()
    {
        // Nothing was written, so the commit merely lets the shared lock go. The plain C call is
        // used because a destructor must not throw.
        if (began)
            sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    }
    sqlite3 *db;
    bool began = false;
};
} // namespace

std::unique_ptr<ChangeNotes> ChangeNotes::open(const ConnectionPtr &database, const QString &table)
{
    const QString file = QString::fromLatin1(schema::mudanca().fileName);
    if (!QFileInfo::exists(database->directory() + file))
        return nullptr;
    bool readOnly = false;
    try {
        readOnly = database->attach(file, notesSchema());
        Statement holds(database->handle(),
                        QStringLiteral("SELECT 1 FROM %1.sqlite_master WHERE name = ?")
                            .arg(ident(notesSchema())));
        holds.bind(1, notesSchema());
        if (!holds.step()) { // left empty by an upgrade cut short
            // Gives back the use that attach took, since no ChangeNotes will exist to do it in its
            // destructor.
            database->detach(notesSchema());
            return nullptr;
        }
    } catch (const DataError &) {
        return nullptr; // the other counters read whole tables, as without the notes
    }
    // The constructor is private, which make_unique could not reach.
    return std::unique_ptr<ChangeNotes>(new ChangeNotes(database, table, readOnly));
}

ChangeNotes::ChangeNotes(ConnectionPtr database, QString table, bool readOnly)
    : m_database(std::move(database)), m_table(std::move(table)), m_readOnly(readOnly)
{
}

ChangeNotes::~ChangeNotes()
{
    // The statements go before the detach, because SQLite will not detach a file that a running
    // statement still uses.
    m_insert.reset();
    m_since.reset();
    m_prune.reset();
    m_touch.reset();
    m_database->detach(notesSchema());
}

Statement &ChangeNotes::touch()
{
    // Reads the table's own file, not the notes' file: the counter and the lock wanted are those
    // of the table.
    if (!m_touch)
        m_touch = std::make_unique<Statement>(
            m_database->handle(),
            QStringLiteral("SELECT 1 FROM %1.sqlite_master LIMIT 1").arg(ident(m_table)));
    return *m_touch;
}

std::optional<std::uint64_t> ChangeNotes::counter()
{
    // The file change counter: four bytes, big-endian, at offset 24.
    sqlite3_file *file = nullptr;
    const QByteArray schemaName = m_table.toUtf8();
    // Borrows the engine's own file handle. Opening the file a second time and closing it would,
    // on POSIX systems, drop the locks this process holds on it.
    if (sqlite3_file_control(m_database->handle(), schemaName.constData(),
                             SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK ||
        !file || !file->pMethods)
        return std::nullopt;
    unsigned char b[4];
    // A file shorter than 28 bytes, such as an empty one, gives a short read, which is not
    // SQLITE_OK. The bytes 0, 0, 1, 5 give 261.
    if (file->pMethods->xRead(file, b, 4, 24) != SQLITE_OK)
        return std::nullopt;
    return (std::uint64_t(b[0]) << 24) | (std::uint64_t(b[1]) << 16) | (std::uint64_t(b[2]) << 8) |
           std::uint64_t(b[3]);
}

std::optional<std::uint64_t> ChangeNotes::counterBeforeCommit()
{
    // With a read-only notes file there is nothing to prepare, since noted would write nothing.
    return m_readOnly ? std::nullopt : counter();
}

void ChangeNotes::noted(std::uint64_t before, const std::vector<Key> &keys)
{
    // Empty keys write nothing either, so a commit that raised the counter without them looks like
    // a step nobody noted.
    sqlite3 *db = m_database->handle();
    // Inside another's transaction a note could be undone with it: none then.
    if (m_readOnly || keys.empty() || !sqlite3_get_autocommit(db))
        return;
    try {
        // Another counter noting at this moment is not waited for.
        const Connection::WaitScope scope(*m_database, Wait::Never);
        if (!m_insert)
            m_insert = std::make_unique<Statement>(
                db, QStringLiteral("INSERT INTO %1.\"TblMudanca\" (\"Tabela\", \"Antes\", \"Chave\") "
                                   "VALUES (?, ?, ?)")
                        .arg(ident(notesSchema())));
        // All the keys of one commit go in together. A note holding half of them would still count
        // as covering its step, and readers would miss the other rows.
        exec(db, QStringLiteral("BEGIN"));
        try {
            for (Key key : keys) {
                m_insert->reset();
                m_insert->bind(1, m_table);
                m_insert->bind(2, QVariant::fromValue(qint64(before)));
                m_insert->bind(3, QVariant::fromValue(key));
                m_insert->run();
            }
            m_insert->reset();
            // Counts calls, not keys, so old notes are removed once in 64 noted commits. With
            // before at 5000 the notes below 904 go; that is far more than the mostSteps a reader
            // may ask for.
            if (++m_written % 64 == 0) {
                if (!m_prune)
                    m_prune = std::make_unique<Statement>(
                        db, QStringLiteral("DELETE FROM %1.\"TblMudanca\" WHERE \"Tabela\" = ? AND "
                                           "\"Antes\" < ?")
                                .arg(ident(notesSchema())));
                m_prune->reset();
                m_prune->bind(1, m_table);
                m_prune->bind(2, QVariant::fromValue(qint64(before) - kept));
                m_prune->run();
                m_prune->reset();
            }
            exec(db, QStringLiteral("COMMIT"));
        } catch (const DataError &) {
            m_insert->reset();
            sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        }
    } catch (const DataError &) {
        // Not noted: the step stays without a note.
    }
}

std::uint64_t ChangeNotes::mark()
{
    try {
        // With no waiting, a table locked by a writer raises DataError at once, and the mark comes
        // back as unknown.
        const Connection::WaitScope scope(*m_database, Wait::Never);
        const ReadLock lock(m_database->handle(), touch());
        const std::optional<std::uint64_t> now = counter();
        // A counter of 41 gives the mark 42, and a counter of zero gives 1, which stays apart from
        // unknown.
        return now ? *now + 1 : 0;
    } catch (const DataError &) {
        return 0;
    }
}

std::optional<std::vector<Key>> ChangeNotes::changedSince(std::uint64_t &mark)
{
    if (mark == 0)
        return std::nullopt;
    try {
        const Connection::WaitScope scope(*m_database, Wait::Never);
        // The lock holds the counter still while the notes are read. A commit that is counted but
        // whose note has not arrived shows up below as a missing step.
        const ReadLock lock(m_database->handle(), touch());
        const std::optional<std::uint64_t> counted = counter();
        if (!counted)
            return std::nullopt;
        const std::uint64_t now = *counted + 1;
        // Asked because another connection committed: a counter that did not
        // move (another journal mode, say) tells nothing.
        if (now <= mark || now - mark > mostSteps)
            return std::nullopt;
        if (!m_since)
            m_since = std::make_unique<Statement>(
                m_database->handle(),
                QStringLiteral("SELECT \"Antes\", \"Chave\" FROM %1.\"TblMudanca\" WHERE "
                               "\"Tabela\" = ? AND \"Antes\" >= ? AND \"Antes\" < ?")
                    .arg(ident(notesSchema())));
        Statement &st = *m_since;
        st.reset();
        st.bind(1, m_table);
        // A note carries the counter its commit started from. With mark 42 and now 45 the steps
        // asked for are 41, 42 and 43, so three different values must come back.
        st.bind(2, QVariant::fromValue(qint64(mark - 1)));
        st.bind(3, QVariant::fromValue(qint64(now - 1)));
        // A commit leaves one row per key, so the set counts its step once; a key touched by
        // several commits also comes out once.
        std::set<qint64> steps;
        std::set<Key> keys;
        while (st.step()) {
            steps.insert(st.int64(0));
            keys.insert(st.int64(1));
        }
        st.reset();
        if (steps.size() != now - mark)
            return std::nullopt; // a commit nobody noted
        // The mark moves only with a complete answer. After nullopt it is unchanged, and the
        // caller needs a fresh one from mark once it has read the table again.
        mark = now;
        return std::vector<Key>(keys.begin(), keys.end());
    } catch (const DataError &) {
        if (m_since)
            m_since->reset();
        return std::nullopt;
    }
}

} // namespace store::sqlite
