#pragma once

#include "Schema.h"

#include <QString>
#include <QStringList>
#include <QVariantList>
#include <functional>
#include <memory>

namespace store {

// Long read-only statements over every table of the store (a whole history's
// aggregates), on a connection of its own that may live on another thread.
// Statements are written once, with quoted names and ? marks (SqlMarks.h).
class ReadLink
{
public:
    using Row = std::function<void(const QStringList &)>;
    virtual ~ReadLink() = default;

    // Runs sql, handing over each row's texts (null as empty) as it is read.
    // A row handler may throw to stop; DataError when the store refuses.
    virtual void each(const QString &sql, const QVariantList &params, const Row &row) = 0;
    // "YYYY-MM" of a date column (its quoted name).
    virtual QString monthOf(const QString &column) const = 0;
    // Whether def's table is in the store (tables added by an upgrade may not be).
    virtual bool has(const TableDef &def) = 0;
    // From any thread: the statement running now stops soon with DataError.
    virtual void interrupt() = 0;
};

// Each engine opens its own: Engine::openReadLink.

} // namespace store
