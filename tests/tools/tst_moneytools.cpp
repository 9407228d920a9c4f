// The companion programs and the counter's money: the demo shop's prices and
// payments, the lists as spreadsheets, and the manager's code tool.

#include "ProgramDir.h"
#include "core/ManagerCode.h"
#include "core/OperatorCode.h"
#include "store/Clock.h"
#include "store/Ledger.h"
#include "store/sqlite/FileLedger.h"

#include <QProcess>
#include <QtTest>

using namespace store::money;

namespace {
QString binary(const char *name)
{
    return qEnvironmentVariable("ZENDRA_BIN_DIR") + QLatin1Char('/') + QLatin1String(name);
}

// Runs a tool with the given input and returns its exit code, -1 after a crash. When out is given
// it receives standard output followed by standard error, so a check on it does not tell the two
// apart.
int run(const char *program, const QStringList &args, const QByteArray &input = {},
        QByteArray *out = nullptr)
{
    QProcess p;
    p.start(binary(program), args);
    if (!input.isEmpty())
        p.write(input);
    // Closed even when there is no input, so a tool that reads it sees the end at once.
    p.closeWriteChannel();
    p.waitForFinished(60000);
    if (out)
        *out = p.readAllStandardOutput() + p.readAllStandardError();
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}
} // namespace

// Lets the command line tools make or export a shop and then reads the result through the ledger
// and the code checks of the program itself. Most tests work on ProgramDir::defaultEngine(), so
// the same checks serve files and server. The tables must be made before the ledger is opened, and
// the date is taken from store::today() as the balances depend on it.
class TestMoneyTools : public QObject
{
    Q_OBJECT
private slots:
    void newShopHasNoPrice();
    void demoShopHasPricesPaymentsDebtsAndAReversal();
    void listsAsSpreadsheets();
    void managerCodeSetBesideTheOperators();
    void copiedToTheServerOwesTheSame();
};

void TestMoneyTools::newShopHasNoPrice()
{
    // Started with false, the location is left for the tool to fill, as zendra-tables refuses one
    // that already has tables. toolLocation() supplies the arguments that lead the tool to it.
    ProgramDir dir(ProgramDir::defaultEngine(), false);
    QVERIFY(dir.ok());
    QCOMPARE(run("zendra-tables", dir.toolLocation()), 0);
    auto ledger = dir.ledger();
    QVERIFY(ledger->available());
    QVERIFY(!ledger->pricesSet()); // the shop works as it always did
}

void TestMoneyTools::demoShopHasPricesPaymentsDebtsAndAReversal()
{
    ProgramDir dir(ProgramDir::defaultEngine(), false);
    QVERIFY(dir.ok());
    QByteArray out;
    QCOMPARE(
        run("zendra-tables", QStringList{QStringLiteral("--demo")} + dir.toolLocation(), {}, &out),
        0);
    auto ledger = dir.ledger();
    QVERIFY(ledger->pricesSet());
    // Taken once, so that the list of debts and the single balances below are worked out for the
    // same day.
    const QDate today = store::today();
    const std::vector<Debt> debts = ledger->debts(std::nullopt, 100, today);
    QVERIFY(!debts.empty());
    QVERIFY(std::any_of(debts.begin(), debts.end(),
                        [](const Debt &d) { return d.balance.lateDays > 0; }));
    const std::vector<Payment> payments = ledger->paymentsOn(today);
    QVERIFY(payments.size() > 5);
    QVERIFY(std::any_of(payments.begin(), payments.end(),
                        [](const Payment &p) { return p.estorna.has_value(); }));
    // The change is optional; a payment without it counts as zero and does not satisfy the check.
    QVERIFY(std::any_of(payments.begin(), payments.end(),
                        [](const Payment &p) { return p.troco.value_or(0) > 0; }));
    // Paid rentals owe nothing, and every debt is what its rental owes.
    for (const Debt &d : debts)
        QCOMPARE(ledger->owedBy(d.controle, today).owed, d.balance.owed);
    // Rental 2 of the sample shop is a paid one, the counterpart to the debts checked above.
    QCOMPARE(ledger->owedBy(2, today).owed, 0);
}

void TestMoneyTools::listsAsSpreadsheets()
{
    ProgramDir dir(ProgramDir::defaultEngine(), false);
    QVERIFY(dir.ok());
    QCOMPARE(run("zendra-tables", QStringList{QStringLiteral("--demo")} + dir.toolLocation()), 0);
    auto ledger = dir.ledger();
    const QString debts = dir.file(QStringLiteral("debitos.csv"));
    QByteArray out;
    QCOMPARE(run("zendra-print",
                 QStringList{QStringLiteral("debitos")} + dir.toolLocation() + QStringList{debts},
                 {}, &out),
             0);
    QFile file(debts);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = file.readAll().split('\n');
    // The file has to begin with the UTF-8 byte order mark, by which spreadsheet programs
    // recognise the encoding and show the accents correctly.
    QVERIFY(lines.first().startsWith(QByteArray("\xEF\xBB\xBF") +
                                     QStringLiteral("Controle;Sócio;").toUtf8()));
    const std::vector<Debt> all = ledger->debts(std::nullopt, 1000, store::today());
    // The last line also ends in a line break, so split() adds an empty piece: a header and two
    // rows give four pieces, and 4 - 2 = 2 debts.
    QCOMPARE(lines.size() - 2, int(all.size())); // header, rows, the empty end
    // The first row must be the first debt of the ledger, field by field, so the order of the
    // columns and the formats of date and amount are fixed here. trimmed() drops a carriage return
    // if the line ends in one.
    QCOMPARE(lines.at(1).trimmed(),
             (QString::number(all.front().controle) + QLatin1Char(';') + all.front().socio +
              QLatin1Char(';') + all.front().dataPrev.toString(QStringLiteral("dd/MM/yyyy")) +
              QLatin1Char(';') + QString::number(all.front().balance.lateDays) + QLatin1Char(';') +
              formatAmount(all.front().balance.owed))
                 .toUtf8());

    const QString payments = dir.file(QStringLiteral("pagamentos.csv"));
    QCOMPARE(
        run("zendra-print",
            QStringList{QStringLiteral("pagamentos")} + dir.toolLocation() + QStringList{payments},
            {}, &out),
        0);
    // The tool reports how many rows it wrote; the number has to equal the payments the ledger has
    // for today.
    QVERIFY2(out.contains(QByteArray::number(qsizetype(ledger->paymentsOn(store::today()).size())) +
                          " linha(s)"),
             out);
    // Only spreadsheets, and --dia only for the payments.
    QCOMPARE(run("zendra-print", QStringList{QStringLiteral("debitos")} + dir.toolLocation() +
                                     QStringList{dir.file(QStringLiteral("x.pdf"))}),
             2);
    // The date itself is valid; the call is refused as a usage error because this list takes no
    // day.
    QCOMPARE(run("zendra-print", QStringList{QStringLiteral("debitos"), QStringLiteral("--dia"),
                                             QStringLiteral("01/01/2028")} +
                                     dir.toolLocation() + QStringList{debts}),
             2);
}

void TestMoneyTools::managerCodeSetBesideTheOperators()
{
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("ZendraII.ini"));
    QCOMPARE(run("zendra-operator-code", {dir.path()}, "BALCAO\n"), 0);
    // Setting the operator's code must not set a manager's code along with it.
    QVERIFY(!core::managerCode::isSet(ini));
    QCOMPARE(run("zendra-operator-code", {QStringLiteral("--gerente"), dir.path()}, "GERENTE\n"),
             0);
    QVERIFY(core::managerCode::matches(QStringLiteral("GERENTE"), ini));
    // The two codes are not interchangeable: the operator's must fail where the manager's is asked
    // for.
    QVERIFY(!core::managerCode::matches(QStringLiteral("BALCAO"), ini));
    // Hashed as the operator's code is; the operator's code untouched.
    QSettings settings(ini, QSettings::IniFormat);
    const QString hash = settings.value(QStringLiteral("Zendra/ManagerCodeHash")).toString();
    // The stored value has to have the form of a hash, and the next check makes sure that the
    // typed code does not appear in it.
    QVERIFY(core::operatorCode::isWellFormed(hash));
    QVERIFY(!hash.contains(QLatin1String("GERENTE")));
    QVERIFY(core::operatorCode::matches(
        QStringLiteral("BALCAO"),
        settings.value(QStringLiteral("Zendra/OperatorCodeHash")).toString()));
}

void TestMoneyTools::copiedToTheServerOwesTheSame()
{
    // The copy needs a server as its target, so the test has no meaning when the run is set to
    // files.
    if (ProgramDir::defaultEngine() != ProgramDir::Engine::Server)
        QSKIP("about the server");
    QTemporaryDir files;
    // The source is always a shop in files, filled with the sample data; the copy below only reads
    // from it.
    QCOMPARE(run("zendra-tables", {QStringLiteral("--demo"), files.path()}), 0);
    ProgramDir server(ProgramDir::Engine::Server, false);
    QVERIFY(server.ok());
    QByteArray out;
    QCOMPARE(run("zendra-tables",
                 {QStringLiteral("--copiar"), files.path(), QStringLiteral("--servidor"),
                  server.server()},
                 {}, &out),
             0);
    auto there = server.ledger();
    // The slash is added because the temporary folder's path has none at its end.
    auto here = store::sqlite::openLedger(files.path() + QLatin1Char('/'));
    const QDate today = store::today();
    const auto a = here->debts(std::nullopt, 1000, today);
    const auto b = there->debts(std::nullopt, 1000, today);
    // The sizes are compared first, since the loop uses the indexes of one list on the other.
    QCOMPARE(b.size(), a.size());
    for (std::size_t i = 0; i < a.size(); ++i)
        QCOMPARE(b[i].balance.owed, a[i].balance.owed);
    QCOMPARE(there->paymentsOn(today).size(), here->paymentsOn(today).size());
    // The payments' codes go on past the copied ones.
    const Payment next = there->pay({a.front().controle, 1, QStringLiteral("Pix"), std::nullopt});
    // Holds because the sample payments are all of today and numbered from 1 without gaps: with 12
    // copied, the next code is 13. The new payment goes to the server only, so the count in the
    // files is unchanged.
    QCOMPARE(next.codigo, qint64(here->paymentsOn(today).size()) + 1);
}

QTEST_GUILESS_MAIN(TestMoneyTools)
#include "tst_moneytools.moc"
