#pragma once

#include <QString>
#include <QTemporaryDir>

// A program directory in a temporary folder whose four tables are filled
// with made-up rows: `members` members, `films` films, `rentals` rentals
// (rentals of members by name, every one with one film row), written in one
// transaction per table through a prepared insert, so that a million rows
// take seconds. Nothing of it is kept after the run.
class BenchShop
{
public:
    BenchShop(int members, int films, int rentals);
    QString path() const { return m_dir.path() + QLatin1Char('/'); } // with trailing separator

private:
    QTemporaryDir m_dir;
};

// The shop copied by the program's own copy to the database `name` (made
// again) of the server ZENDRA_BENCH_PG names; its connection string. Ends
// the run with a message when the copy fails.
QString serverCopy(const BenchShop &shop, const QString &name);

// Peak resident memory of the process so far, in MiB (Linux only).
double peakMemoryMiB();
// Resident memory now, in MiB (Linux only).
double residentMemoryMiB();
// Starts the peak over from the memory resident now, so that one step's own
// peak can be read in a process that has been bigger (Linux only). Memory
// freed before is given back first, so the step cannot hide in it. Gives
// the memory resident then, in MiB.
double resetPeakMemory();
