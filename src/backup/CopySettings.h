#pragma once

#include <QString>
#include <QStringList>

namespace backup {

// [Copias] in ZendraII.ini: Intervalo, the days between automatic copies
// (0 turns them off), and Manter, how many are kept.
struct CopySettings
{
    static constexpr int maxIntervalDays = 365;
    static constexpr int minKeep = 1;
    static constexpr int maxKeep = 3650;

    int intervalDays = 1;
    int keep = 30;
    // A setting that is not a whole number within its range keeps its
    // default, and is named here, in Portuguese, for the user.
    QStringList problems;
    static CopySettings load(const QString &iniPath);
};

} // namespace backup
