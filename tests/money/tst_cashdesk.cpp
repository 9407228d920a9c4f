// The counter's money windows driven as the operator would: receiving after
// a rental and after a late return, the prices and the manager's code, the
// debts list, a reversal, and a shop without prices that sees none of it.
#include "Fixture.h"
#include "core/BrCode.h"
#include "core/ManagerCode.h"
#include "core/OperatorCode.h"
#include "core/Settings.h"
#include "core/ShopSettings.h"
#include "money/DebtsModel.h"
#include "money/ManagerCodeDialog.h"
#include "money/PixPanel.h"
#include "money/UnitDebitos.h"
#include "money/UnitPagamentosDia.h"
#include "money/UnitPrecos.h"
#include "money/UnitReceber.h"
#include "preview/PreviewWindow.h"
#include "store/CounterStore.h"
#include "store/Ledger.h"
#include "store/UnitModulo.h"
#include "store/Schema.h"
#include "ui/QrCodeView.h"

#include "ui/Guarded.h"

#include <QClipboard>
#include <QComboBox>
#include <QDateEdit>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QSettings>
#include <QTableView>
#include <QTableWidget>

using namespace store::money;

namespace {

// Amounts are shown with a no-break space after R$. An ordinary space looks the same on screen but
// would make the text comparisons fail.
const QChar nbsp(0x00A0);
// Puts the currency sign before an amount already written the Brazilian way, "8,50"; it does no
// conversion from cents.
QString reais(const char *amount)
{
    return QStringLiteral("R$") + nbsp + QString::fromUtf8(amount);
}

void typeManagerCode(const QString &code)
{
    // Call this before the click that asks for the code: the dialog is modal and holds up that
    // click until it is answered. The code is captured by value because the lambda runs after this
    // function has returned.
    whenModal<ManagerCodeDialog>([code](ManagerCodeDialog *d) {
        QTest::keyClicks(d->EdtCodigo, code);
        click(d->BtnOk);
    });
}

// The rental desk with the money tables, the money windows and their wiring.
class CashDesk : public RentalDesk
{
public:
    // The default for where is taken at the caller's line, so a failure in the fixture is reported
    // at the test that built the desk.
    explicit CashDesk(bool moneyTables = true,
                      std::source_location where = std::source_location::current())
        : RentalDesk(where)
    {
        // Done in the constructor, before startDesk() makes any window, so the windows meet a
        // folder that lacks these tables from the start.
        if (!moneyTables) // a shop of before the money tables
            for (const store::TableDef *def : store::schema::money())
                dir->dropTable(QString::fromLatin1(def->tableName));
        m_ini = dir->file(QStringLiteral("ZendraII.ini"));
        core::Settings s = core::Settings::load(m_ini);
        core::setSettings(s);
    }
    // Runs before the destructor of RentalDesk, so the money windows go while the desk beneath
    // them still stands. Deleting a null pointer does nothing, which covers a test that ended
    // before startDesk(). The pointers are cleared and the settings put back because both are
    // shared by the whole program and the next test would find them.
    ~CashDesk()
    {
        delete FrmReceber;
        delete FrmPrecos;
        delete FrmDebitos;
        delete FrmPagamentosDia;
        FrmReceber = nullptr;
        FrmPrecos = nullptr;
        FrmDebitos = nullptr;
        FrmPagamentosDia = nullptr;
        core::setSettings(core::Settings::defaults());
    }
    // Stores the hash of the code in the folder's ZendraII.ini. It may be called before or after
    // startDesk(): the prices test sets the code with the windows already made, and the next
    // attempt to save finds it.
    [[nodiscard]] bool setManagerCode(const QString &code)
    {
        return core::managerCode::store(m_ini, core::operatorCode::hash(code));
    }
    // Films 1..3 priced PROMOÇÃO 2,00 / COMUM 5,00 / LANÇAMENTO 8,50, fees 1,00 / 1,50 / 3,00.
    void pricedFilms(std::source_location where = std::source_location::current())
    {
        dir->exec(
            QStringLiteral("TblFilme"),
            QStringLiteral("INSERT INTO TblFilme (Titulo, Categoria) VALUES "
                           "('BARATO', 'PROMOÇÃO'), ('MEDIO', 'COMUM'), ('NOVO', 'LANÇAMENTO')"),
            where);
        // Amounts are in cents, 850 being 8,50. Each pair is the category with no price followed
        // by the same category with its price and daily fee.
        auto ledger = dir->ledger();
        ledger->setPrices({{price("PROMOÇÃO", {}), price("PROMOÇÃO", 200, 100)},
                           {price("COMUM", {}), price("COMUM", 500, 150)},
                           {price("LANÇAMENTO", {}), price("LANÇAMENTO", 850, 300)}});
    }
    // An empty valor means that no price is set, which is not the same as a price of zero. Fields
    // not named here keep the defaults of Price.
    static Price price(const char *categoria, std::optional<Cents> valor, Cents multa = 0)
    {
        Price p;
        p.categoria = QString::fromUtf8(categoria);
        p.valor = valor;
        p.multa = multa;
        return p;
    }
    // Makes the money windows and joins them to the rental desk. The tables must be filled as the
    // test wants them before this call. If the desk itself does not start, it returns false with
    // no money window made, so callers must check the result.
    [[nodiscard]] bool startDesk()
    {
        if (!start())
            return false;
        FrmReceber = new TFrmReceber;
        FrmPrecos = new TFrmPrecos;
        FrmDebitos = new TFrmDebitos;
        FrmPagamentosDia = new TFrmPagamentosDia;
        // A confirmed rental, and below it a return, offers its code to the receiving window,
        // which decides whether there is anything to receive. FrmReceber is also the context of
        // the connection, so deleting it ends the connection.
        QObject::connect(FrmAluguel, &TFrmAluguel::confirmed, FrmReceber,
                         [](qint64 c) { ui::guarded([&] { FrmReceber->offer(c); }); });
        QObject::connect(FrmDevoluc, &TFrmDevoluc::returned, FrmReceber,
                         [](qint64 c) { ui::guarded([&] { FrmReceber->offer(c); }); });
        return true;
    }
    // Rental 1 of ANA, made today and due tomorrow, with these films; then the windows.
    [[nodiscard]] bool startWithRental(const QList<int> &films,
                                       std::source_location where = std::source_location::current())
    {
        pricedFilms(where);
        rental(QStringLiteral("ANA"), QStringLiteral("2028-03-10"), QStringLiteral("2028-03-11"),
               where);
        // Indexed by film code, hence the blank entry at 0. Code 0 gives an empty title, and
        // value() gives an empty string for a code past the end too.
        static const QStringList titles{QString(), QStringLiteral("BARATO"),
                                        QStringLiteral("MEDIO"), QStringLiteral("NOVO")};
        for (int film : films)
            rentalFilm(1, film, titles.value(film), where);
        return startDesk();
    }
    // Rows of TblPagamento in column order. The tests read them by position: 0 code, 3 amount in
    // cents, 4 method, 5 what was paid for, 6 cash handed over, 7 change, 8 code of the payment
    // reversed, 9 reason. A column added in the middle would shift these checks.
    QList<QVariantList> payments() const { return rows(QStringLiteral("TblPagamento")); }

private:
    QString m_ini;
};

// The editor on rental 1, confirmed as the operator does.
void confirmRental()
{
    // The click is set up first because showModal() does not return until the window closes. The
    // same order, action first and modal window second, runs through the tests below.
    whenShown(FrmAluguel, [] { click(FrmAluguel->BitBtn4); });
    FrmAluguel->showModal();
}

} // namespace

// Each test builds its own CashDesk, fills the tables, starts the windows and then works them from
// callbacks that run while a modal window is open. What the operator is told is read from
// boxTexts(), and what was stored from the tables. Most amounts come from the three films of
// pricedFilms().
class TestCashDesk : public QObject
{
    Q_OBJECT
private slots:
    // Today is fixed, so days of delay do not depend on when the tests run: a rental due on
    // 2028-03-07 is three days late.
    void init() { store::setToday(QDate(2028, 3, 10)); }
    void shopWithoutPricesSeesNoMoneyStep_data();
    void shopWithoutPricesSeesNoMoneyStep();
    void rentalPaidInCashWithChange();
    void lateReturnPaysTheFeeByPix();
    void filmWithoutPriceIsShown();
    void badAmountIsRefused();
    void secondCounterIsToldItIsPaid();
    void pricesNeedTheManagersCode();
    void reversalNeedsTheManagersCode();
    void debtsListOpensTheRental();
    void daysPaymentsTotalPerMethod();
    void listsFollowAnotherCounter();
    void pixCodeAndReceiptFromThePaymentWindow();
    void receiptsFromTheMoneyLists();
};

void TestCashDesk::shopWithoutPricesSeesNoMoneyStep_data()
{
    QTest::addColumn<bool>("moneyTables");
    QTest::newRow("an existing shop, no money tables") << false;
    QTest::newRow("money tables, no price set") << true;
}

void TestCashDesk::shopWithoutPricesSeesNoMoneyStep()
{
    QFETCH(bool, moneyTables);
    CashDesk desk(moneyTables);
    desk.films({QStringLiteral("FILME")});
    desk.rental(QStringLiteral("ANA"), QStringLiteral("2028-03-01"), QStringLiteral("2028-03-02"));
    desk.rentalFilm(1, 1, QStringLiteral("FILME"));
    QVERIFY(desk.startDesk());
    confirmRental();
    // The first button does the return, the second closes the window. Without the second click
    // showModal() would not come back.
    whenShown(FrmDevoluc, [] {
        click(FrmDevoluc->BitBtn1);
        click(FrmDevoluc->BitBtn2);
    });
    // The whole list is compared, so one more box of any kind fails the test. The extra
    // parentheses keep the comma inside the braces from splitting the macro's arguments.
    FrmDevoluc->showModal();
    // Only the rental and return messages, as ever; no money window came up.
    QCOMPARE(desk.boxTexts(),
             (QStringList{QStringLiteral("Operação Realizada com Sucesso!!!\rEntregue a fita e "
                                         "agradeça a preferencia."),
                          QStringLiteral("Operação Realizada com Sucess!!!\rReceba as fitas e "
                                         "agradeça.")}));
    QVERIFY(!FrmReceber->isVisible());
    // The other data row has dropped the payment table, so there is nothing to read in that case.
    if (moneyTables)
        QCOMPARE(desk.payments().size(), 0);
}

void TestCashDesk::rentalPaidInCashWithChange()
{
    CashDesk desk;
    QVERIFY(desk.startWithRental({2, 3}));

    // The checks below sit in a callback. If the window never came up they would be skipped in
    // silence, so the flag is tested after confirmRental().
    bool shown = false;
    whenShown(FrmReceber, [&] {
        shown = true;
        // One line per film in the order rented: film 2 at 5,00 and film 3 at 8,50, which make
        // 13,50. From 20,00 handed over, 6,50 goes back.
        QCOMPARE(FrmReceber->GridLinhas->rowCount(), 2);
        QCOMPARE(FrmReceber->GridLinhas->item(1, 2)->text(), reais("8,50"));
        QCOMPARE(FrmReceber->LabelDevido->text(), QStringLiteral("Devido: ") + reais("13,50"));
        QCOMPARE(FrmReceber->EdtValor->text(), QStringLiteral("13,50"));
        QVERIFY(FrmReceber->EdtRecebido->isEnabled()); // cash is the first method
        QTest::keyClicks(FrmReceber->EdtRecebido, QStringLiteral("20"));
        QCOMPARE(FrmReceber->LabelTroco->text(), reais("6,50")); // at once, before Confirmar
        click(FrmReceber->BtnConfirmar);
    });
    confirmRental();

    QVERIFY(shown);
    QCOMPARE(desk.boxTexts().last(), QStringLiteral("Pagamento de ") + reais("13,50") +
                                         QStringLiteral(" registrado.\rTroco: ") + reais("6,50"));
    QVERIFY(!FrmReceber->isVisible()); // nothing owed: closed
    const auto rows = desk.payments();
    QCOMPARE(rows.size(), 1);
    // Stored in cents. The payment is the 13,50 owed, not the 20,00 handed over; that and the
    // change have columns of their own.
    QCOMPARE(rows.at(0).at(3).toLongLong(), 1350);
    QCOMPARE(rows.at(0).at(4).toString(), QStringLiteral("Dinheiro"));
    QCOMPARE(rows.at(0).at(6).toLongLong(), 2000);
    QCOMPARE(rows.at(0).at(7).toLongLong(), 650);
    // The charge is kept: a later price does not change it.
    QCOMPARE(desk.rows(QStringLiteral("TblCobranca")).size(), 2);
}

void TestCashDesk::lateReturnPaysTheFeeByPix()
{
    CashDesk desk;
    desk.pricedFilms();
    desk.rental(QStringLiteral("BIA"), QStringLiteral("2028-03-01"), QStringLiteral("2028-03-07"));
    desk.rentalFilm(1, 3, QStringLiteral("NOVO"));
    QVERIFY(desk.startDesk());
    {
        auto ledger = desk.dir->ledger();
        // The charges are fixed before the payment so that there is a debt to pay against. The 850
        // covers film 3 in full, which leaves the fee as the sole thing owed at the return.
        ledger->fixCharges(1);
        ledger->pay(
            {1, 850, QStringLiteral("Pix"), std::nullopt}); // the rental paid when it was made
    }
    bool shown = false;
    // Set up before the return window opens, as receiving comes up from within the click on its
    // confirm button.
    whenShown(FrmReceber, [&] {
        shown = true;
        // Three days late at R$ 3,00 a day.
        QCOMPARE(FrmReceber->GridLinhas->item(1, 0)->text(),
                 QStringLiteral("Multa: 3 dias de atraso × ") + reais("3,00"));
        QCOMPARE(FrmReceber->LabelDevido->text(), QStringLiteral("Devido: ") + reais("9,00"));
        FrmReceber->CboForma->setCurrentText(QStringLiteral("Pix"));
        QVERIFY(!FrmReceber->EdtRecebido->isEnabled());
        click(FrmReceber->BtnConfirmar);
    });
    whenShown(FrmDevoluc, [] {
        click(FrmDevoluc->BitBtn1); // "Confirmar": its own message first, then receiving
        click(FrmDevoluc->BitBtn2);
    });
    FrmDevoluc->showModal();
    QVERIFY(shown);
    QCOMPARE(desk.boxTexts().at(0),
             QStringLiteral("Operação Realizada com Sucess!!!\rReceba as fitas e agradeça."));
    const auto rows = desk.payments();
    QCOMPARE(rows.size(), 2);
    QCOMPARE(rows.at(1).at(3).toLongLong(), 900);
    QCOMPARE(rows.at(1).at(5).toString(), QStringLiteral("Multa"));
    // Cash handed over and change are null for Pix, not zero, so that they cannot be taken for a
    // cash payment without change.
    QVERIFY(rows.at(1).at(6).isNull() && rows.at(1).at(7).isNull());
}

void TestCashDesk::filmWithoutPriceIsShown()
{
    CashDesk desk;
    QVERIFY(desk.startWithRental({0})); // a code typed in the grid that names no film
    bool shown = false;
    whenShown(FrmReceber, [&] {
        shown = true;
        // The line stays in the grid with words in place of title and price, so the operator sees
        // that something in the rental has no amount.
        QCOMPARE(FrmReceber->GridLinhas->item(0, 1)->text(),
                 QStringLiteral("(filme não cadastrado)"));
        QCOMPARE(FrmReceber->GridLinhas->item(0, 2)->text(), QStringLiteral("sem preço"));
        QVERIFY(!FrmReceber->BtnConfirmar->isEnabled()); // nothing to receive
        click(FrmReceber->BtnDepois);
    });
    confirmRental();
    QVERIFY(shown);
}

void TestCashDesk::badAmountIsRefused()
{
    CashDesk desk;
    QVERIFY(desk.startWithRental({1}));
    whenShown(FrmReceber, [&] {
        // A point is not accepted as the decimal sign, even where the figure equals the 2,00 owed.
        // The second try is well written but more than is owed. Both leave the window open with
        // nothing stored.
        FrmReceber->EdtValor->setText(QStringLiteral("2.00"));
        click(FrmReceber->BtnConfirmar);
        FrmReceber->EdtValor->setText(QStringLiteral("5,00"));
        FrmReceber->CboForma->setCurrentText(QStringLiteral("Pix"));
        click(FrmReceber->BtnConfirmar);
        QVERIFY(FrmReceber->isVisible()); // refused: still open, still owed
        click(FrmReceber->BtnDepois);
    });
    // Opened straight on rental 1, with no confirmation before it, so the two refusals are the
    // only boxes expected.
    FrmReceber->showFor(1);
    QCOMPARE(desk.boxTexts(),
             (QStringList{QStringLiteral("'2.00' não é um valor válido. Digite o valor em reais, "
                                         "por exemplo 12,50."),
                          QStringLiteral("O valor ") + reais("5,00") +
                              QStringLiteral(" é maior que o devido (") + reais("2,00") +
                              QStringLiteral("). Nada foi gravado.")}));
    QCOMPARE(desk.payments().size(), 0);
    // "Depois" leaves the debt open: it is in the list.
    QCOMPARE(desk.dir->ledger()->debts(std::nullopt, 10, store::today()).size(), std::size_t(1));
}

void TestCashDesk::secondCounterIsToldItIsPaid()
{
    CashDesk desk;
    QVERIFY(desk.startWithRental({2}));
    // A ledger of its own on the same folder plays the other counter: what it writes reaches the
    // window through the tables, not through shared objects.
    auto otherCounter = desk.dir->ledger();
    whenShown(FrmReceber, [&] {
        // The other counter takes the whole amount while this window is open.
        otherCounter->pay({1, 500, QStringLiteral("Cartão de crédito"), std::nullopt});
        FrmReceber->CboForma->setCurrentText(QStringLiteral("Pix"));
        click(FrmReceber->BtnConfirmar);
    });
    FrmReceber->showFor(1);
    QCOMPARE(desk.boxTexts(),
             QStringList{QStringLiteral("O aluguel 1 já está pago. Nada foi cobrado.")});
    // The one payment is the other counter's; the Pix tried here was not added to it.
    QCOMPARE(desk.payments().size(), 1);
    QVERIFY(!FrmReceber->isVisible());
}

void TestCashDesk::pricesNeedTheManagersCode()
{
    CashDesk desk;
    desk.films({QStringLiteral("FILME")});
    QVERIFY(desk.startDesk());
    // Types a price for COMUM, row 1, and presses the save button. Whether the code dialog comes
    // up depends on the code being set, so the caller prepares that answer beforehand.
    const auto editPrice = [] {
        QTableWidget *grid = FrmPrecos->GridPrecos;
        QCOMPARE(grid->item(1, 0)->text(), QStringLiteral("COMUM"));
        grid->item(1, 1)->setText(QStringLiteral("4,50"));
        grid->item(1, 2)->setText(QStringLiteral("2"));
        grid->item(1, 3)->setText(QStringLiteral("1,00"));
        click(FrmPrecos->BtnGravar);
    };
    // No code set: told how to set it, nothing stored.
    whenShown(FrmPrecos, [&] {
        editPrice();
        click(FrmPrecos->BtnFechar);
    });
    FrmPrecos->showModal();
    QVERIFY(
        desk.boxTexts().last().contains(QStringLiteral("zendra-operator-code --gerente PASTA")));
    QCOMPARE(desk.rows(QStringLiteral("TblPreco")).size(), 0);

    QVERIFY(desk.setManagerCode(QStringLiteral("GERENTE")));
    whenShown(FrmPrecos, [&] {
        // Prepared before editPrice(), whose last click opens the dialog. One prepared answer
        // serves one dialog, so the second attempt needs its own.
        typeManagerCode(QStringLiteral("ERRADO"));
        editPrice();
        QCOMPARE(desk.boxTexts().last(),
                 QStringLiteral("Código do gerente incorreto. Nada foi alterado."));
        typeManagerCode(QStringLiteral("GERENTE"));
        // The cells are not typed again: a wrong code refuses the saving but leaves the edits in
        // the grid, and this click stores them.
        click(FrmPrecos->BtnGravar);
        click(FrmPrecos->BtnFechar);
    });
    FrmPrecos->showModal();
    QCOMPARE(desk.boxTexts().last(), QStringLiteral("Preços gravados."));
    const auto rows = desk.rows(QStringLiteral("TblPreco"));
    // Only the category that was edited gets a row; the others, left blank, are not stored. 4,50
    // becomes 450 and 1,00 becomes 100.
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows.at(0), (QVariantList{QStringLiteral("COMUM"), 450, 2, 100}));
}

void TestCashDesk::reversalNeedsTheManagersCode()
{
    CashDesk desk;
    QVERIFY(desk.setManagerCode(QStringLiteral("GERENTE")));
    QVERIFY(desk.startWithRental({3}));
    {
        auto ledger = desk.dir->ledger();
        // 8,50 paid from 10,00 in cash, so the rental is square before the window opens and the
        // reversal has a payment to undo.
        ledger->pay({1, 850, QStringLiteral("Dinheiro"), 1000});
    }
    whenShown(FrmReceber, [&] {
        QCOMPARE(FrmReceber->GridPagamentos->rowCount(), 1);
        FrmReceber->GridPagamentos->selectRow(0);
        // One click on BtnEstornar opens two dialogs in turn, the manager's code and then the
        // reason. Both answers must be ready before it.
        typeManagerCode(QStringLiteral("GERENTE"));
        whenModal<QInputDialog>([](QInputDialog *d) {
            d->setTextValue(QStringLiteral("TROCO ERRADO"));
            d->accept();
        });
        click(FrmReceber->BtnEstornar);
        // The reversal is a second line beside the payment, which stays; the 8,50 is owed again.
        QCOMPARE(FrmReceber->GridPagamentos->rowCount(), 2);
        QCOMPARE(FrmReceber->LabelDevido->text(), QStringLiteral("Devido: ") + reais("8,50"));
        click(FrmReceber->BtnDepois);
    });
    FrmReceber->showFor(1);
    const auto rows = desk.payments();
    QCOMPARE(rows.size(), 2);
    // A reversal is a payment of the negative amount, so sums come out right by plain addition.
    // Column 8 ties it to the payment it undoes.
    QCOMPARE(rows.at(1).at(3).toLongLong(), -850);
    QCOMPARE(rows.at(1).at(8).toLongLong(), rows.at(0).at(0).toLongLong());
    QCOMPARE(rows.at(1).at(9).toString(), QStringLiteral("TROCO ERRADO"));
}

void TestCashDesk::debtsListOpensTheRental()
{
    CashDesk desk;
    desk.pricedFilms();
    // Due on the 6th, 7th and 8th with today the 10th, the rentals are 4, 3 and 2 days late. At
    // 2,00 plus 1,00 a day they owe 6,00, 5,00 and 4,00.
    for (int i = 1; i <= 3; ++i) {
        desk.rental(QStringLiteral("SOCIO %1").arg(i), QStringLiteral("2028-03-01"),
                    QStringLiteral("2028-03-0%1").arg(i + 5));
        desk.rentalFilm(i, 1, QStringLiteral("BARATO"));
    }
    desk.members({QStringLiteral("SOCIO 1"), QStringLiteral("SOCIO 2"), QStringLiteral("SOCIO 3")});
    QVERIFY(desk.startDesk());
    {
        auto ledger = desk.dir->ledger();
        for (int i = 1; i <= 3; ++i)
            ledger->fixCharges(i);
        // The 200 is the film and the 300 three days of fee. Paying both takes rental 2 off the
        // list, which leaves rentals 1 and 3 in rows 0 and 1.
        ledger->pay({2, 200 + 300, QStringLiteral("Pix"), std::nullopt}); // rental 2 is square
        // How to chase them: a phone for member 3, only an e-mail for member 1.
        store::CounterStore contacts(*DTModulo->TblAlug1.engine());
        // Member 3 has both; the list must show the phone, and fall back on the e-mail for member
        // 1, who has no phone.
        contacts.setContact(3, {QStringLiteral("(19) 3232-1000"), QStringLiteral("s3@loja.example")});
        contacts.setContact(1, {QString(), QStringLiteral("s1@loja.example")});
    }
    whenShown(FrmDebitos, [&] {
        QCOMPARE(FrmDebitos->model()->rowCount(), 2);
        QCOMPARE(FrmDebitos->model()->index(0, 4).data().toString(),
                 QStringLiteral("s1@loja.example"));
        QCOMPARE(FrmDebitos->model()->index(1, 4).data().toString(),
                 QStringLiteral("(19) 3232-1000"));
        QCOMPARE(FrmDebitos->model()->index(1, 0).data().toString(), QStringLiteral("3"));
        // 2 days late: 2,00 + 2 × 1,00.
        QCOMPARE(FrmDebitos->model()->index(1, 3).data().toString(), reais("4,00"));
        FrmDebitos->GridDebitos->selectRow(1);
        // Prepared before the Return key, which opens the receiving window on the selected debt.
        // The key click comes back once that window has closed, so the row count after it already
        // reflects the payment.
        whenShown(FrmReceber, [] {
            QCOMPARE(FrmReceber->LabelAluguel->text(), QStringLiteral("Aluguel 3 - SOCIO 3"));
            FrmReceber->CboForma->setCurrentText(QStringLiteral("Cartão de débito"));
            click(FrmReceber->BtnConfirmar);
        });
        QTest::keyClick(FrmDebitos->GridDebitos, Qt::Key_Return);
        QCOMPARE(FrmDebitos->model()->rowCount(), 1); // paid: gone from the list
        click(FrmDebitos->BtnFechar);
    });
    FrmDebitos->showModal();
}

void TestCashDesk::daysPaymentsTotalPerMethod()
{
    CashDesk desk;
    QVERIFY(desk.startWithRental({3, 2}));
    {
        auto ledger = desk.dir->ledger();
        // The three payments make up the 13,50 of the two films. The 5,00 handed over must not
        // enter the totals, just the 3,00 kept.
        ledger->pay({1, 300, QStringLiteral("Dinheiro"), 500});
        ledger->pay({1, 1000, QStringLiteral("Pix"), std::nullopt});
        const Payment p = ledger->pay({1, 50, QStringLiteral("Pix"), std::nullopt});
        // The reversal adds a fourth line. Pix comes to 10,00 + 0,50 - 0,50 = 10,00 and the day to
        // 13,00.
        ledger->reverse(p.codigo, QStringLiteral("DUPLICADO"));
    }
    whenShown(FrmPagamentosDia, [&] {
        QCOMPARE(FrmPagamentosDia->GridPagamentos->rowCount(), 4);
        QTableWidget *totals = FrmPagamentosDia->GridTotais;
        QCOMPARE(totals->item(0, 1)->text(), reais("3,00"));
        QCOMPARE(totals->item(1, 1)->text(), reais("10,00"));
        // Rows 0 to 3 are the methods of payment, listed even when nothing came in by them, so the
        // day's total sits in row 4.
        QCOMPARE(totals->item(4, 0)->text(), QStringLiteral("Total do dia"));
        QCOMPARE(totals->item(4, 1)->text(), reais("13,00"));
        // The day before has no payments. The grid must be refilled by the change of date alone,
        // with no button pressed.
        FrmPagamentosDia->EdtDia->setDate(QDate(2028, 3, 9));
        QCOMPARE(FrmPagamentosDia->GridPagamentos->rowCount(), 0);
        click(FrmPagamentosDia->BtnFechar);
    });
    FrmPagamentosDia->showModal();
}

void TestCashDesk::listsFollowAnotherCounter()
{
    CashDesk desk;
    QVERIFY(desk.startWithRental({2, 3}));
    auto other = desk.dir->ledger();
    // Fixes the charges of both films, 5,00 and 8,50, so the rental is in the debts list before
    // the window opens.
    other->fixCharges(1);
    whenShown(FrmDebitos, [&] {
        QCOMPARE(FrmDebitos->model()->index(0, 3).data().toString(), reais("13,50"));
        other->pay({1, 500, QStringLiteral("Pix"), std::nullopt});
        // Nothing in this window is touched: it has to notice the other counter by itself. The
        // macro keeps events running and tries again for up to five seconds, where a plain
        // QCOMPARE would look too early.
        QTRY_COMPARE_WITH_TIMEOUT(FrmDebitos->model()->index(0, 3).data().toString(), reais("8,50"),
                                  5000);
        click(FrmDebitos->BtnFechar);
    });
    FrmDebitos->showModal();
    whenShown(FrmPagamentosDia, [&] {
        QCOMPARE(FrmPagamentosDia->GridPagamentos->rowCount(), 1);
        // The remaining 8,50. The first Pix is already in the grid, so the second line can come
        // only from the window's own refresh.
        other->pay({1, 850, QStringLiteral("Pix"), std::nullopt});
        QTRY_COMPARE_WITH_TIMEOUT(FrmPagamentosDia->GridPagamentos->rowCount(), 2, 5000);
        click(FrmPagamentosDia->BtnFechar);
    });
    FrmPagamentosDia->showModal();
}

namespace {

// The shop's [Loja] group in the folder's ZendraII.ini.
void setShop(const QString &ini)
{
    // QSettings writes out what is pending when it is destroyed, so the values are in the file
    // once this function returns.
    QSettings s(ini, QSettings::IniFormat);
    s.beginGroup(QStringLiteral("Loja"));
    s.setValue(QStringLiteral("Nome"), QStringLiteral("Vídeo Estação"));
    s.setValue(QStringLiteral("Cidade"), QStringLiteral("Goiânia"));
    s.setValue(QStringLiteral("ChavePix"), QStringLiteral("+55 (62) 98765-4321"));
    s.setValue(QStringLiteral("Recibo"), QStringLiteral("80mm"));
}

// Once a report preview is up with its pages: its caption and pages, then it
// is closed.
void whenPreviewShown(QString *caption, printing::PreparedPages *pages,
                      std::source_location where = std::source_location::current())
{
    // Finds the preview afresh among the top-level windows, as the caller has no pointer to it.
    // One without pages yet does not count, or the document could be copied before it is filled.
    const auto find = []() -> printing::PreviewWindow * {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            auto *preview = qobject_cast<printing::PreviewWindow *>(w);
            if (preview && preview->isVisible() && preview->pageCount() > 0)
                return preview;
        }
        return nullptr;
    };
    // The lambda copies the two pointers, not what they point to. The caller's caption and pages
    // must therefore outlive the callback, and are filled before the preview closes.
    whenShown(
        find,
        [=] {
            printing::PreviewWindow *preview = find();
            *caption = preview->windowTitle();
            *pages = preview->document();
            preview->close();
        },
        where);
}

QString textOf(const printing::PreparedPages &doc)
{
    // One line per item, whatever its kind. A phrase drawn as two items is therefore not found by
    // contains().
    QStringList texts;
    for (const printing::PreparedPage &page : doc.pages)
        for (const printing::PageItem &item : page.items)
            texts << item.text;
    return texts.join(QLatin1Char('\n'));
}

} // namespace

// "Pix" chosen: the code of the amount to the shop's key, read back by
// zbarimg off the window, and its text copied; paid, the window stays for
// "Imprimir recibo", whose receipt shows the payment.
void TestCashDesk::pixCodeAndReceiptFromThePaymentWindow()
{
    CashDesk desk;
    desk.pricedFilms();
    setShop(desk.dir->file(QStringLiteral("ZendraII.ini")));
    desk.rental(QStringLiteral("ANA"), QStringLiteral("2028-03-10"), QStringLiteral("2028-03-11"));
    desk.rentalFilm(1, 2, QStringLiteral("MEDIO"));
    desk.rentalFilm(1, 3, QStringLiteral("NOVO"));
    QVERIFY(desk.startDesk());

    // The expected payload is built apart from the window: 1350 for films 2 and 3, and ALUG1 for
    // rental 1. The key is given here without the spaces and brackets it has in the settings, so
    // equality also shows that both spellings are read as the same key.
    core::PixCharge charge;
    charge.key = *core::parsePixKey(QStringLiteral("+5562987654321"));
    charge.centavos = 1350;
    charge.merchantName = QStringLiteral("Vídeo Estação");
    charge.merchantCity = QStringLiteral("Goiânia");
    charge.transactionId = QStringLiteral("ALUG1");
    const QString payload = core::brCodePayload(charge);
    QTemporaryDir pictures;
    QString read, caption;
    printing::PreparedPages receipt;
    bool shown = false;
    whenShown(FrmReceber, [&] {
        shown = true;
        QVERIFY(!FrmReceber->PainelPix->isVisible()); // cash first: no code
        FrmReceber->CboForma->setCurrentText(QStringLiteral("Pix"));
        QVERIFY(FrmReceber->PainelPix->isVisible());
        QCOMPARE(FrmReceber->PainelPix->EdtCopiaCola->text(), payload);
        const QString png = pictures.filePath(QStringLiteral("qr.png"));
        QVERIFY(FrmReceber->PainelPix->CodigoQR->grab().save(png));
        // Needs zbarimg on the path. Without it nothing is read and the comparison with the
        // payload fails after the window closes. The raw option leaves out the name of the code
        // type, and trimmed() drops the line end.
        QProcess zbar;
        zbar.start(QStringLiteral("zbarimg"), {QStringLiteral("--raw"), QStringLiteral("-q"), png});
        zbar.waitForFinished();
        read = QString::fromUtf8(zbar.readAllStandardOutput()).trimmed();
        click(FrmReceber->PainelPix->BtnCopiar);
        QCOMPARE(QGuiApplication::clipboard()->text(), payload);
        // A part of the amount: the code follows it.
        FrmReceber->EdtValor->setText(QStringLiteral("10,00"));
        // Only the charge changes; payload keeps the code for 13,50, which is what the picture
        // held when it was read.
        charge.centavos = 1000;
        QCOMPARE(FrmReceber->PainelPix->EdtCopiaCola->text(), core::brCodePayload(charge));
        // Back to the full amount, so that the confirmation below settles the rental.
        FrmReceber->EdtValor->setText(QStringLiteral("13,50"));
        QVERIFY(!FrmReceber->BtnRecibo->isEnabled()); // nothing paid yet
        click(FrmReceber->BtnConfirmar);
        QVERIFY(FrmReceber->isVisible()); // kept for the receipt
        QVERIFY(FrmReceber->BtnRecibo->isEnabled());
        // Before the click, since the preview comes up from it. The window then stays open until
        // BtnDepois closes it, unlike the cash payment without a shop set up, which closes at
        // once.
        whenPreviewShown(&caption, &receipt);
        click(FrmReceber->BtnRecibo);
        click(FrmReceber->BtnDepois);
    });
    confirmRental();
    QVERIFY(shown);
    QCOMPARE(read, payload);
    QCOMPARE(desk.payments().size(), 1);
    QCOMPARE(desk.payments().at(0).at(4).toString(), QStringLiteral("Pix"));
    QCOMPARE(caption, QStringLiteral("Zendra II - Recibo"));
    // The paper width in millimetres follows the 80mm that setShop() wrote.
    QCOMPARE(receipt.paper.width(), 80.0);
    const QString text = textOf(receipt);
    QVERIFY2(text.contains(QStringLiteral("Pix - Aluguel")), qPrintable(text));
    // The receipt is made after the payment and must show the balance as it now stands.
    QVERIFY(text.contains(QStringLiteral("Nada a pagar")));
    QVERIFY(text.contains(QStringLiteral("Vídeo Estação")));
}

// "Imprimir recibo" in the debts list (what is owed, with its code) and in
// the day's payments (one payment).
void TestCashDesk::receiptsFromTheMoneyLists()
{
    CashDesk desk;
    desk.pricedFilms();
    setShop(desk.dir->file(QStringLiteral("ZendraII.ini")));
    desk.rental(QStringLiteral("ANA"), QStringLiteral("2028-03-10"), QStringLiteral("2028-03-11"));
    desk.rentalFilm(1, 3, QStringLiteral("NOVO"));
    QVERIFY(desk.startDesk());
    auto ledger = desk.dir->ledger();
    ledger->fixCharges(1);
    // Paying 3,50 of 8,50 leaves 5,00 owed, so the rental is in the debts list and in the day's
    // payments at once, and both receipts can be taken.
    ledger->pay({1, 350, QStringLiteral("Dinheiro"), 500});

    QString caption;
    printing::PreparedPages receipt;
    whenShown(FrmDebitos, [&] {
        whenPreviewShown(&caption, &receipt);
        click(FrmDebitos->BtnRecibo);
        click(FrmDebitos->BtnFechar);
    });
    FrmDebitos->showModal();
    QCOMPARE(caption, QStringLiteral("Zendra II - Recibo"));
    // Looks for a QR code item by its kind: a receipt with an amount still open carries the code
    // to pay it.
    bool withCode = false;
    for (const printing::PageItem &item : receipt.pages.at(0).items)
        withCode = withCode || item.kind == printing::ItemKind::QrCode;
    QVERIFY(withCode);
    QVERIFY(textOf(receipt).contains(QStringLiteral("Ainda a pagar")));

    // Emptied so that the checks below cannot pass on the pages of the first receipt if the second
    // preview does not come up.
    receipt = {};
    whenShown(FrmPagamentosDia, [&] {
        // The receipt here is of one payment, so its row is selected first.
        FrmPagamentosDia->GridPagamentos->selectRow(0);
        whenPreviewShown(&caption, &receipt);
        click(FrmPagamentosDia->BtnRecibo);
        click(FrmPagamentosDia->BtnFechar);
    });
    FrmPagamentosDia->showModal();
    const QString text = textOf(receipt);
    QVERIFY2(text.contains(QStringLiteral("RECIBO DE PAGAMENTO")), qPrintable(text));
    QVERIFY(text.contains(QStringLiteral("Recebido")));
}

QTEST_MAIN(TestCashDesk)
#include "tst_cashdesk.moc"
