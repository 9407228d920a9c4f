/*
 * Runs the same SQL text, with ? marks, on SQLite files or on a PostgreSQL server, each link over
 * a connection of its own. Both classes turn a result into rows typed by the caller's list and
 * keep work per SQL text: SqliteLink its prepared statements, ServerLink the text with numbered
 * marks. Values therefore belong in params, since each new text adds an entry that stays as long
 * as the link.
 */
#include "SqlLink.h"

#include "sqlite/Connection.h"
#include "DatasetError.h"
#include "pg/PgConnection.h"
#include "sqlite/Sqlite.h"

#include <QFileInfo>
#include <QHash>

namespace store {

namespace {
class SqliteLink : public SqlLink
{
public:
    SqliteLink(const QString &directory, const QStringList &files)
        : m_database(std::make_shared<sqlite::Connection>(directory))
    {
        // The schema name is the file name without its last extension, so TblAlugFilme.DB is
        // reached as TblAlugFilme.
        for (const QString &file : files)
            m_database->attach(file, QFileInfo(file).completeBaseName());
    }
    // Statements have to be finalized before their connection closes.
    ~SqliteLink() override { m_statements.clear(); }

    Rows rows(const QString &sql, const QVariantList &params,
              const std::vector<FieldType> &types) override
    {
        const sqlite::Connection::WaitScope scope(*m_database, Wait::Bounded);
        // If preparing throws, the slot stays empty and the next call with this text tries again.
        auto &slot = m_statements[sql];
        if (!slot)
            slot = std::make_unique<sqlite::Statement>(m_database->handle(), sql);
        sqlite::Statement &st = *slot;
        // A call that threw halfway leaves the kept statement in mid-run, where it would take no
        // new values.
        st.reset();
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

    Rows rowsToChange(const QString &sql, const QVariantList &params,
                      const std::vector<FieldType> &types) override
    {
        return rows(sql, params, types);
    }

    void transaction(const std::function<void()> &body) override
    {
        const sqlite::Connection::WaitScope scope(*m_database, Wait::Bounded);
        sqlite::Transaction t(m_database->handle());
        // A throw from body skips the commit, and t is destroyed with its transaction uncommitted.
        body();
        t.commit();
    }

private:
    sqlite::ConnectionPtr m_database;
    QHash<QString, std::shared_ptr<sqlite::Statement>> m_statements;
};

class ServerLink : public SqlLink
{
public:
    explicit ServerLink(const QString &server) : m_connection(std::make_shared<pg::Connection>(server))
    {
        // Connects when the link is made and not at the first statement.
        m_connection->ensureOpen();
    }

    Rows rows(const QString &sql, const QVariantList &params,
              const std::vector<FieldType> &types) override
    {
        const pg::Result r = m_connection->execPrepared(numbered(sql), params);
        Rows out;
        out.reserve(std::size_t(r.rows()));
        for (int i = 0; i < r.rows(); ++i) {
            QVariantList row;
            for (std::size_t c = 0; c < types.size(); ++c)
                row << r.value(i, int(c), types[c]);
            out.push_back(std::move(row));
        }
        return out;
    }

    Rows rowsToChange(const QString &sql, const QVariantList &params,
                      const std::vector<FieldType> &types) override
    {
        // The clause goes at the very end, so sql must be a plain SELECT without a closing
        // semicolon or grouping. Outside a transaction the locks would end with the statement
        // itself.
        return rows(sql + QStringLiteral(" FOR UPDATE"), params, types);
    }

    void transaction(const std::function<void()> &body) override
    {
        m_connection->transaction(body);
    }

private:
    // ? marks numbered $1, $2, ... (the program's statements hold no ? elsewhere).
    QString numbered(const QString &sql)
    {
        // For example, a = ? AND b = ? becomes a = $1 AND b = $2, which keeps params in the order
        // of the marks.
        auto found = m_numbered.constFind(sql);
        if (found != m_numbered.constEnd())
            return *found;
        QString out;
        int mark = 0;
        for (const QChar c : sql)
            out += c == QLatin1Char('?') ? QLatin1Char('$') + QString::number(++mark) : QString(c);
        m_numbered.insert(sql, out);
        return out;
    }

    pg::ConnectionPtr m_connection;
    QHash<QString, QString> m_numbered;
};
} // namespace

std::unique_ptr<SqlLink> openSqliteLink(const QString &directory, const QStringList &files)
{
    return std::make_unique<SqliteLink>(directory, files);
}

std::unique_ptr<SqlLink> openServerLink(const QString &server)
{
    return std::make_unique<ServerLink>(server);
}

} // namespace store
