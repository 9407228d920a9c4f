/*
 * Turns a filter choice into an SQL condition on the rental query, and a typed word into that
 * choice. Whether a rental counts as returned rests on "DataDevol" alone: null means still out.
 */
#include "RentalFilter.h"

#include "store/Clock.h"
#include "store/Query.h"

void applyRentalFilter(store::Query &query, RentalFilter filter)
{
    switch (filter) {
    case RentalFilter::All:
        query.setCondition(QString());
        break;
    case RentalFilter::Returned:
        query.setCondition(QStringLiteral("\"DataDevol\" IS NOT NULL"));
        break;
    case RentalFilter::Pending:
        query.setCondition(QStringLiteral("\"DataDevol\" IS NULL"));
        break;
    // The comparison is strict, so a rental due today is pending but not yet overdue.
    case RentalFilter::Overdue:
        query.setCondition(QStringLiteral("\"DataDevol\" IS NULL AND \"DataPrev\" < ?"),
                           {QVariant(store::today())});
        break;
    }
    query.runAgainIfChanged();
}

std::optional<RentalFilter> rentalFilterFromName(const QString &name)
{
    if (name == QLatin1String("todos"))
        return RentalFilter::All;
    // The words match exactly, case included; other text gives no filter rather than All.
    if (name == QLatin1String("devolvidos"))
        return RentalFilter::Returned;
    if (name == QLatin1String("pendentes"))
        return RentalFilter::Pending;
    if (name == QLatin1String("atrasados"))
        return RentalFilter::Overdue;
    return std::nullopt;
}
