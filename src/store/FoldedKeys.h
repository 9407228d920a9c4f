#pragma once

#include "Backend.h"
#include "Schema.h"

#include <QString>
#include <QVariant>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

namespace store {

// How FoldedKeys reaches its engine. SQL comes with '?' marks and the
// store's own table and column names, unqualified.
class FoldedSql
{
public:
    virtual ~FoldedSql() = default;
    // Every row of the result, `columns` values each (integers and texts).
    virtual std::vector<QVariantList> rows(const QString &sql, const QVariantList &values,
                                           int columns) = 0;
    virtual void exec(const QString &sql, const QVariantList &values) = 0;
    // Runs body in one write transaction (or in the one already open).
    virtual void transaction(const std::function<void()> &body) = 0;
    // `expr` compared by character codes, the way the index is ordered.
    virtual QString bytewise(const QString &expr) const = 0;
    // The column `expr` compared by character codes without its index (the
    // rows are walked in key order instead).
    virtual QString unindexed(const QString &expr) const = 0;
    // "INSERT ... VALUES" and what follows the rows, replacing a row of the same Linha.
    virtual QString upsertHead() const = 0;
    virtual QString upsertTail() const = 0;
    // False when the store may not be written (the keys can then not be repaired).
    virtual bool writable() const = 0;
    // As Backend::changeMark and changedSince, for the rows of `table`.
    virtual std::uint64_t changeMark() { return 0; }
    virtual std::optional<std::vector<Key>> changedSince(std::uint64_t &mark, const QString &table)
    {
        Q_UNUSED(mark);
        Q_UNUSED(table);
        return std::nullopt;
    }
};

// The folded keys of one text column (TblBusca): "the first row in key
// order whose column begins with a text" answered by a range of the index
// instead of folding every row. Kept in step by the backend inside each of
// its write transactions; checked against the table whenever another
// connection committed there (another counter, or another program that does
// not know the keys), and repaired for the rows that differ.
class FoldedKeys
{
public:
    FoldedKeys(std::unique_ptr<FoldedSql> sql, const schema::FoldedSearch &search, int column);
    ~FoldedKeys();

    int column() const { return m_column; }
    MatchMode mode() const
    {
        return m_search.ignoreAccents ? MatchMode::PrefixNoCaseNoAccent : MatchMode::PrefixNoCase;
    }

    // Inside the caller's write transaction.
    void written(Key key, const QVariant &text);
    void removed(Key key);

    // The answer of a search on `prefix`, or nullopt when the keys cannot
    // answer yet (the caller scans). `version` is the backend's dataVersion().
    std::optional<std::optional<Key>> find(const QString &prefix,
                                           std::optional<std::uint64_t> version);

    // Searches the keys answered so far in this process (the others scanned).
    static std::uint64_t answered();

    // Rows repaired at a time, and for how long a search goes on repairing
    // before the scan answers it: keys rebuilt for a large table take a few
    // searches, none of them much slower than the scan it replaces.
    static constexpr int repairBlock = 20000;
    static constexpr int repairBudgetMs = 300;
    // Matches counted before the search walks the rows in key order instead.
    static constexpr int rangeLimit = 20000;

    // The range of `Chave` holding exactly the folded texts that begin with
    // `folded`: [low, high) by character codes.
    static std::pair<QString, QString> range(const QString &tagged);

private:
    enum class Repair
    {
        Matching,  // the keys match the table
        Partly,    // a block repaired, more to do
        Impossible // they differ and the store may not be written
    };
    Repair repair();
    // Other connections' commits known by the rows they touched: only those
    // re-folded. False when they are not known so.
    bool repairTouched();
    // Whether the keys of these rows (`in`: their ? marks) are those of their texts.
    bool inStep(const QVariantList &keys, const QString &in);
    QString key(const QVariant &text) const;
    void put(const std::vector<QVariantList> &rows);
    QVariant linha(Key key) const { return QVariant::fromValue(key * 2 + m_search.tag); }

    std::unique_ptr<FoldedSql> m_sql;
    schema::FoldedSearch m_search;
    int m_column;
    QString m_table, m_key, m_text;
    std::optional<std::uint64_t> m_checkedAt; // dataVersion when last found matching
    std::optional<std::uint64_t> m_checkedMark; // changeMark() then
    std::optional<std::uint64_t> m_roundAt;   // dataVersion of the check under way
    std::optional<std::uint64_t> m_roundMark; // changeMark() at its start
    Key m_resumeAfter = std::numeric_limits<Key>::min(); // its next block starts after this key
};

} // namespace store
