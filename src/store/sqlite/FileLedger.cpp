/*
 * Reads and writes the money tables through one SQLite connection, on which each table's file is
 * attached under the table's name. Attaching is put off until the files exist: version, select and
 * writing all go through available() first, which attaches them once. Each SQL text is compiled
 * once and its statement kept for the next call, so a statement must be reset before it is bound
 * again.
 */
#include "FileLedger.h"

#include "Connection.h"
#include "Sqlite.h"
#include "store/Schema.h"

#include <QFileInfo>
#include <unordered_map>

namespace store::sqlite {

namespace {
class FileLedger : public money::Ledger
{
public:
    FileLedger(const QString &directory, bool readOnly)
        : m_database(std::make_shared<Connection>(directory))
    {
        if (readOnly)
            m_database->setReadOnly();
    }

    bool available() override
    {
        if (m_attached)
            return true;
        // The files are all looked for before the first attach: with one missing, nothing is
        // attached and the next call looks again.
        for (const TableDef *def : schema::money())
            if (!QFileInfo::exists(m_database->directory() + QString::fromLatin1(def->fileName)))
                return false;
        attachAll();
        return true;
    }

    quint64 version() override
    {
        if (!available())
            return 0;
        // SQLite's data_version moves when another connection commits, not for this connection's
        // own commits, so those are counted apart and added. With three files at 2 and one own
        // commit the sum is 7; a payment from another counter that writes one file raises it.
        quint64 v = m_ownCommits;
        for (const TableDef *def : tables()) {
            Statement &st =
                statement(QStringLiteral("PRAGMA %1.data_version")
                              .arg(ident(QString::fromLatin1(def->tableName))));
            Connection::WaitScope noWait(*m_database, Wait::Never);
            try {
                st.reset();
                if (st.step())
                    v += quint64(st.int64(0));
                st.reset();
            } catch (const DataError &) {
                st.reset(); // locked for a moment: looked at again later
            }
        }
        return v;
    }

protected:
    Rows select(const QString &sql, const QVariantList &params,
                const std::vector<Type> &types) override
    {
        // Must come before statement(): the SQL names attached tables, and compiling it fails
        // while they are not there.
        requireTables();
        Statement &st = statement(sql);
        st.reset();
        // SQLite numbers parameters from 1, so params[0] goes to the first one.
        for (int i = 0; i < params.size(); ++i)
            st.bind(i + 1, params[i]);
        Rows rows;
        try {
            while (st.step()) {
                std::vector<QVariant> row;
                row.reserve(types.size());
                // The columns are read by position, types[0] for the first. NULL gives an empty
                // QVariant for each type, and so does an empty text.
                for (std::size_t c = 0; c < types.size(); ++c)
                    row.push_back(types[c] == Type::Int
                                      ? (st.isNull(int(c)) ? QVariant()
                                                           : QVariant::fromValue(st.int64(int(c))))
                                  : types[c] == Type::Date ? st.value(int(c), FieldType::Date)
                                                           : st.value(int(c), FieldType::Text));
                rows.push_back(std::move(row));
            }
        } catch (...) {
            // A cached statement left in mid-read would keep its read lock on the files, so it is
            // reset on failure as well as at the end.
            st.reset();
            throw;
        }
        st.reset();
        return rows;
    }

    // With no types each row comes back empty; select still steps to the end, which is what
    // carries out the write.
    void run(const QString &sql, const QVariantList &params) override { select(sql, params, {}); }

    void writing(qint64, const std::function<void()> &body) override
    {
        requireTables();
        // BEGIN IMMEDIATE takes the write lock of every attached file first:
        // a second counter's payment waits here and then sees this one.
        Transaction transaction(m_database->handle());
        body();
        transaction.commit();
        // Reached only after the commit went through. If body or commit throws, the transaction's
        // destructor rolls back and version() does not move.
        ++m_ownCommits;
    }

private:
    void requireTables()
    {
        if (!available())
            throw DataError(QStringLiteral("As tabelas do caixa (TblPreco, TblCobranca, "
                                           "TblPagamento) não existem nesta pasta"));
    }

    void attachAll()
    {
        for (const TableDef *def : tables())
            m_database->attach(QString::fromLatin1(def->fileName),
                               QString::fromLatin1(def->tableName));
        m_attached = true;
    }

    Statement &statement(const QString &sql)
    {
        auto &slot = m_statements[sql];
        // If compiling throws, the slot stays empty in the map and the next call with the same
        // text tries again.
        if (!slot)
            slot = std::make_unique<Statement>(m_database->handle(), sql);
        return *slot;
    }

    ConnectionPtr m_database;
    bool m_attached = false;
    quint64 m_ownCommits = 0;
    // Declared after m_database, so destroyed before it: the statements are finalized while the
    // ledger still holds the connection.
    std::unordered_map<QString, std::unique_ptr<Statement>> m_statements;
};
} // namespace

std::unique_ptr<money::Ledger> openLedger(const QString &directory, bool readOnly)
{
    return std::make_unique<FileLedger>(directory, readOnly);
}

} // namespace store::sqlite
