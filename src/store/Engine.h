#pragma once

#include "Backend.h"
#include "Field.h"
#include "Schema.h"

#include <QString>
#include <QStringList>
#include <QVariantList>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace store {

namespace money {
class Ledger;
}
class ReadLink;
class SqlLink;
namespace upgrade {
struct Outcome;
}

// One open store: the shop's table files or its server database, through one
// connection. Tables and queries get their backends from it and never ask
// which kind it is; whatever differs between the two lives behind it.
//
// Opening throws DatasetError carrying the data set's name, with the
// engine's Portuguese message, when the table or statement cannot be used.
class Engine
{
public:
    virtual ~Engine() = default;

    // The backend of def's table, checked against what the program needs
    // (columns, indexes, key). The data set sets its master link on it.
    virtual std::unique_ptr<Backend> openTable(const TableDef &def, const QString &dataSetName) = 0;

    // A read-only SELECT over any tables of the store, written with quoted
    // names and ? marks (SqlMarks.h); `keyField` identifies a row, `condition`
    // (program text, its own ? marks bound to `values`) filters the result.
    struct QueryDef
    {
        QString sql;
        std::vector<FieldDef> fields;
        QString keyField;
        QString condition;
        QVariantList values;
    };
    virtual std::unique_ptr<Backend> openQuery(const QueryDef &query,
                                               const QString &dataSetName) = 0;

    // A number that changes whenever another connection commits a change to
    // the rows behind backend (one of this engine's), counting every commit
    // made elsewhere before now. Never waits for a lock: nullopt when it
    // cannot be read at once.
    virtual std::optional<std::uint64_t> dataVersion(Backend &backend) = 0;
    // Changes committed through this connection so far: what dataVersion
    // may leave out.
    virtual std::uint64_t ownChanges() = 0;

    // A store made by a newer program: everything opened from now on only reads.
    virtual void setReadOnly() = 0;
    virtual bool readOnly() const = 0;

    // Sets how statements wait for another process's lock while the returned
    // guard lives (scopes nest); nothing where the engine has no such wait.
    struct WaitGuard
    {
        virtual ~WaitGuard() = default;
    };
    virtual std::unique_ptr<WaitGuard> waitScope(Wait wait) = 0;

    // Program SQL (quoted names, values as ? marks) with its marks in the
    // engine's own form, numbered from `first`.
    virtual QString render(const QString &sql, int first = 1) const = 0;
    // A name of the program's tables or columns quoted for the engine.
    virtual QString quote(const QString &name) const = 0;

    // The store's money tables (read-only on a read-only store).
    virtual std::unique_ptr<money::Ledger> openLedger() = 0;
    // Statements over `tables` (SqlLink.h) on a connection of its own, so
    // that the data sets see its writes as another counter's.
    virtual std::unique_ptr<SqlLink> openLink(const std::vector<const TableDef *> &tables) = 0;
    // Every table of the store, read only, on a connection of its own that
    // may be handed to another thread (ReadLink.h).
    virtual std::unique_ptr<ReadLink> openReadLink() = 0;

    // The link to the store. The files have none: each of these does
    // nothing there, and other counters' commits are found by looking
    // (DataSet::refreshIfChanged on the refresh watch).
    struct Followers
    {
        std::function<void()> othersChanged;         // another counter committed
        std::function<void()> linkBack;              // the link was made again
        std::function<void(const QString &)> notice; // to be told, nothing failed
    };
    // Hands over what this connection is told without asking.
    virtual void follow(Followers followers) = 0;
    // Reaches the store now: DataError with the Portuguese message when it cannot.
    virtual void reach() = 0;
    // Whether the link is up, made again here first if it dropped (one
    // attempt); false while the store is still out of reach.
    virtual bool linkUp() = 0;
    // A dropped link is tried again off the interface thread.
    virtual void relinkInBackground() = 0;
    // The table files behind the store, for the damage check and the
    // copies; none on a server, which keeps its own storage.
    virtual QStringList tableFiles() const = 0;

    // Schema versions and upgrades (Upgrade.h). Where the store is, for
    // messages: "A pasta ..." / "O servidor".
    virtual QString place() const = 0;
    // The four tables of the program are all there (an upgrade needs them).
    virtual bool hasFirstFour() = 0;
    // The store's schema version: 1 without TblVersao.
    virtual int schemaVersion() = 0;
    // Whether an upgrade takes a verified copy first (the files); the
    // server's one transaction is its own safety.
    virtual bool copiesBeforeUpgrade() const = 0;
    // Rolls back what an upgrade cut short left behind, so that a copy
    // taken next is whole.
    virtual void settle() = 0;
    // Runs the steps the store lacks; a store at or past the program's
    // version is left as it is.
    virtual upgrade::Outcome upgrade() = 0;
    // Creates the tables of the newest schema in an empty store; refuses
    // (DataError) when any exists, changing nothing.
    virtual void createTables() = 0;
    // Copies the table files of directory into this empty store, keeping
    // every code (the server only).
    virtual void copyFromFiles(const QString &directory) = 0;
};

using EnginePtr = std::shared_ptr<Engine>;

} // namespace store
