#pragma once

// What a start-up child reports at the moment its first dialog shows.

#include <QByteArray>
#include <QFile>
#include <QSet>
#include <cstdio>

// The shared libraries mapped into this process now (Linux: /proc/self/maps),
// by file name.
inline QSet<QByteArray> loadedLibraries()
{
    QSet<QByteArray> names;
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly))
        return names;
    for (const QByteArray &line : maps.readAll().split('\n')) {
        const int slash = line.lastIndexOf('/');
        if (slash < 0 || !line.contains(".so"))
            continue;
        names.insert(line.mid(slash + 1));
    }
    return names;
}

// One line for the parent: "shown <libraries> <libpq loaded 0|1>".
inline void reportShown()
{
    const QSet<QByteArray> libraries = loadedLibraries();
    bool libpq = false;
    for (const QByteArray &name : libraries)
        libpq = libpq || name.startsWith("libpq.");
    std::printf("shown %d %d\n", int(libraries.size()), libpq ? 1 : 0);
    std::fflush(stdout);
}
