#include "SqliteLink.h"

#include "Connection.h"
#include "Sqlite.h"

#include <QHash>

namespace store::sqlite {

namespace {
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
        auto &slot = m_statements[sql];
        if (!slot)
            slot = std::make_unique<Statement>(m_database->handle(), sql);
        Statement &st = *slot;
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
        const Connection::WaitScope scope(*m_database, Wait::Bounded);
        Transaction t(m_database->handle());
        body();
        t.commit();
    }

private:
    ConnectionPtr m_database;
    QHash<QString, std::shared_ptr<Statement>> m_statements;
};
} // namespace

std::unique_ptr<SqlLink> openLink(const QString &directory,
                                  const std::vector<const TableDef *> &tables)
{
    return std::make_unique<SqliteLink>(directory, tables);
}

} // namespace store::sqlite
