#pragma once

#include <QString>
#include <optional>

namespace store {
class Query;
}

// The rental query window's choices, in the radio group's order.
enum class RentalFilter
{
    All,
    Returned,
    Pending,
    Overdue
};

// Puts the choice's condition on the rental query and runs it again when
// that can change its rows (another condition, or rentals stored since).
// Overdue compares the due date with today's date (store::today()).
void applyRentalFilter(store::Query &query, RentalFilter filter);

// The companion tool's words for the choices: todos, devolvidos, pendentes, atrasados.
std::optional<RentalFilter> rentalFilterFromName(const QString &name);
