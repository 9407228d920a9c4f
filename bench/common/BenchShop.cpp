/*
 * Builds a throwaway shop of SQLite tables, copies it to a PostgreSQL server on request, and reads
 * the memory use of the process from /proc. The constructor creates the tables and then calls fill
 * once for each of four, with a lambda that binds the values of row i. Those values are computed
 * from the row number alone, so equal counts give equal rows. serverCopy works from the finished
 * files, and the memory functions all read through statusMiB.
 */
#include "BenchShop.h"

#include "store/Schema.h"
#include "store/DatasetError.h"
#include "store/pg/PgSchema.h"

#include <QFile>
#ifdef Q_OS_LINUX
#include <malloc.h>
#endif
#include <cstdio>
#include <cstdlib>
#include <sqlite3.h>
#include <stdexcept>

namespace {

// Runs `insert` once per row, binding what `bind` gives for row i.
template <typename Bind> void fill(const QString &file, const char *insert, int rows, Bind bind)
{
    // With no rows the table stays as createTables made it, which is how a shop of zero counts
    // comes out empty.
    if (rows <= 0)
        return;
    sqlite3 *db = nullptr;
    if (sqlite3_open(file.toUtf8().constData(), &db) != SQLITE_OK)
        throw std::runtime_error(sqlite3_errmsg(db));
    sqlite3_exec(db, "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF; BEGIN", nullptr, nullptr,
                 nullptr);
    sqlite3_stmt *st = nullptr;
    if (sqlite3_prepare_v2(db, insert, -1, &st, nullptr) != SQLITE_OK)
        throw std::runtime_error(sqlite3_errmsg(db));
    for (int i = 1; i <= rows; ++i) {
        bind(st, i);
        // An insert that succeeds ends with SQLITE_DONE; anything else stops the filling with
        // SQLite's message.
        if (sqlite3_step(st) != SQLITE_DONE)
            throw std::runtime_error(sqlite3_errmsg(db));
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);
}

void text(sqlite3_stmt *st, int column, const QByteArray &value)
{
    // The length is in bytes of UTF-8, not characters, and SQLite copies the text because the
    // caller's array is a temporary.
    sqlite3_bind_text(st, column, value.constData(), int(value.size()), SQLITE_TRANSIENT);
}

// Used for both members and rentals, so the name in a rental matches a member's exactly.
QByteArray memberName(int i)
{
    return QStringLiteral("SÓCIO NÚMERO %1 DA SILVA").arg(i).toUtf8();
}

// Row 100 gives 1950 + 30, 1 + 4 and 1 + 16, so 1980-05-17. Days stop at 28, which keeps the date
// valid in every month.
QByteArray date(int i)
{
    return QStringLiteral("%1-%2-%3")
        .arg(1950 + i % 70)
        .arg(1 + i % 12, 2, 10, QLatin1Char('0'))
        .arg(1 + i % 28, 2, 10, QLatin1Char('0'))
        .toLatin1();
}

// The key includes its colon. A line with 51200 kB after the key gives 50.0; a missing line, or
// another system than Linux, gives 0.
double statusMiB(const char *key)
{
#ifdef Q_OS_LINUX
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly))
        for (const QByteArray &line : status.readAll().split('\n'))
            if (line.startsWith(key))
                return line.mid(int(qstrlen(key))).trimmed().split(' ').first().toDouble() / 1024.0;
#else
    Q_UNUSED(key);
#endif
    return 0;
}

} // namespace

BenchShop::BenchShop(int members, int films, int rentals)
{
    const QString dir = path();
    store::schema::createTables(dir);
    fill(dir + QStringLiteral("TblSocio.db"),
         "INSERT INTO TblSocio (Nome, Data, CPF, Endereco, Cidade, Estado, Cep) "
         "VALUES (?, ?, ?, 'RUA DAS FLORES, 100', 'SANTOS', 'SP', '11000-000')",
         members, [](sqlite3_stmt *st, int i) {
             text(st, 1, memberName(i));
             text(st, 2, date(i));
             // Row 1234567 gives 567.366.522-67; the padding keeps the width the same for small
             // row numbers.
             text(st, 3,
                  QStringLiteral("%1.%2.%3-%4")
                      .arg(i % 1000, 3, 10, QLatin1Char('0'))
                      .arg((i / 7) % 1000, 3, 10, QLatin1Char('0'))
                      .arg((i / 3) % 1000, 3, 10, QLatin1Char('0'))
                      .arg(i % 100, 2, 10, QLatin1Char('0'))
                      .toLatin1());
         });
    fill(dir + QStringLiteral("TblFilme.db"),
         "INSERT INTO TblFilme (Titulo, Data, Duracao, Distribuidora, Categoria, Genero) "
         "VALUES (?, ?, '01:45', 'DISTRIBUIDORA BRASIL', 'LANÇAMENTO', 'AÇÃO')",
         films, [](sqlite3_stmt *st, int i) {
             text(st, 1, QStringLiteral("FILME NÚMERO %1").arg(i).toUtf8());
             text(st, 2, date(i));
         });
    fill(dir + QStringLiteral("TblAlug.db"),
         "INSERT INTO TblAlug (Socio, Data, DataPrev, DataDevol) VALUES (?, ?, ?, ?)", rentals,
         [members](sqlite3_stmt *st, int i) {
             // Wraps round the members: with 1000 of them, rental 999 goes to member 1000 and
             // rental 1000 to member 1. The max avoids a division by zero when there are none.
             text(st, 1, memberName(1 + i % std::max(1, members)));
             text(st, 2, date(i));
             text(st, 3, date(i + 1));
             // Rentals 3, 6, 9 and so on get no return date, so a third of them stay open.
             if (i % 3)
                 text(st, 4, date(i + 2));
             else
                 sqlite3_bind_null(st, 4);
         });
    fill(dir + QStringLiteral("TblAlugFilme.DB"),
         "INSERT INTO TblAlugFilme (Controle, CodFil, TituFil) VALUES (?, ?, ?)", rentals,
         [films](sqlite3_stmt *st, int i) {
             // The number and the title come from the same value, so the row agrees with the film
             // it names.
             const int film = 1 + i % std::max(1, films);
             sqlite3_bind_int(st, 1, i);
             sqlite3_bind_int(st, 2, film);
             text(st, 3, QStringLiteral("FILME NÚMERO %1").arg(film).toUtf8());
         });
}

QString serverCopy(const BenchShop &shop, const QString &name)
{
    const QString admin = qEnvironmentVariable("ZENDRA_BENCH_PG");
    try {
        store::pg::Connection server(admin);
        // FORCE ends sessions still connected to the old database, which would otherwise make the
        // drop fail. A database cannot be dropped from within itself, hence the separate admin
        // connection.
        server.exec(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(name));
        server.exec(QStringLiteral("CREATE DATABASE %1").arg(name));
        store::pg::Connection bench(admin + QStringLiteral(" dbname=") + name);
        store::pg::copyFromFiles(bench, shop.path());
        // Gives the query planner statistics on the freshly copied rows.
        bench.exec(QStringLiteral("VACUUM ANALYZE"));
    } catch (const store::DataError &e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.message()));
        std::exit(1);
    }
    return admin + QStringLiteral(" dbname=") + name;
}

double peakMemoryMiB()
{
    return statusMiB("VmHWM:");
}

double residentMemoryMiB()
{
    return statusMiB("VmRSS:");
}

double resetPeakMemory()
{
#ifdef Q_OS_LINUX
    // Freed heap pages go back to the system before the peak is reset; the other way round they
    // would still count in the new peak.
    malloc_trim(0);
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    if (refs.open(QIODevice::WriteOnly))
        refs.write("5");
#endif
    return residentMemoryMiB();
}
