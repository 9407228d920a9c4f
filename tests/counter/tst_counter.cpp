// The scanning counter driven from the keyboard as a reader types (the code,
// then Enter), on the files and on the server; every case reads the tables
// back. The rental editor's own rental is the yardstick for the rows stored.

#include "../rentals/Fixture.h"
#include "WhenShown.h"
#include "ui/DBGrid.h"
#include "ui/DBLookupComboBox.h"
#include "core/Cpf.h"
#include "counter/CopiesWindow.h"
#include "counter/CounterWindow.h"
#include "counter/MemberChoice.h"
#include "counter/Scan.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QSpinBox>
#include <QTableWidget>
#include <QtTest>
#include <map>

using counter::CounterWindow;
using counter::Scan;

namespace {

// Prices, periods and debts as a shop with money would answer them.
class ShopMoney : public counter::CounterMoney
{
public:
    // Prices are in centavos: {650, 1} is R$ 6,50 for one day.
    std::map<QString, std::pair<qint64, int>> prices; // category -> price, days
    std::map<QString, qint64> memberOwes;
    // One amount for whichever rental is asked about; the tests using it store a single rental.
    qint64 rentalOwes = 0;
    bool managerSays = true;
    QList<qint64> paymentsOpened;
    QStringList managerAsked;

    // No value means that the category has no price, which differs from a price of 0.
    std::optional<qint64> price(const QString &category) override
    {
        auto it = prices.find(category);
        return it == prices.end() ? std::nullopt : std::optional<qint64>(it->second.first);
    }
    // The film that has to come back first sets the date for the whole rental: categories with 1
    // and 3 days give 1. Categories without an entry are passed over, and if none has one there is
    // no value.
    std::optional<int> days(const QStringList &categories) override
    {
        std::optional<int> shortest;
        for (const QString &c : categories)
            if (auto it = prices.find(c); it != prices.end())
                shortest = shortest ? std::min(*shortest, it->second.second) : it->second.second;
        return shortest;
    }
    qint64 owedByMember(const QString &socio) override
    {
        auto it = memberOwes.find(socio);
        return it == memberOwes.end() ? 0 : it->second;
    }
    qint64 owedByRental(qint64) override { return rentalOwes; }
    qint64 lateFee(qint64) override { return 0; }
    // Only noted down, so a test can see which rental was to be paid without a payment window
    // holding it up.
    void openPayment(qint64 controle, QWidget *) override { paymentsOpened << controle; }
    bool managerAgrees(const QString &reason, QWidget *) override
    {
        managerAsked << reason;
        return managerSays;
    }
};

// The counter window on a desk's shop, shown and active.
struct Counter
{
    // Waits for the window to become active, because read() and key() type into
    // QApplication::focusWidget(), which is null while no window of the program has the focus. The
    // money object is shared, so a test can keep its own pointer and look at what was asked.
    explicit Counter(std::shared_ptr<counter::CounterMoney> money = std::make_shared<counter::NoMoney>())
        : window(std::move(money))
    {
        window.show();
        if (!QTest::qWaitForWindowActive(&window))
            qWarning("the counter window is not active");
    }
    // A reader: the code, then Enter, into whatever has the focus.
    void read(const QString &code)
    {
        QWidget *target = QApplication::focusWidget();
        QTest::keyClicks(target, code, Qt::NoModifier, 5);
        // The focus is asked for again and not taken from target, as typing may already have moved
        // it, for instance out of a filled mask.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    }
    void key(Qt::Key k) { QTest::keyClick(QApplication::focusWidget(), k); }
    QString result() const { return window.ResultText->text(); }
    int films() const { return window.FilmGrid->rowCount(); }
    CounterWindow window;
};

QString dmy(const QDate &d)
{
    return d.toString(QStringLiteral("dd/MM/yyyy"));
}

} // namespace

class TestCounter : public QObject
{
    Q_OBJECT
private slots:
    // Fixed for every case, so the dates in the expected texts hold on whatever day the tests run;
    // cleanup() follows each case, a failed one included.
    void init() { store::setToday(QDate(2026, 12, 21)); }
    void cleanup() { store::setToday(QDate()); }

    void readScan_data();
    void readScan();
    void cpf_data();
    void cpf();
    void moneyText();

    void rentalReadsAsTheEditorsOwn();
    void memberByCpfOrName();
    void memberWhoIsLateAskedFirst();
    void noCopyNamesItsHolder();
    void managerLetsTheLastCopyGo();
    void escUndoesOneStepAtATime();
    void returnWholeRentalByOneFilm();
    void otherCounterTookTheLastCopy();
    void pricesSetDueDateAndPayment();
    void contactAndCpfWarnings();
    void copiesFromTheCounter();
    void everyControlIsNamed();
};

void TestCounter::readScan_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("kind");
    // 0 wherever the scan carries no number to look up, as for a CPF or a name.
    QTest::addColumn<qint64>("code");
    QTest::addColumn<QString>("text");
    using K = Scan::Kind;
    QTest::newRow("member card") << "S123" << int(K::Member) << qint64(123) << "S123";
    // Either case of the letter is accepted, but text keeps what was typed.
    QTest::newRow("member card, small letter") << "s7" << int(K::Member) << qint64(7) << "s7";
    QTest::newRow("film label") << "F45" << int(K::Film) << qint64(45) << "F45";
    QTest::newRow("film label with blanks") << " F45 " << int(K::Film) << qint64(45) << "F45";
    // Typed with or without its mask, a CPF comes back in the masked form.
    QTest::newRow("cpf, digits") << "11144477735" << int(K::Cpf) << qint64(0) << "111.444.777-35";
    QTest::newRow("cpf, masked") << "111.444.777-35" << int(K::Cpf) << qint64(0) << "111.444.777-35";
    QTest::newRow("other digits") << "42" << int(K::Number) << qint64(42) << "42";
    // One digit short of a CPF, so it is an ordinary number.
    QTest::newRow("ten digits") << "1114447773" << int(K::Number) << qint64(1114447773) << "1114447773";
    QTest::newRow("name") << "maria" << int(K::Name) << qint64(0) << "maria";
    // The letter makes a label only when nothing but digits follows it; otherwise names with S or
    // F in front could not be searched for.
    QTest::newRow("name starting as a label") << "FULANO" << int(K::Name) << qint64(0) << "FULANO";
    QTest::newRow("letter, digits, letter") << "S12X" << int(K::Name) << qint64(0) << "S12X";
    QTest::newRow("punctuation") << "12-3" << int(K::Unknown) << qint64(0) << "12-3";
    QTest::newRow("nothing") << "  " << int(K::Nothing) << qint64(0) << "";
}

void TestCounter::readScan()
{
    QFETCH(QString, typed);
    QFETCH(int, kind);
    QFETCH(qint64, code);
    QFETCH(QString, text);
    const Scan scan = counter::readScan(typed);
    QCOMPARE(int(scan.kind), kind);
    QCOMPARE(scan.code, code);
    QCOMPARE(scan.text, text);
}

void TestCounter::cpf_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("valid");
    QTest::newRow("right, masked") << "111.444.777-35" << true;
    QTest::newRow("right, digits") << "52998224725" << true;
    // The first sum, 210, leaves 1, and 11 - 1 = 10 has to be written as 0. The second sum, 255,
    // leaves 2 and gives 9.
    QTest::newRow("first check digit 0") << "123.456.789-09" << true;
    QTest::newRow("second check digit wrong") << "111.444.777-36" << false;
    QTest::newRow("first check digit wrong") << "111.444.777-25" << false;
    // Its check digits are arithmetically right, so this is refused by a rule of its own.
    QTest::newRow("all alike") << "111.111.111-11" << false;
    QTest::newRow("too short") << "1114447773" << false;
    QTest::newRow("mask half typed") << "111.444.7__-__" << false;
}

void TestCounter::cpf()
{
    QFETCH(QString, typed);
    QFETCH(bool, valid);
    // The text goes in as typed, so valid() itself has to cope with the mask and with its unfilled
    // places.
    QCOMPARE(core::cpf::valid(typed), valid);
}

void TestCounter::moneyText()
{
    // Amounts are in centavos. The blank is a no-break space (U+00A0), so a comparison with an
    // ordinary blank would fail, and a minus sign stands before the currency.
    QCOMPARE(counter::moneyText(123456), QStringLiteral("R$\u00a01.234,56"));
    QCOMPARE(counter::moneyText(5), QStringLiteral("R$\u00a00,05"));
    QCOMPARE(counter::moneyText(-250), QStringLiteral("-R$\u00a02,50"));
}

// The same member and films rented once through the rental list, the editor
// and the film picker, once at the counter: the rows differ only in their keys.
void TestCounter::rentalReadsAsTheEditorsOwn()
{
    RentalDesk desk;
    desk.members({"ANA SOUZA", "BRUNO LIMA"});
    desk.films({"ÁGUIA DE FOGO", "MATRIX", "TITANIC"});
    desk.dir->exec("TblFilme", "UPDATE TblFilme SET Categoria = 'COMUM'");
    QVERIFY(desk.start());
    const QDate today = store::today();

    // Each whenShown is set up before the click that opens its window: a modal window holds up the
    // calling code until it closes, so the steps inside it have to be waiting already. showModal()
    // below sets the whole chain going.
    whenShown(FrmAlug, [&] {
        whenShown(FrmAluguel, [&] {
            QTest::keyClicks(FrmAluguel->DBLookupComboBox1, QStringLiteral("br"));
            // The same order as F3, F1, F2 at the counter, since the stored rows are compared one
            // by one in order.
            for (int row : {2, 0, 1}) {
                whenShown(FrmCstFilme, [&, row] {
                    FrmCstFilme->DBGrid1->setCurrentIndex(FrmCstFilme->DBGrid1->model()->index(row, 0));
                    click(FrmCstFilme->BitBtn2);
                });
                click(FrmAluguel->BitBtn1);
            }
            click(FrmAluguel->BitBtn4);
        });
        click(FrmAlug->BitBtn1);
        click(FrmAlug->BitBtn4);
    });
    FrmAlug->showModal();

    // The rental just made holds one copy of each film. A film without a number set counts as one
    // copy, so the counter would refuse all three.
    for (qint64 film : {1, 2, 3})
        counter::openShop()->setCopies(film, 2);
    Counter c;
    // read() types into whatever has the focus, so the codes below reach the scan box only if it
    // has the focus from the start.
    QVERIFY(c.window.ScanBox->hasFocus());
    c.read("S2");
    QVERIFY2(c.window.MemberText->text().contains("BRUNO LIMA"), qPrintable(c.result()));
    for (const char *film : {"F3", "F1", "F2"})
        c.read(film);
    QCOMPARE(c.films(), 3);
    QCOMPARE(c.window.DueDateBox->text(), dmy(today.addDays(1)));
    c.key(Qt::Key_F10);
    QVERIFY2(c.result().startsWith("Aluguel 2 gravado: 3 filme(s) para BRUNO LIMA"), qPrintable(c.result()));
    QVERIFY(c.window.ScanBox->hasFocus());

    const auto rentals = desk.rows("TblAlug");
    QCOMPARE(rentals.size(), 2);
    // mid(1) leaves out the rental's own key, the one column that has to differ.
    QCOMPARE(rentals[1].mid(1), rentals[0].mid(1));
    // The yardstick is checked as well, so two rows that are wrong in the same way do not pass.
    // The empty last column means not yet returned.
    QCOMPARE(rentals[0].mid(1), (QVariantList{"BRUNO LIMA", isoDate(today), isoDate(today.addDays(1)), QVariant()}));
    const auto films = desk.rows("TblAlugFilme");
    QCOMPARE(films.size(), 6);
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(films[i + 3][1], QVariant(qint64(2)));
        // Leaves out the row's key and the rental's key; the rental's was checked on the line
        // above.
        QCOMPARE(films[i + 3].mid(2), films[i].mid(2));
    }
    // One message box only: the editor's own.
    QCOMPARE(desk.boxes.size(), 1);
}

void TestCounter::memberByCpfOrName()
{
    RentalDesk desk;
    desk.members({"MARIA SOUZA", "MARCOS LIMA", "JOANA"});
    // Stored with its mask while the reader sends bare digits, so the search has to treat both
    // forms as one.
    desk.dir->exec("TblSocio", "UPDATE TblSocio SET CPF = '529.982.247-25' WHERE Codigo = 3");
    QVERIFY(desk.start());
    Counter c;
    c.read("52998224725");
    QVERIFY2(c.window.MemberText->text().startsWith("Sócio 3: JOANA"), qPrintable(c.window.MemberText->text()));
    c.key(Qt::Key_Escape);
    QVERIFY(c.window.MemberText->text().isEmpty());

    // Set before "mar" is read, because the choice opens within that call and read() does not
    // return until it is closed.
    whenShown([] { return QApplication::activeModalWidget(); }, [] {
        auto *choice = qobject_cast<counter::MemberChoice *>(QApplication::activeModalWidget());
        QVERIFY(choice);
        QCOMPARE(choice->List->count(), 2);
        // The list goes by name and not by code: MARCOS, member 2, stands before MARIA, member 1.
        // One step down therefore takes member 1.
        QCOMPARE(choice->List->item(0)->text(), QStringLiteral("2 - MARCOS LIMA"));
        QTest::keyClick(choice->List, Qt::Key_Down);
        QTest::keyClick(choice->List, Qt::Key_Return);
    });
    c.read("mar");
    QVERIFY2(c.window.MemberText->text().startsWith("Sócio 1: MARIA SOUZA"), qPrintable(c.window.MemberText->text()));
    // The focus comes back only once the counter window is active again after the dialog, which
    // takes a few events; a plain check could run too early.
    QTRY_VERIFY(c.window.ScanBox->hasFocus());
    c.key(Qt::Key_Escape);
    c.read("S9");
    QCOMPARE(c.result(), QStringLiteral("Nenhum sócio encontrado para \"S9\"."));
}

void TestCounter::memberWhoIsLateAskedFirst()
{
    RentalDesk desk;
    desk.members({"ANA"});
    // Due on 3 December and never returned, so it is late on the fixed day, the 21st.
    desk.rental("ANA", "2026-12-01", "2026-12-03");
    QVERIFY(desk.start());
    Counter c;
    // Answers the next box with No; after that the list is used up and the second reading is
    // answered Yes.
    desk.answers = {false};
    c.read("S1");
    QCOMPARE(desk.boxTexts(), QStringList{"ANA tem 1 aluguel atrasado. Alugar mesmo assim?"});
    // With No the member is not taken, so the next reading starts from an empty counter.
    QVERIFY(c.window.MemberText->text().isEmpty());
    c.read("S1"); // answered Yes now
    QVERIFY(c.window.MemberText->text().contains("Aluguéis em aberto: 1, atrasados: 1"));
    QVERIFY(c.window.WarningText->text().contains("atrasado"));
}

void TestCounter::noCopyNamesItsHolder()
{
    RentalDesk desk;
    desk.members({"ANA", "BETO"});
    desk.films({"MATRIX"});
    // The holder is no member in the register; the refusal takes the name from the rental itself.
    desk.rental("FULANO DE TAL", "2026-12-20", "2026-12-21");
    desk.rentalFilm(1, 1, "MATRIX");
    QVERIFY(desk.start());
    Counter c;
    c.read("S2");
    c.read("F1");
    const QString refusal =
        "Sem cópia disponível: está no aluguel 1, de FULANO DE TAL, com devolução prevista para 21/12/2026.";
    // The film is named first and then the reason, so the person at the counter sees which label
    // was read.
    QCOMPARE(c.result(), "1 - MATRIX\n" + refusal);
    // Asked whether to go on with the manager's code, which no shop without
    // money has: the film stays out of the rental.
    QCOMPARE(desk.boxes.size(), 2);
    QCOMPARE(desk.boxes[0].text, refusal + "\nAlugar mesmo assim, com o código do gerente?");
    QVERIFY(desk.boxes[1].text.startsWith("O código do gerente não foi definido."));
    QCOMPARE(c.films(), 0);
    // With no film on the list F10 only asks for one; the single row counted below is the holder's
    // rental from the start.
    c.key(Qt::Key_F10);
    QCOMPARE(c.result(), QStringLiteral("Leia os filmes do aluguel."));
    QCOMPARE(desk.rows("TblAlug").size(), 1);
}

void TestCounter::managerLetsTheLastCopyGo()
{
    RentalDesk desk;
    desk.members({"ANA"});
    desk.films({"MATRIX"});
    QVERIFY(desk.start());
    // Kept here as well as in the window, so managerAsked can be read afterwards.
    auto money = std::make_shared<ShopMoney>();
    Counter c(money);
    c.read("S1");
    c.read("F1");
    c.read("F1"); // the one copy is already in this rental
    QCOMPARE(money->managerAsked, QStringList{"Alugar MATRIX sem cópia na prateleira"});
    QCOMPARE(desk.boxes.front().text, QStringLiteral("Sem cópia disponível: está neste aluguel.\n"
                                                     "Alugar mesmo assim, com o código do gerente?"));
    QCOMPARE(c.films(), 2);
    // Column 4 shows the copies left; here it says that the manager let the film go without one.
    QCOMPARE(c.window.FilmGrid->item(1, 4)->text(), QStringLiteral("nenhuma (gerente)"));
    c.key(Qt::Key_F10);
    // The same film is stored twice, one row for each reading.
    QCOMPARE(desk.rows("TblAlugFilme").size(), 2);
}

void TestCounter::escUndoesOneStepAtATime()
{
    RentalDesk desk;
    desk.members({"ANA"});
    desk.films({"UM", "DOIS"});
    desk.dir->exec("TblFilme", "UPDATE TblFilme SET Titulo = 'DOIS' WHERE Codigo = 2");
    QVERIFY(desk.start());
    Counter c;
    c.read("S1");
    c.read("F1");
    c.read("F2");
    // Typed without Enter, so it is still text in the box. The five presses of Esc below take
    // back, in turn, this text, the last film, the first film, the member and at last the window.
    QTest::keyClicks(c.window.ScanBox, "F9");
    c.key(Qt::Key_Escape); // the half-typed code
    QCOMPARE(c.window.ScanBox->text(), QString());
    QCOMPARE(c.films(), 2);
    c.key(Qt::Key_Escape);
    QCOMPARE(c.films(), 1);
    QCOMPARE(c.result(), QStringLiteral("2 - DOIS retirado do aluguel."));
    c.key(Qt::Key_Escape);
    QCOMPARE(c.films(), 0);
    QVERIFY(!c.window.MemberText->text().isEmpty());
    c.key(Qt::Key_Escape);
    QVERIFY(c.window.MemberText->text().isEmpty());
    QVERIFY(c.window.isVisible());
    c.key(Qt::Key_Escape);
    QVERIFY(!c.window.isVisible());
    // Everything taken back was only on the screen; no step before F10 writes a rental.
    QVERIFY(desk.rows("TblAlug").isEmpty());
}

void TestCounter::returnWholeRentalByOneFilm()
{
    RentalDesk desk;
    desk.films({"UM", "DOIS", "TRES"});
    desk.rental("ANA", "2026-12-10", "2026-12-18");
    desk.rentalFilm(1, 1, "UM");
    desk.rentalFilm(1, 2, "DOIS");
    desk.rental("BETO", "2026-12-15", "2026-12-25");
    // Film 2 is now open in two rentals, so reading its label alone does not say which one is
    // meant.
    desk.rentalFilm(2, 2, "DOIS");
    QVERIFY(desk.start());
    Counter c;
    c.key(Qt::Key_F6);
    QVERIFY(c.window.ReturnButton->isChecked());
    c.read("F2");
    // The oldest rental holding it, with the other named.
    QVERIFY2(c.window.MemberText->text().startsWith("Aluguel 1 de ANA: alugado em 10/12/2026, "
                                                    "devolução prevista para 18/12/2026.\nDias de atraso: 3."),
             qPrintable(c.window.MemberText->text()));
    QVERIFY(c.result().contains("O filme também está em aberto no aluguel 2, de BETO."));
    // One label brings up every film of the rental, although UM was never read.
    QCOMPARE(c.films(), 2);
    c.key(Qt::Key_F10);
    QCOMPARE(c.result(), QStringLiteral("Aluguel 1 devolvido em 21/12/2026: 2 filme(s) de ANA."));
    const auto rows = desk.rows("TblAlug");
    // Column 4 is the day of return. Only the rental shown is closed; BETO's, holding the same
    // film, stays open.
    QCOMPARE(rows[0][4], QVariant("2026-12-21"));
    QCOMPARE(rows[1][4], QVariant());
    QVERIFY(desk.boxes.isEmpty());
    // Film 1 was in the returned rental only, so it is now in no open one.
    c.read("F1");
    QCOMPARE(c.result(), QStringLiteral("O filme 1 - UM não está em nenhum aluguel em aberto."));
    // In return mode a member's card is refused with a hint, as a return starts from a film.
    c.read("S1");
    QCOMPARE(c.result(), QStringLiteral("Na devolução, leia a etiqueta do filme."));
}

// While this counter holds the last copy on its list, another counter (its
// own connection) rents it: this one's F10 stores nothing and names the holder.
void TestCounter::otherCounterTookTheLastCopy()
{
    RentalDesk desk;
    desk.members({"ANA"});
    desk.films({"UM", "DOIS"});
    QVERIFY(desk.start());
    Counter c;
    c.read("S1");
    c.read("F1");
    c.read("F2");
    auto other = counter::openShop();
    const QDate today = store::today();
    // Stored straight through the second connection, after this counter has already accepted film
    // 2.
    QVERIFY(other->storeRental({"BETO", today, today.addDays(3), {2}, {}}).stored());
    // The copies have to be counted again while storing: what was free when the label was read may
    // be gone by now.
    c.key(Qt::Key_F10);
    QVERIFY2(c.result().startsWith("Nada foi gravado: 2 - DOIS acabou de sair em outro terminal"),
             qPrintable(c.result()));
    QVERIFY(c.result().contains("está no aluguel 1, de BETO, com devolução prevista para 24/12/2026."));
    // That one row is BETO's; film 1 was not stored by itself either, as a rental goes in whole or
    // not at all.
    QCOMPARE(desk.rows("TblAlug").size(), 1);
    // Only the film that was taken leaves the list, so a second F10 can store the rest.
    QCOMPARE(c.films(), 1);
    c.key(Qt::Key_F10); // the rest, when the member wants it
    QCOMPARE(desk.rows("TblAlug").size(), 2);
    // One film row for each rental: DOIS for BETO and UM for ANA.
    QCOMPARE(desk.rows("TblAlugFilme").size(), 2);
}

void TestCounter::pricesSetDueDateAndPayment()
{
    RentalDesk desk;
    desk.members({"ANA"});
    desk.films({"NOVO", "VELHO", "SEM"});
    desk.dir->exec("TblFilme", "UPDATE TblFilme SET Categoria = 'LANÇAMENTO' WHERE Codigo = 1");
    desk.dir->exec("TblFilme", "UPDATE TblFilme SET Categoria = 'COMUM' WHERE Codigo = 2");
    QVERIFY(desk.start());
    auto money = std::make_shared<ShopMoney>();
    money->prices = {{"LANÇAMENTO", {650, 1}}, {"COMUM", {400, 3}}};
    // What the two priced films come to, 650 + 400 centavos.
    money->rentalOwes = 1050;
    Counter c(money);
    c.read("S1");
    c.read("F2");
    QCOMPARE(c.window.DueDateBox->text(), dmy(store::today().addDays(3)));
    c.read("F1");
    // The new film may stay out one day only, so it pulls the date of the whole rental in from
    // three days.
    QCOMPARE(c.window.DueDateBox->text(), dmy(store::today().addDays(1)));
    c.read("F3");
    // A film without a price is shown as such and adds nothing: the total stays 4,00 + 6,50 =
    // 10,50.
    QCOMPARE(c.window.FilmGrid->item(2, 3)->text(), QStringLiteral("sem preço"));
    QCOMPARE(c.window.FilmGrid->item(1, 3)->text(), QStringLiteral("R$\u00a06,50"));
    QCOMPARE(c.window.TotalText->text(), QStringLiteral("Total: R$\u00a010,50"));
    // Typed over: kept.
    QTest::keyClick(&c.window, Qt::Key_P, Qt::AltModifier);
    QVERIFY(c.window.DueDateBox->hasFocus());
    // Selected first, so that the new digits replace the date worked out from the prices; the
    // slashes need not be typed.
    c.window.DueDateBox->selectAll();
    c.read("28122026");
    QVERIFY(c.window.ScanBox->hasFocus());
    c.key(Qt::Key_F10);
    // The payment is opened with the key of the rental just stored, which is 1 in an empty table.
    QCOMPARE(money->paymentsOpened, QList<qint64>{1});
    // The date typed by hand wins over the one day of the films, and it is stored year first.
    QCOMPARE(desk.rows("TblAlug").front().value(3), QVariant("2026-12-28"));
}

void TestCounter::contactAndCpfWarnings()
{
    RentalDesk desk;
    desk.members({"ANA", "BIA"});
    // Without a WHERE both members get the same CPF, whose last digit should be 5. One update thus
    // calls up both warnings.
    desk.dir->exec("TblSocio", "UPDATE TblSocio SET CPF = '111.444.777-36'");
    QVERIFY(desk.start());
    Counter c;
    c.read("S1");
    QCOMPARE(c.window.WarningText->text(),
             QStringLiteral("CPF com dígitos verificadores errados. O mesmo CPF está no sócio 2 (BIA)."));
    QTest::keyClick(&c.window, Qt::Key_T, Qt::AltModifier);
    QVERIFY(c.window.PhoneBox->hasFocus());
    // Enter in a contact box stores it at once and sends the focus back to the scan box.
    c.read("(11) 98765-4321");
    QCOMPARE(c.result(), QStringLiteral("Contato gravado."));
    QVERIFY(c.window.ScanBox->hasFocus());
    QTest::keyClick(&c.window, Qt::Key_E, Qt::AltModifier);
    c.read("ana@exemplo.com.br");
    // Read over a new connection, so the contact has to be in the store and not merely on the
    // screen.
    const store::Contact saved = counter::openShop()->contact(1);
    QCOMPARE(saved.phone, QStringLiteral("(11) 98765-4321"));
    QCOMPARE(saved.email, QStringLiteral("ana@exemplo.com.br"));
    // Puts the member away, so that the second S1 loads the contact afresh.
    c.key(Qt::Key_Escape);
    c.read("S1");
    QCOMPARE(c.window.PhoneBox->text(), QStringLiteral("(11) 98765-4321"));
    QCOMPARE(desk.rows("TblSocio")[0][3], QVariant("111.444.777-36")); // the register as it was
}

void TestCounter::copiesFromTheCounter()
{
    RentalDesk desk;
    desk.members({"ANA"});
    desk.films({"MATRIX"});
    QVERIFY(desk.start());
    Counter c;
    c.read("S1");
    c.read("F1");
    // Set inside the callback: if the window never opened, none of the checks in there would run,
    // and the test has to notice that.
    bool shown = false;
    whenShown([] { return QApplication::activeModalWidget(); }, [&shown] {
        shown = true;
        auto *copies = qobject_cast<counter::CopiesWindow *>(QApplication::activeModalWidget());
        QVERIFY(copies);
        // Closed whatever a failed check leaves open.
        const auto closing = qScopeGuard([copies] { copies->close(); });
        QCOMPARE(copies->windowTitle(), QStringLiteral("Zendra II - Cópias por filme"));
        QCOMPARE(copies->FilmText->text(), QStringLiteral("Filme 1 - MATRIX"));
        // The film on the counter's list is not stored yet, so it does not count as out, and a
        // film without a number set counts as one copy.
        QCOMPARE(copies->ShelfText->text(),
                 QStringLiteral("Em aluguéis abertos: 0. Na prateleira: 1. (cópias não informadas: conta uma)"));
        QTRY_VERIFY(copies->CopiesBox->hasFocus());
        QTest::keyClicks(copies->CopiesBox, "3");
        QTest::keyClick(copies->CopiesBox, Qt::Key_Return);
        QVERIFY(!copies->isVisible());
    });
    // A button's accelerator presses it a moment later, as a click shows.
    QTest::keyClick(&c.window, Qt::Key_M, Qt::AltModifier);
    QTRY_VERIFY(shown);
    QVERIFY2(desk.boxes.isEmpty(), qPrintable(desk.boxTexts().join('|')));
    QCOMPARE(counter::openShop()->copiesSet(1), std::optional<qint64>(3));
    QTRY_VERIFY(c.window.ScanBox->hasFocus()); // once the window is active again
    c.read("F1");
    // Of the 3 copies, none is in a stored rental and two are now on this list, which leaves 1.
    QCOMPARE(c.window.FilmGrid->item(1, 4)->text(), QStringLiteral("1"));
}

// A screen reader names every control that takes the focus or shows a result.
void TestCounter::everyControlIsNamed()
{
    counter::CounterWindow window;
    counter::CopiesWindow copies;
    for (QWidget *w : {static_cast<QWidget *>(&window), static_cast<QWidget *>(&copies)})
        for (QWidget *control : w->findChildren<QWidget *>()) {
            // Parts of a grid or a spin box are named by their owner.
            QWidget *owner = control->parentWidget();
            // Climbs from the control to the nearest grid or spin box, or to the window itself.
            while (owner && owner != w && !qobject_cast<QAbstractItemView *>(owner) &&
                   !qobject_cast<QAbstractSpinBox *>(owner))
                owner = owner->parentWidget();
            // Stopped before reaching the window, so the control is a part of something that
            // carries the name.
            if (owner != w)
                continue;
            auto *button = qobject_cast<QAbstractButton *>(control);
            // Controls that cannot take the focus are passed over, but not buttons and grids,
            // which matter to a screen reader even then.
            if (control->focusPolicy() == Qt::NoFocus && !button && !qobject_cast<QAbstractItemView *>(control))
                continue;
            // A button may be named by its own text; anything else needs an accessible name.
            QVERIFY2(!control->accessibleName().isEmpty() || (button && !button->text().isEmpty()),
                     qPrintable(control->objectName() + control->metaObject()->className()));
        }
    // Labels do not take the focus, so the loop passes them over; those that show a result are
    // checked by name here.
    for (QLabel *result : {window.ResultText, window.MemberText, window.WarningText, window.TotalText})
        QVERIFY(!result->accessibleName().isEmpty());
}

// Real windows and keyboard focus are needed here, hence a full QApplication.
QTEST_MAIN(TestCounter)
#include "tst_counter.moc"
