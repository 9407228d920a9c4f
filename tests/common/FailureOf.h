#pragma once

#include "store/DatasetError.h"

#include <QString>
#include <functional>

// The message of the data error that action throws; `whenNone` when it throws none.
inline QString failureOf(const std::function<void()> &action,
                         const QString &whenNone = QStringLiteral("<no failure>"))
{
    try {
        action();
    } catch (const store::DataError &e) {
        return e.message();
    }
    return whenNone;
}
