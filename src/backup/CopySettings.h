#pragma once

#include <QString>

namespace backup {

// [Copias] in ZendraII.ini: Intervalo, the days between automatic copies
// (0 turns them off), and Manter, how many are kept.
struct CopySettings
{
    int intervalDays = 1;
    int keep = 30;
    static CopySettings load(const QString &iniPath);
};

} // namespace backup
