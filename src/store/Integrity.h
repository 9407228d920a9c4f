#pragma once

#include <QString>
#include <atomic>

namespace store {

// Runs the engine's quick check of one table file on a connection of its own
// (reading only; may wait for locks). Empty when the file is sound, otherwise
// the Portuguese report. Stops early, reporting nothing, once `cancel` is set.
QString damageReport(const QString &path, const std::atomic<bool> &cancel);

} // namespace store
