// What a rental owes and the "Débitos em aberto" list at 10^6 rentals and
// 3·10^6 payments (one rental in ten owing), through the store's ledger,
// against the bare SQL of the same sums on one SQLite connection.

#include "BenchShop.h"
#include "store/Clock.h"
#include "store/Ledger.h"
#include "store/sqlite/FileLedger.h"
#include "store/Schema.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>
#include <memory>
#include <random>
#include <sqlite3.h>

namespace {

// Times one rental's balance and the list of debtors, each through the ledger and, but for the
// whole list, through plain SQL as a baseline. Both sides read the same files, filled once so that
// the answers are known beforehand: rentals 10, 20, 30 and so on owe, the others do not. The list
// benchmarks check their results against that pattern and report an error when they differ. The
// shop must therefore be complete before the ledger or the baseline connection opens its files.
// Changing the fill means changing those checks too.
constexpr int rentals = 1'000'000;
constexpr int screenful = 64; // what the list reads before it shows

// Stops the whole program on an SQL error, so that no benchmark runs on a half-filled shop.
void run(sqlite3 *db, const char *sql)
{
    char *err = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &err) != SQLITE_OK) {
        std::fprintf(stderr, "%s: %s\n", sql, err);
        std::abort();
    }
}

// Every rental on time with one film of R$ 5,00 and three payments: R$ 5,00
// in all, or R$ 3,00 for one rental in ten, which then owes R$ 2,00.
struct MoneyShop
{
    // A thousand films and no rentals: the constructor below adds the rentals itself, with
    // Controle expected to run from 1 to 1,000,000.
    BenchShop shop{1000, 1000, 0};

    MoneyShop()
    {
        const QString dir = shop.path();
        sqlite3 *db = nullptr;
        // The main database is an empty one in memory; the table files are attached to it, so one
        // statement can read from one file and write to another.
        sqlite3_open(":memory:", &db);
        for (const store::TableDef *def :
             {&store::schema::alug(), &store::schema::alugFilme(), &store::schema::preco(),
              &store::schema::cobranca(), &store::schema::pagamento()}) {
            const QByteArray sql =
                QStringLiteral("ATTACH '%1%2' AS %3")
                    .arg(dir, QLatin1String(def->fileName), QLatin1String(def->tableName))
                    .toUtf8();
            run(db, sql.constData());
        }
        // The journal modes are set before BEGIN because SQLite does not change them inside a
        // transaction. Without a journal there is no rollback, which is acceptable for files made
        // only for this run.
        run(db, "PRAGMA TblAlug.journal_mode=OFF; PRAGMA TblAlugFilme.journal_mode=OFF; "
                "PRAGMA TblCobranca.journal_mode=OFF; PRAGMA TblPagamento.journal_mode=OFF; "
                "PRAGMA synchronous=OFF; BEGIN");
        run(db, "INSERT INTO TblPreco VALUES ('LANÇAMENTO', 500, 1, 100)");
        // Returned on the very day it was due, so no late days arise, whatever today's date is.
        run(db, "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1000000) "
                "INSERT INTO TblAlug (Socio, Data, DataPrev, DataDevol) "
                "SELECT 'SÓCIO NÚMERO ' || i, '2026-01-01', '2026-01-02', '2026-01-02' FROM n");
        // Film codes stay within the 1000 films made: rental 999 gets film 1000, and rental 1000
        // gets film 1.
        run(db, "INSERT INTO TblAlugFilme (Controle, CodFil, TituFil) "
                "SELECT Controle, 1 + Controle % 1000, 'FILME' FROM TblAlug");
        // Copies Cont from the rows just inserted, so it has to follow them; the balance query
        // joins charges to films by that number.
        run(db, "INSERT INTO TblCobranca SELECT Cont, Controle, 'LANÇAMENTO', 500, 100 "
                "FROM TblAlugFilme");
        // Amounts are in centavos. Rental 7 pays 100 + 200 + 200 = 500 and owes nothing; rental 10
        // pays 100 three times, 300 of 500, and owes 200.
        run(db, "INSERT INTO TblPagamento (Controle, Momento, Valor, Forma, Refere) "
                "SELECT a.Controle, '2026-01-01 10:00:00', "
                "CASE WHEN a.Controle % 10 = 0 THEN 100 WHEN k.j = 1 THEN 100 ELSE 200 END, "
                "'Pix', 'Aluguel' FROM TblAlug a, (SELECT 1 AS j UNION ALL SELECT 2 UNION ALL "
                "SELECT 3) k ORDER BY a.Controle, k.j");
        run(db, "COMMIT");
        sqlite3_close(db);
        // The same day that the plain SQL benchmarks bind as text; the two must be changed
        // together.
        store::setToday(QDate(2026, 2, 1));
    }
};

MoneyShop &moneyShop()
{
    static MoneyShop shop;
    return shop;
}

// The same sums written straight in SQL, prepared once, on one connection.
struct BareSql
{
    sqlite3 *db = nullptr;
    sqlite3_stmt *one = nullptr;
    sqlite3_stmt *list = nullptr;
    BareSql()
    {
        sqlite3_open(":memory:", &db);
        const QString dir = moneyShop().shop.path();
        for (const char *name : {"TblAlug", "TblAlugFilme", "TblCobranca", "TblPagamento"}) {
            // Looked up by name to get the file name. Each name in the outer list must also be in
            // the inner one, or def stays null and is dereferenced below.
            const store::TableDef *def = nullptr;
            for (const store::TableDef *d :
                 {&store::schema::alug(), &store::schema::alugFilme(), &store::schema::cobranca(),
                  &store::schema::pagamento()})
                if (qstrcmp(d->tableName, name) == 0)
                    def = d;
            run(db, QStringLiteral("ATTACH '%1%2' AS %3")
                        .arg(dir, QLatin1String(def->fileName), QLatin1String(name))
                        .toUtf8()
                        .constData());
        }
        // Charges, plus days late times the daily fines, less payments. MAX keeps an early return
        // from lowering the debt, and COALESCE turns a sum over no rows into 0. For rental 10: 500
        // + 0 * 100 - 300 = 200. In both statements ?1 is the day that stands in for a missing
        // return date.
        const char *owed =
            "(SELECT COALESCE(SUM(c.Valor), 0) FROM TblAlugFilme f JOIN TblCobranca c "
            "ON c.Cont = f.Cont WHERE f.Controle = a.Controle) + "
            "MAX(0, julianday(COALESCE(a.DataDevol, ?1)) - julianday(a.DataPrev)) * "
            "(SELECT COALESCE(SUM(c.Multa), 0) FROM TblAlugFilme f JOIN TblCobranca c "
            "ON c.Cont = f.Cont WHERE f.Controle = a.Controle) - "
            "(SELECT COALESCE(SUM(p.Valor), 0) FROM TblPagamento p WHERE p.Controle = a.Controle)";
        sqlite3_prepare_v2(
            db,
            (QByteArray("SELECT ") + owed + " FROM TblAlug a WHERE a.Controle = ?2").constData(),
            -1, &one, nullptr);
        // The inner query names the sum so that the outer one can filter on it. Here ?2 is the row
        // limit, while in the statement above it is the rental.
        sqlite3_prepare_v2(db,
                           (QByteArray("SELECT * FROM (SELECT a.Controle, a.Socio, ") + owed +
                            " AS owed FROM TblAlug a ORDER BY a.Controle) WHERE owed > 0 LIMIT ?2")
                               .constData(),
                           -1, &list, nullptr);
    }
};

BareSql &bare()
{
    static BareSql sql;
    return sql;
}

// The seed is fixed, but the generator is shared and never restarted, so the ledger and the plain
// SQL draw different rentals from one sequence. Both ends of the range are included.
qint64 randomRental()
{
    static std::mt19937 random(25);
    return std::uniform_int_distribution<qint64>(1, rentals)(random);
}

void OwedByOne(benchmark::State &state)
{
    auto ledger = store::sqlite::openLedger(moneyShop().shop.path());
    const QDate today = store::today();
    for (auto _ : state)
        benchmark::DoNotOptimize(ledger->owedBy(randomRental(), today).owed);
}

void OwedByOneBareSql(benchmark::State &state)
{
    BareSql &sql = bare();
    for (auto _ : state) {
        // SQLITE_STATIC tells SQLite not to copy the text, which is fine for a literal that lives
        // as long as the program.
        sqlite3_bind_text(sql.one, 1, "2026-02-01", -1, SQLITE_STATIC);
        sqlite3_bind_int64(sql.one, 2, randomRental());
        sqlite3_step(sql.one);
        // The day difference makes the sum a floating-point value; reading it as an integer loses
        // nothing, since dates without a time differ by whole days.
        benchmark::DoNotOptimize(sqlite3_column_int64(sql.one, 0));
        // Needed before the next round, because SQLite refuses to bind to a statement that has
        // been stepped and not reset.
        sqlite3_reset(sql.one);
    }
}

void DebtsFirstScreen(benchmark::State &state)
{
    auto ledger = store::sqlite::openLedger(moneyShop().shop.path());
    const QDate today = store::today();
    for (auto _ : state) {
        const auto debts = ledger->debts(std::nullopt, screenful, today);
        // With one debtor in ten, the 64th must be rental 640.
        if (debts.size() != screenful || debts.back().controle != 10 * screenful)
            state.SkipWithError("wrong list");
        benchmark::DoNotOptimize(debts.data());
    }
}

void DebtsFirstScreenBareSql(benchmark::State &state)
{
    BareSql &sql = bare();
    for (auto _ : state) {
        sqlite3_bind_text(sql.list, 1, "2026-02-01", -1, SQLITE_STATIC);
        sqlite3_bind_int(sql.list, 2, screenful);
        int rows = 0;
        // Steps through to the end, so that all 64 rows are computed within the timing.
        while (sqlite3_step(sql.list) == SQLITE_ROW)
            ++rows;
        sqlite3_reset(sql.list);
        if (rows != screenful)
            state.SkipWithError("wrong list");
    }
}

// The whole list, page by page as scrolling reads it, to its end.
void DebtsWholeList(benchmark::State &state)
{
    auto ledger = store::sqlite::openLedger(moneyShop().shop.path());
    const QDate today = store::today();
    for (auto _ : state) {
        std::size_t count = 0;
        std::optional<qint64> after;
        // The last Controle of a page is where the next one starts. The 100,000 debtors fill
        // exactly 100 pages, so a further, empty page is read before the short-page test ends the
        // loop.
        for (;;) {
            const auto part = ledger->debts(after, 1000, today);
            count += part.size();
            if (part.size() < 1000)
                break;
            after = part.back().controle;
        }
        if (count != rentals / 10)
            state.SkipWithError("wrong list");
    }
}

BENCHMARK(OwedByOne)->Unit(benchmark::kMicrosecond);
BENCHMARK(OwedByOneBareSql)->Unit(benchmark::kMicrosecond);
BENCHMARK(DebtsFirstScreen)->Unit(benchmark::kMillisecond);
BENCHMARK(DebtsFirstScreenBareSql)->Unit(benchmark::kMillisecond);
BENCHMARK(DebtsWholeList)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    moneyShop(); // made before any timing
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
