/*
 * Two ways into a directory of table files, both built on Connection and Statement. The writing
 * link attaches its tables when it is built and keeps prepared statements by their SQL text. The
 * reading link attaches a file when a statement first names its table, prepares afresh for each
 * call and hands rows to a callback as text. While it runs, another thread can stop it through a
 * handle published for that purpose.
 */
#include "SqliteLink.h"

#include "Connection.h"
#include "Sqlite.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QThread>
#include <atomic>
#include <mutex>
#include <sqlite3.h>

namespace store::sqlite {

namespace {
// Statements live as long as the link, one per SQL text, so values belong in params: text with
// values written into it would add an entry for each value.
class SqliteLink : public SqlLink
{
public:
    SqliteLink(const QString &directory, const std::vector<const TableDef *> &tables)
        : m_database(std::make_shared<Connection>(directory))
    {
        for (const TableDef *def : tables)
            m_database->attach(QString::fromLatin1(def->fileName),
                               QString::fromLatin1(def->tableName));
    }
    ~SqliteLink() override { m_statements.clear(); }

    Rows rows(const QString &sql, const QVariantList &params,
              const std::vector<FieldType> &types) override
    {
        const Connection::WaitScope scope(*m_database, Wait::Bounded);
        // The lookup inserts an empty slot for new text. If preparing throws, the slot stays empty
        // and the next call with that text prepares again.
        auto &slot = m_statements[sql];
        if (!slot)
            slot = std::make_unique<Statement>(m_database->handle(), sql);
        Statement &st = *slot;
        // An exception may have left the cached statement half stepped, and SQLite refuses to bind
        // to a statement that is not reset.
        st.reset();
        // SQLite numbers parameters from 1 but result columns from 0, hence i + 1 here and plain c
        // below.
        for (int i = 0; i < params.size(); ++i)
            st.bind(i + 1, params[i]);
        Rows out;
        while (st.step()) {
            QVariantList row;
            for (std::size_t c = 0; c < types.size(); ++c)
                row << st.value(int(c), types[c]);
            out.push_back(std::move(row));
        }
        st.reset();
        return out;
    }

    // Takes no lock beyond that of a plain read; SQLite has no row locks to ask for.
    Rows rowsToChange(const QString &sql, const QVariantList &params,
                      const std::vector<FieldType> &types) override
    {
        return rows(sql, params, types);
    }

    // An exception from body skips the commit, and t is destroyed uncommitted. scope is declared
    // first so that it outlasts t.
    void transaction(const std::function<void()> &body) override
    {
        const Connection::WaitScope scope(*m_database, Wait::Bounded);
        Transaction t(m_database->handle());
        body();
        t.commit();
    }

private:
    ConnectionPtr m_database;
    QHash<QString, std::shared_ptr<Statement>> m_statements;
};

class SqliteReadLink final : public ReadLink
{
public:
    explicit SqliteReadLink(const QString &directory) : m_database(directory)
    {
        m_database.setReadOnly();
    }
    // Waits for an interrupt() that already holds the handle, then withdraws it before m_database
    // is destroyed.
    ~SqliteReadLink() override
    {
        const std::lock_guard lock(m_closing);
        m_handle.store(nullptr);
    }

    void each(const QString &sql, const QVariantList &params, const Row &row) override
    {
        for (const TableDef *def : schema::tablesNamedIn(sql)) {
            const QString name = QString::fromLatin1(def->tableName);
            if (m_attached.contains(name))
                continue;
            // Entered in m_attached after the attach returns, so one that throws is tried again;
            // attaching a name twice is an error in SQLite.
            m_database.attach(QString::fromLatin1(def->fileName), name);
            m_attached.insert(name);
        }
        m_handle.store(m_database.handle());
        const auto run = [&] {
            Statement st(m_database.handle(), sql);
            for (int i = 0; i < params.size(); ++i)
                st.bind(i + 1, params[i]);
            // Reused from row to row: a callback that keeps the texts must copy them.
            QStringList texts;
            while (st.step()) {
                texts.clear();
                for (int c = 0; c < st.columnCount(); ++c)
                    texts << (st.isNull(c) ? QString() : st.text(c));
                row(texts);
            }
            return 0;
        };
        // Off the interface thread a busy file is simply waited for.
        if (const QCoreApplication *app = QCoreApplication::instance();
            app && QThread::currentThread() == app->thread()) {
            m_database.whileLocked(Wait::Bounded, run);
        } else {
            const Connection::WaitScope scope(m_database, Wait::Bounded);
            run();
        }
    }

    // Takes the first seven characters: '2024-03-15' gives '2024-03'. The column goes into the SQL
    // as given.
    QString monthOf(const QString &column) const override
    {
        return QStringLiteral("substr(%1, 1, 7)").arg(column);
    }

    bool has(const TableDef &def) override
    {
        return QFileInfo::exists(m_database.directory() + QLatin1String(def.fileName));
    }

    // Does nothing before the first each() has published the handle. The lock is held through the
    // call so that the connection cannot close in the middle of it.
    void interrupt() override
    {
        const std::lock_guard lock(m_closing);
        if (sqlite3 *db = m_handle.load())
            sqlite3_interrupt(db);
    }

private:
    Connection m_database;
    QSet<QString> m_attached;
    std::mutex m_closing;
    std::atomic<sqlite3 *> m_handle{nullptr};
};
} // namespace

std::unique_ptr<ReadLink> openReadLink(const QString &directory)
{
    return std::make_unique<SqliteReadLink>(directory);
}

std::unique_ptr<SqlLink> openLink(const QString &directory,
                                  const std::vector<const TableDef *> &tables)
{
    return std::make_unique<SqliteLink>(directory, tables);
}

} // namespace store::sqlite
