#pragma once

#include "Field.h"

#include <QString>
#include <QVariant>
#include <QVector>
#include <functional>
#include <memory>
#include <vector>

namespace store {

// Statements written once, with quoted names and ? marks, run on either
// engine through a connection of its own. Rows come back typed by `types`,
// one per result column.
class SqlLink
{
public:
    using Rows = std::vector<QVariantList>;
    virtual ~SqlLink() = default;

    virtual Rows rows(const QString &sql, const QVariantList &params,
                      const std::vector<FieldType> &types) = 0;
    // Inside a transaction: rows that stay as read until it ends (the server
    // locks them; the files' write lock already holds everything).
    virtual Rows rowsToChange(const QString &sql, const QVariantList &params,
                              const std::vector<FieldType> &types) = 0;
    // Runs body in one transaction that takes the write lock first: committed
    // when it returns, rolled back when it throws.
    virtual void transaction(const std::function<void()> &body) = 0;
};

// Each engine opens its own: Engine::openLink.

} // namespace store
