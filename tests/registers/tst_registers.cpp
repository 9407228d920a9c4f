// The member and film registers driven as the operator would: layout and tab
// order, new, save, delete and cancel through the navigator, refused input,
// and the stored rows read back from the tables.

#include "BoxRecorder.h"
#include "ProgramDir.h"
#include "Typing.h"
#include "registers/UnitFilme.h"
#include "registers/UnitSocio.h"
#include "store/DataSet.h"
#include "ui/Form.h"
#include "ui/MessageBoxes.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>
#include <memory>

using store::DataSetState;

namespace {
// Text expected when a box's mask is left incomplete. It is compared whole with the recorded box
// text, so the two spaces after the full stop matter.
const QString invalidInput =
    QStringLiteral("Invalid input value.  Use escape key to abandon changes.");

// Builds one expected table row from values of mixed type. An empty pair of braces in the list
// becomes an invalid QVariant, which is how confirmWithoutTyping describes a column without a
// value.
QVariantList row(std::initializer_list<QVariant> values)
{
    return QVariantList(values);
}
} // namespace

// Each test function, and each data row of one, runs between its own init and cleanup. It
// therefore starts with a new program directory and an empty recorder, and opens the windows it
// needs through open(). Checks go three ways: what the boxes show, the state of the data set in
// DTModulo, and the rows read back through dir.
class TestRegisters : public QObject
{
    Q_OBJECT
private slots:
    // Runs once before the first test, so the font is in place before any window is built.
    void initTestCase() { ui::installDefaultFont(); }
    void init();
    void cleanup();

    void layout_data();
    void layout();
    void windowFrame();
    void tabOrder();

    void memberLifeCycle();
    void filmLifeCycle();
    void newTwiceLeavesOneNewRecord_data();
    void newTwiceLeavesOneNewRecord();
    void newSavesWhatWasTyped();
    void deleteAfterNewAbandons_data();
    void deleteAfterNewAbandons();
    void deleteOnEmptyTable_data();
    void deleteOnEmptyTable();
    void confirmWithoutTyping();
    void deletingLastRecordShowsNewLast();
    void maskRefusals_data();
    void maskRefusals();
    void refusedValueStopsNavigator();
    void badInput_data();
    void badInput();
    void closingLeavesChangePending();
    void escapeDoesNotCloseWindow();
    void registersFromTheKeyboard_data();
    void registersFromTheKeyboard();

private:
    void openSocio();
    void openFilme();
    RegisterForm *open(const QString &which);
    void click(QWidget *button) { QTest::mouseClick(button, Qt::LeftButton); }
    // Puts the focus in a box as a mouse click would and replaces its text by typing.
    void retype(QWidget *box, const QString &text);
    // Columns of a member row by index: 0 code, 1 name, 2 birth date, 3 CPF, 4 address, 5 city, 6
    // state, 7 CEP. Many checks below use these bare indexes.
    QList<QVariantList> socios() const { return dir->rows(QStringLiteral("TblSocio"), "Codigo"); }
    // Columns of a film row by index: 0 code, 1 title, 2 release date, 3 running time, 4
    // distributor, 5 category, 6 genre.
    QList<QVariantList> filmes() const { return dir->rows(QStringLiteral("TblFilme"), "Codigo"); }

    // cleanup empties all four pointers after each test. The windows are bound to the data module
    // opened through dir, so that order must be kept if another window is added here.
    std::unique_ptr<ProgramDir> dir;
    std::unique_ptr<TFrmSocio> socio;
    std::unique_ptr<TFrmFilme> filme;
    std::unique_ptr<BoxRecorder> recorder;
};

void TestRegisters::init()
{
    // The recorder comes first, so it already exists when the directory and later the windows are
    // set up.
    recorder = std::make_unique<BoxRecorder>();
    dir = std::make_unique<ProgramDir>();
    // A failure here makes Qt Test skip the test function, so no test runs without its directory.
    QVERIFY(dir->ok());
}

// Qt Test calls this after a failed test too, so a window left open by an early return does not
// reach the next test.
void TestRegisters::cleanup()
{
    socio.reset();
    filme.reset();
    // The globals hold plain pointers to the windows just destroyed. Left as they were, they would
    // dangle until the next open().
    FrmSocio = nullptr;
    FrmFilme = nullptr;
    dir.reset();
    recorder.reset();
}

// Shows the window named by which and returns it, or null when it does not become active in time.
// Any text other than "socio" opens the film window, so a misspelt name in a data row would not be
// noticed here.
RegisterForm *TestRegisters::open(const QString &which)
{
    // One data module for the test: windows bound to it must not outlive it.
    if (!DTModulo)
        dir->openModule();
    if (which == QLatin1String("socio")) {
        socio = std::make_unique<TFrmSocio>();
        // The global only points at the window. Ownership stays with the unique_ptr, and cleanup
        // clears both.
        FrmSocio = socio.get();
        socio->show();
        // Typing and the focusWidget checks depend on an active window, because without one the
        // application has no focus widget.
        if (!QTest::qWaitForWindowActive(socio.get()))
            return nullptr;
        return socio.get();
    }
    filme = std::make_unique<TFrmFilme>();
    FrmFilme = filme.get();
    filme->show();
    if (!QTest::qWaitForWindowActive(filme.get()))
        return nullptr;
    return filme.get();
}

// A void wrapper, because QVERIFY returns without a value on failure and so cannot stand in
// open(), which returns a pointer.
void TestRegisters::openSocio()
{
    QVERIFY(open(QStringLiteral("socio")));
}

void TestRegisters::openFilme()
{
    QVERIFY(open(QStringLiteral("filme")));
}

void TestRegisters::retype(QWidget *box, const QString &text)
{
    // In a combo box the click must land on the inner line edit to put the cursor there. The keys
    // below still go to the box itself.
    QWidget *target = box;
    if (auto *combo = qobject_cast<QComboBox *>(box))
        target = combo->lineEdit();
    QTest::mouseClick(target, Qt::LeftButton);
    // Selecting everything first makes the typed text replace the old one. In memberLifeCycle
    // "17121979" typed over 05/03/1980 gives 17/12/1979.
    QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
    typeText(box, text);
}

// ---- layout ---------------------------------------------------------------

void TestRegisters::layout_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("control");
    QTest::addColumn<QRect>("geometry"); // an empty size: a label placed at its position
    QTest::addColumn<QString>("caption");
    struct Row
    {
        const char *window, *control;
        QRect geometry;
        const char *caption;
    };
    // Positions and sizes in pixels, relative to the control's parent. The bottom row shows how
    // they fit: the navigator starts at 8 and is 224 wide, so "Novo" starts at 232. In the member
    // window 232 + 81 = 313 starts "Excluir", which ends at 401, one pixel before "Confirmar" at
    // 402.
    const Row rows[] = {
        {"socio", "Label1", {8, 8, 0, 0}, "Código"},
        {"socio", "DBText1", {48, 8, 49, 17}, ""},
        {"socio", "Label2", {8, 24, 0, 0}, "Nome"},
        {"socio", "DBEdit1", {8, 40, 289, 21}, ""},
        {"socio", "Label3", {304, 24, 0, 0}, "Data de Nasc."},
        {"socio", "DBEdit2", {304, 40, 81, 21}, ""},
        {"socio", "Label4", {8, 64, 0, 0}, "CPF"},
        {"socio", "DBEdit3", {8, 80, 121, 21}, ""},
        {"socio", "Label5", {136, 64, 0, 0}, "Endereço"},
        {"socio", "DBEdit4", {136, 80, 249, 21}, ""},
        {"socio", "Label6", {8, 104, 0, 0}, "Cidade"},
        {"socio", "DBEdit5", {8, 120, 209, 21}, ""},
        {"socio", "Label7", {224, 104, 0, 0}, "Estado"},
        {"socio", "DBEdit6", {224, 120, 33, 21}, ""},
        {"socio", "Label8", {264, 104, 0, 0}, "Cep"},
        {"socio", "DBEdit7", {264, 120, 73, 21}, ""},
        {"socio", "DBNavigator1", {8, 152, 224, 25}, ""},
        {"socio", "SpeedButton1", {232, 152, 81, 25}, "Novo"},
        {"socio", "SpeedButton2", {313, 152, 88, 25}, "Excluir"},
        {"socio", "SpeedButton3", {402, 152, 79, 25}, "Confirmar"},
        {"filme", "Label1", {8, 8, 0, 0}, "Código"},
        {"filme", "DBText1", {48, 8, 49, 17}, ""},
        {"filme", "Label2", {8, 32, 0, 0}, "Título"},
        {"filme", "DBEdit1", {96, 24, 289, 21}, ""},
        {"filme", "Label3", {8, 56, 0, 0}, "Data de Lanç."},
        {"filme", "DBEdit2", {96, 48, 81, 21}, ""},
        {"filme", "Label4", {8, 80, 0, 0}, "Duração"},
        {"filme", "DBEdit3", {96, 72, 41, 21}, ""},
        {"filme", "Label5", {8, 104, 0, 0}, "Distribuidora"},
        {"filme", "DBEdit4", {96, 96, 289, 21}, ""},
        {"filme", "Label6", {8, 128, 0, 0}, "Categoria"},
        {"filme", "DBComboBox1", {96, 120, 145, 21}, ""},
        {"filme", "Label7", {8, 152, 0, 0}, "Gênero"},
        {"filme", "DBComboBox2", {96, 144, 145, 21}, ""},
        {"filme", "DBNavigator1", {8, 184, 224, 25}, ""},
        {"filme", "SpeedButton1", {232, 184, 73, 25}, "Novo"},
        {"filme", "SpeedButton2", {305, 184, 72, 25}, "Excluir"},
        {"filme", "SpeedButton3", {378, 184, 79, 25}, "Confirmar"},
    };
    // The row tag joins window and control, since both windows use the same control names and the
    // tags would otherwise repeat.
    for (const Row &r : rows)
        QTest::addRow("%s %s", r.window, r.control)
            << r.window << r.control << r.geometry << QString::fromUtf8(r.caption);
}

void TestRegisters::layout()
{
    QFETCH(QString, window);
    QFETCH(QString, control);
    QFETCH(QRect, geometry);
    QFETCH(QString, caption);
    // Each row opens a window of its own, so a wrong control fails alone and the others are still
    // checked.
    RegisterForm *form = open(window);
    QVERIFY(form);
    auto *widget = form->findChild<QWidget *>(control);
    QVERIFY2(widget, qPrintable(control));
    // QRect::isEmpty is true for a zero width or height. {8, 8, 0, 0} therefore compares only the
    // position (8, 8) and the text, while {48, 8, 49, 17} compares the whole rectangle.
    if (geometry.isEmpty()) {
        QCOMPARE(widget->pos(), geometry.topLeft());
        QCOMPARE(qobject_cast<QLabel *>(widget)->text(), caption);
    } else {
        QCOMPARE(widget->geometry(), geometry);
    }
    // Captions are compared for labels and tool buttons only. The empty caption in the rows for
    // boxes, DBText1 and the navigator is never looked at.
    if (auto *button = qobject_cast<QToolButton *>(widget)) {
        QCOMPARE(button->text(), caption);
        QVERIFY(!button->icon().isNull());
        // A button that takes no focus leaves it in the box being edited. maskRefusals relies on
        // this when it expects the refused box to have the focus after a click on "Confirmar".
        QCOMPARE(button->focusPolicy(), Qt::NoFocus);
    }
}

void TestRegisters::windowFrame()
{
    openSocio();
    openFilme();
    QCOMPARE(socio->windowTitle(), QString::fromUtf8("Zendra II - Cadastro de Sócio"));
    // QWidget::size leaves out the window frame, so the expected values are 491 by 191 here and
    // 466 by 224 for the film window.
    QCOMPARE(socio->size(), QSize(499 - 8, 218 - 27));
    QCOMPARE(filme->windowTitle(), QStringLiteral("Zendra II - Cadastro de filmes"));
    QCOMPARE(filme->size(), QSize(474 - 8, 251 - 27));
    for (RegisterForm *form :
         {static_cast<RegisterForm *>(socio.get()), static_cast<RegisterForm *>(filme.get())}) {
        const Qt::WindowFlags flags = form->windowFlags();
        QVERIFY(flags & Qt::WindowCloseButtonHint);
        QVERIFY(!(flags & Qt::WindowMinimizeButtonHint));
        QVERIFY(!(flags & Qt::WindowMaximizeButtonHint));
        QVERIFY(form->DBText1->font().bold());
        QCOMPARE(form->DBText1->palette().color(form->DBText1->foregroundRole()), QColor(Qt::red));
        // The bevel fills the client area.
        auto *bevel = form->findChild<QFrame *>(QString(), Qt::FindDirectChildrenOnly);
        QVERIFY(bevel);
        QCOMPARE(bevel->geometry(), form->rect());
    }
    QCOMPARE(socio->DBEdit1->charCase(), ui::CharCase::Upper);
    // Fourteen characters hold eleven digits and three separators, as in 123.456.789-01.
    QCOMPARE(socio->DBEdit3->maxChars(), 14);
    QCOMPARE(filme->DBEdit3->charCase(), ui::CharCase::Upper);
    // Five characters hold a time such as 01:45, with its colon.
    QCOMPARE(filme->DBEdit3->maxChars(), 5);
    QCOMPARE(filme->DBComboBox2->count(), 7);
    // Item 2 is the third entry. filmLifeCycle picks the same one from the open list.
    QCOMPARE(filme->DBComboBox1->itemText(2), QString::fromUtf8("LANÇAMENTO"));
}

void TestRegisters::tabOrder()
{
    openSocio();
    openFilme();
    // Lists the names met from start along the focus chain without sending any key. Asking for one
    // step more than there are boxes makes the first name appear again at the end, which shows
    // that the order closes into a ring.
    const auto walk = [](QWidget *start, int steps) {
        QStringList names;
        QWidget *w = start;
        for (int i = 0; i < steps; ++i) {
            names << w->objectName();
            // Widgets that refuse the focus or have no name are passed over. The chain is circular
            // and start itself qualifies, so the inner loop always ends.
            do
                w = w->nextInFocusChain();
            while (w->focusPolicy() == Qt::NoFocus || w->objectName().isEmpty());
        }
        return names.join(QLatin1Char(' '));
    };
    socio->activateWindow();
    QCOMPARE(walk(socio->DBEdit1, 8),
             QStringLiteral("DBEdit1 DBEdit2 DBEdit3 DBEdit4 DBEdit5 DBEdit6 DBEdit7 DBEdit1"));
    QCOMPARE(walk(filme->DBEdit1, 7), QStringLiteral("DBEdit1 DBEdit2 DBEdit3 DBEdit4 "
                                                     "DBComboBox1 DBComboBox2 DBEdit1"));
    // The first box has the focus when the window opens.
    QCOMPARE(filme->focusWidget(), filme->DBEdit1);
}

// ---- work on the records -----------------------------------------------------

void TestRegisters::memberLifeCycle()
{
    openSocio();
    click(socio->SpeedButton1);
    QCOMPARE(DTModulo->TblSocio1.state(), DataSetState::Insert);
    retype(socio->DBEdit1, QString::fromUtf8("maria josé"));
    QCOMPARE(socio->DBEdit1->text(), QString::fromUtf8("MARIA JOSÉ")); // while typing
    // One text for each box from DBEdit2 to DBEdit7, in tab order. Dates and numbers are typed as
    // bare digits and the mask supplies the separators.
    const QStringList rest{"05031980",
                           "12345678901",
                           QString::fromUtf8("rua são joão, 10"),
                           QString::fromUtf8("são paulo"),
                           "sp",
                           "12345678"};
    for (const QString &text : rest) {
        // The focus widget is asked for again after the Tab, because the key has moved the focus
        // to the next box.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        typeText(QApplication::focusWidget(), text);
    }
    QCOMPARE(QApplication::focusWidget(), socio->DBEdit7);
    // Leaving a box does not store anything: the table stays empty until "Confirmar" is clicked.
    QVERIFY(socios().isEmpty());
    click(socio->SpeedButton3);
    QVERIFY2(recorder->texts.isEmpty(), qPrintable(recorder->texts.join('|')));
    // The stored form differs from the typed one. Dates become year-month-day, so 05031980 is
    // stored as 1980-03-05. CPF and CEP keep their separators, and the other texts are in
    // capitals.
    QCOMPARE(socios(),
             QList<QVariantList>{row({1, QString::fromUtf8("MARIA JOSÉ"), "1980-03-05",
                                      "123.456.789-01", QString::fromUtf8("RUA SÃO JOÃO, 10"),
                                      QString::fromUtf8("SÃO PAULO"), "SP", "12345-678"})});
    QCOMPARE(socio->DBText1->text(), QStringLiteral("1"));
    QCOMPARE(socio->DBEdit2->displayText(), QStringLiteral("05/03/1980"));

    // Change the name and the date, then confirm.
    retype(socio->DBEdit1, QStringLiteral("ana"));
    retype(socio->DBEdit2, QStringLiteral("17121979"));
    click(socio->SpeedButton3);
    QCOMPARE(socios().value(0).value(1), QVariant("ANA"));
    QCOMPARE(socios().value(0).value(2), QVariant("1979-12-17"));
    QCOMPARE(DTModulo->TblSocio1.state(), DataSetState::Browse);

    // The record goes at once, without a question: the recorder is still empty at the end of the
    // test.
    click(socio->SpeedButton2);
    QVERIFY(socios().isEmpty());
    // With no record left, the boxes must go blank and not keep the deleted member's values.
    QCOMPARE(socio->DBEdit1->text(), QString());
    QCOMPARE(socio->DBText1->text(), QString());
    QVERIFY(recorder->texts.isEmpty());
}

void TestRegisters::filmLifeCycle()
{
    openFilme();
    click(filme->SpeedButton1);
    retype(filme->DBEdit1, QString::fromUtf8("cidade de deus"));
    QCOMPARE(filme->DBEdit1->text(), QStringLiteral("CIDADE DE DEUS"));
    QTest::keyClick(filme->DBEdit1, Qt::Key_Tab);
    typeText(QApplication::focusWidget(), QStringLiteral("30082002"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    typeText(QApplication::focusWidget(), QStringLiteral("0145"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    typeText(QApplication::focusWidget(), QStringLiteral("lumiere"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), filme->DBComboBox1);
    // Category chosen from its list, genre typed freely.
    filme->DBComboBox1->showPopup();
    // The open list is a widget of its own, so the keys go to its view and not to the combo box.
    QAbstractItemView *list = filme->DBComboBox1->view();
    QTest::keyClick(list, Qt::Key_Down);
    QTest::keyClick(list, Qt::Key_Down);
    QTest::keyClick(list, Qt::Key_Return);
    QCOMPARE(filme->DBComboBox1->currentText(), QString::fromUtf8("LANÇAMENTO"));
    QTest::keyClick(filme->DBComboBox1, Qt::Key_Tab);
    typeText(QApplication::focusWidget(), QStringLiteral("Policial"));
    click(filme->SpeedButton3);
    QVERIFY2(recorder->texts.isEmpty(), qPrintable(recorder->texts.join('|')));
    // The genre keeps its mixed case, unlike the title and the distributor, which are stored in
    // capitals.
    QCOMPARE(filmes(),
             QList<QVariantList>{row({1, "CIDADE DE DEUS", "2002-08-30", "01:45", "LUMIERE",
                                      QString::fromUtf8("LANÇAMENTO"), "Policial"})});

    retype(filme->DBComboBox2, QString::fromUtf8("AÇÃO"));
    // Four digits fill the time mask, so 0210 is stored as 02:10.
    retype(filme->DBEdit3, QStringLiteral("0210"));
    click(filme->SpeedButton3);
    QCOMPARE(filmes().value(0).value(3), QVariant("02:10"));
    QCOMPARE(filmes().value(0).value(6), QVariant(QString::fromUtf8("AÇÃO")));

    click(filme->SpeedButton2);
    QVERIFY(filmes().isEmpty());
    QVERIFY(recorder->texts.isEmpty());
}

// Also supplies the rows of deleteAfterNewAbandons, so a window added here is tested there too.
void TestRegisters::newTwiceLeavesOneNewRecord_data()
{
    QTest::addColumn<QString>("window");
    QTest::newRow("member") << "socio";
    QTest::newRow("film") << "filme";
}

void TestRegisters::newTwiceLeavesOneNewRecord()
{
    QFETCH(QString, window);
    RegisterForm *form = open(window);
    QVERIFY(form);
    // A reference to the data module's own set, so state and count below are read after the clicks
    // and not from a copy.
    store::DataSet &set = window == QLatin1String("socio")
                              ? static_cast<store::DataSet &>(DTModulo->TblSocio1)
                              : DTModulo->TblFilme1;
    click(form->SpeedButton1);
    click(form->SpeedButton1);
    QCOMPARE(set.state(), DataSetState::Insert);
    // The table is empty, so the one record counted is the new one. The second click neither added
    // another nor stored the first, as nothing had been typed.
    QCOMPARE(set.recordCount(), 1);
    click(form->SpeedButton3);
    const auto stored = dir->rows(window == QLatin1String("socio") ? "TblSocio" : "TblFilme");
    QCOMPARE(stored.size(), 1);
    QCOMPARE(stored[0].value(0), QVariant(1));
    // Starts at 1 because column 0 holds the code, which was compared above. All other columns
    // must be null, not empty text.
    for (int i = 1; i < stored[0].size(); ++i)
        QVERIFY(stored[0][i].isNull());
}

// The counterpart of newTwiceLeavesOneNewRecord: once something has been typed, a second "Novo"
// stores the pending record before starting another.
void TestRegisters::newSavesWhatWasTyped()
{
    openSocio();
    click(socio->SpeedButton1);
    retype(socio->DBEdit1, QStringLiteral("primeiro"));
    click(socio->SpeedButton1); // the pending member is stored first
    QCOMPARE(socios().size(), 1);
    QCOMPARE(socios()[0][1], QVariant("PRIMEIRO"));
    QCOMPARE(DTModulo->TblSocio1.state(), DataSetState::Insert);
    // The box shows the second, blank record, while the name typed before is already in the table.
    QCOMPARE(socio->DBEdit1->text(), QString());
}

void TestRegisters::deleteAfterNewAbandons_data()
{
    newTwiceLeavesOneNewRecord_data();
}

void TestRegisters::deleteAfterNewAbandons()
{
    QFETCH(QString, window);
    const QString table = window == QLatin1String("socio") ? "TblSocio" : "TblFilme";
    const QString column = window == QLatin1String("socio") ? "Nome" : "Titulo";
    // Inserted before the window opens, so the record is there when the register loads. It gets
    // code 1 as the first row of a new table.
    dir->exec(table, QStringLiteral("INSERT INTO %1 (%2) VALUES ('GUARDADO')").arg(table, column));
    RegisterForm *form = open(window);
    QVERIFY(form);
    click(form->SpeedButton1);
    // While a new record is pending, "Excluir" drops that record only. The stored one must
    // survive, and DBText1 must show its code 1 again.
    click(form->SpeedButton2);
    QVERIFY(recorder->texts.isEmpty());
    QCOMPARE(dir->rows(table).size(), 1);
    QCOMPARE(dir->rows(table)[0][1], QVariant("GUARDADO"));
    QCOMPARE(form->DBText1->text(), QStringLiteral("1"));
}

void TestRegisters::deleteOnEmptyTable_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("message");
    QTest::newRow("member") << "socio"
                            << "TblSocio1: Cannot perform this operation on an empty dataset.";
    QTest::newRow("film") << "filme"
                          << "TblFilme1: Cannot perform this operation on an empty dataset.";
}

void TestRegisters::deleteOnEmptyTable()
{
    QFETCH(QString, window);
    QFETCH(QString, message);
    RegisterForm *form = open(window);
    QVERIFY(form);
    click(form->SpeedButton2);
    // The text starts with the name of the data set, so the two windows give different messages.
    // The list comparison also proves that exactly one box appeared.
    QCOMPARE(recorder->texts, QStringList{message});
    QVERIFY(form->isVisible());
}

void TestRegisters::confirmWithoutTyping()
{
    // On an empty table "Confirmar" creates a member holding only its code...
    openSocio();
    click(socio->SpeedButton3);
    QCOMPARE(socios(), QList<QVariantList>{row({1, {}, {}, {}, {}, {}, {}, {}})});
    // ...and on a stored record it writes the record unchanged.
    click(socio->SpeedButton3);
    // Still one row: the second click updates the stored member and does not insert another.
    QCOMPARE(socios().size(), 1);
    QCOMPARE(DTModulo->TblSocio1.state(), DataSetState::Browse);
    QVERIFY(recorder->texts.isEmpty());
}

void TestRegisters::deletingLastRecordShowsNewLast()
{
    for (const char *name : {"A", "B", "C"})
        dir->exec("TblSocio",
                  QStringLiteral("INSERT INTO TblSocio (Nome) VALUES ('%1')").arg(name));
    openSocio();
    click(socio->DBNavigator1->button(ui::DBNavigator::Last));
    QCOMPARE(socio->DBEdit1->text(), QStringLiteral("C"));
    // There is no record after C to move to, so the register falls back to B. B is now the last
    // one, which is why Next must be disabled.
    click(socio->SpeedButton2);
    QCOMPARE(socio->DBEdit1->text(), QStringLiteral("B"));
    QVERIFY(!socio->DBNavigator1->button(ui::DBNavigator::Next)->isEnabled());
    QCOMPARE(socios().size(), 2);
}

// Two kinds of refusal. Too few digits fail the mask: 4 of 8 for the birth date, 10 of 11 for the
// CPF, 7 of 8 for the CEP, 3 of 4 for the running time. A full mask with an impossible date gets a
// message that quotes the date.
void TestRegisters::maskRefusals_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("message");
    QTest::newRow("birth date incomplete") << "socio"
                                           << "DBEdit2"
                                           << "1203" << invalidInput;
    QTest::newRow("birth date impossible") << "socio"
                                           << "DBEdit2"
                                           << "30021990"
                                           << "'30/02/1990' is not a valid date.";
    QTest::newRow("cpf incomplete") << "socio"
                                    << "DBEdit3"
                                    << "1234567890" << invalidInput;
    QTest::newRow("cep incomplete") << "socio"
                                    << "DBEdit7"
                                    << "1234567" << invalidInput;
    // Dates are read day first, so 01132000 means day 1 of month 13.
    QTest::newRow("release date month 13") << "filme"
                                           << "DBEdit2"
                                           << "01132000"
                                           << "'01/13/2000' is not a valid date.";
    QTest::newRow("running time incomplete") << "filme"
                                             << "DBEdit3"
                                             << "014" << invalidInput;
}

void TestRegisters::maskRefusals()
{
    QFETCH(QString, window);
    QFETCH(QString, box);
    QFETCH(QString, keys);
    QFETCH(QString, message);
    RegisterForm *form = open(window);
    QVERIFY(form);
    auto *edit = form->findChild<ui::DBEdit *>(box);
    QVERIFY(edit);
    click(form->SpeedButton1);
    // The click gives the box the focus, and home() then puts the cursor at the first place of the
    // mask. Typing from further right would fill other positions than the row intends.
    QTest::mouseClick(edit, Qt::LeftButton, {}, QPoint(2, 10));
    edit->home(false);
    typeText(edit, keys);
    click(form->SpeedButton3);
    QCOMPARE(recorder->texts, QStringList{message});
    // Only one window is open, but the check does not ask which: it is enough that one of the two
    // sets is still inserting after the refusal.
    QCOMPARE(DTModulo->TblSocio1.state() == DataSetState::Insert ||
                 DTModulo->TblFilme1.state() == DataSetState::Insert,
             true);
    QCOMPARE(QApplication::focusWidget(), edit);
    QVERIFY(dir->rows("TblSocio").isEmpty());
    QVERIFY(dir->rows("TblFilme").isEmpty());

    // Moving to another box refuses it the same way and keeps the focus.
    recorder->texts.clear();
    QTest::keyClick(edit, Qt::Key_Tab);
    QCOMPARE(recorder->texts, QStringList{message});
    QCOMPARE(QApplication::focusWidget(), edit);
    // Esc abandons the typing; the record can then be confirmed.
    QTest::keyClick(edit, Qt::Key_Escape);
    // Drops the message left by the Tab key, so the check below sees only what "Confirmar" itself
    // raises.
    recorder->texts.clear();
    click(form->SpeedButton3);
    QVERIFY(recorder->texts.isEmpty());
    // The record stored is the new one without the refused value: Esc undid the typing but left
    // the insert pending.
    QCOMPARE(dir->rows(window == QLatin1String("socio") ? "TblSocio" : "TblFilme").size(), 1);
}

void TestRegisters::refusedValueStopsNavigator()
{
    for (const char *title : {"A", "B"})
        dir->exec("TblFilme",
                  QStringLiteral("INSERT INTO TblFilme (Titulo) VALUES ('%1')").arg(title));
    openFilme();
    // A disabled First button shows that the window opened on the first record, A.
    QVERIFY(!filme->DBNavigator1->button(ui::DBNavigator::First)->isEnabled());
    // A single digit leaves the time mask incomplete, so the move to the next record must be
    // refused.
    retype(filme->DBEdit3, QStringLiteral("1"));
    click(filme->DBNavigator1->button(ui::DBNavigator::Next));
    QCOMPARE(recorder->texts, QStringList{invalidInput});
    QCOMPARE(filme->DBEdit1->text(), QStringLiteral("A"));
    QCOMPARE(DTModulo->TblFilme1.state(), DataSetState::Edit);
    // Continues behind the 1 that is still in the box: 1 and 230 together give 12:30. It works
    // only if the refusal kept both the text and the cursor position.
    typeText(filme->DBEdit3, QStringLiteral("230"));
    click(filme->DBNavigator1->button(ui::DBNavigator::Next));
    // Still the one message from before, so the second move was accepted.
    QCOMPARE(recorder->texts.size(), 1);
    QCOMPARE(filme->DBEdit1->text(), QStringLiteral("B"));
    // Moving on stored the change to A by itself; "Confirmar" was never clicked.
    QCOMPARE(filmes()[0][3], QVariant("12:30"));
}

// Each row enters one text in one box of a new member and confirms. An empty message means the
// input is accepted, perhaps altered, and column and stored tell what the table must hold. With a
// message, nothing may be stored.
void TestRegisters::badInput_data()
{
    QTest::addColumn<QString>("box");
    QTest::addColumn<bool>("paste");
    QTest::addColumn<QString>("input");
    QTest::addColumn<int>("column");
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<QString>("message");
    // Written as UTF-8 bytes to keep the source plain. In a QString this one character takes two
    // QChar units, so code that cuts or converts single units could damage it.
    const QString smile = QString::fromUtf8("\xF0\x9F\x98\x80");
    // The letters are not accepted, which leaves the six digits 1, 1, 1, 9, 9, 0 for a mask that
    // needs eight.
    QTest::newRow("letters typed in a date are refused")
        << "DBEdit2" << false << "1o/1O/1990" << 2 << QVariant() << invalidInput;
    // A typed slash must not use up the place of a digit, or the date would come out incomplete.
    QTest::newRow("date typed with its slashes")
        << "DBEdit2" << false << "10/10/1990" << 2 << QVariant("1990-10-10") << "";
    // No letter gets into the mask, so it stays blank. A blank mask is not an incomplete one: it
    // is stored as null without a message.
    QTest::newRow("a word instead of a date changes nothing")
        << "DBEdit2" << false << "ontem" << 2 << QVariant() << "";
    // The name is cut at 40 characters and put in capitals, for pasted text as for typed text.
    QTest::newRow("500 characters pasted as a name")
        << "DBEdit1" << true << QString(500, QLatin1Char('n')) << 1
        << QVariant(QString(40, QLatin1Char('N'))) << "";
    // Each line break becomes one space, and the pair \r\n counts as a single break.
    QTest::newRow("address pasted with line breaks")
        << "DBEdit4" << true << "Rua A, 1\r\nApto 2\nFundos" << 4
        << QVariant("RUA A, 1 APTO 2 FUNDOS") << "";
    QTest::newRow("emoji in a name")
        << "DBEdit1" << false << "Ana " + smile << 1 << QVariant("ANA " + smile) << "";
    QTest::newRow("date pasted without slashes")
        << "DBEdit2" << true << "01042001" << 2 << QVariant("2001-04-01") << "";
    // The state takes two characters; the rest of the typing is dropped without a message.
    QTest::newRow("state typed too long")
        << "DBEdit6" << false << "sao paulo" << 6 << QVariant("SA") << "";
    QTest::newRow("cpf pasted with letters") << "DBEdit3" << true << "abc" << 3 << QVariant() << "";
}

void TestRegisters::badInput()
{
    QFETCH(QString, box);
    QFETCH(bool, paste);
    QFETCH(QString, input);
    QFETCH(int, column);
    QFETCH(QVariant, stored);
    QFETCH(QString, message);
    openSocio();
    auto *edit = socio->findChild<ui::DBEdit *>(box);
    QVERIFY(edit);
    click(socio->SpeedButton1);
    QTest::mouseClick(edit, Qt::LeftButton, {}, QPoint(2, 10));
    edit->home(false);
    if (paste) {
        QApplication::clipboard()->setText(input);
        // Pasting hands the text over in one piece, not key by key, so limits, capitals and mask
        // are tested on another way in.
        QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
    } else {
        typeText(edit, input);
    }
    click(socio->SpeedButton3);
    if (message.isEmpty()) {
        QVERIFY2(recorder->texts.isEmpty(), qPrintable(recorder->texts.join('|')));
        QCOMPARE(socios().size(), 1);
        QCOMPARE(socios()[0][column], stored);
    } else {
        QCOMPARE(recorder->texts, QStringList{message});
        QVERIFY(socios().isEmpty());
    }
}

void TestRegisters::closingLeavesChangePending()
{
    openSocio();
    click(socio->SpeedButton1);
    retype(socio->DBEdit1, QStringLiteral("pendente"));
    // Closing only hides the window. The object stays with its unique_ptr, so it can be shown
    // again below with its contents.
    socio->close();
    QVERIFY(!socio->isVisible());
    QVERIFY(socios().isEmpty());
    // Neither stored nor abandoned: closing must not settle the pending record in either
    // direction.
    QCOMPARE(DTModulo->TblSocio1.state(), DataSetState::Insert);
    // Reopened as it was left.
    socio->show();
    QVERIFY(QTest::qWaitForWindowActive(socio.get()));
    QCOMPARE(socio->DBEdit1->text(), QStringLiteral("PENDENTE"));
    socio->close();
    // The next settle from anywhere writes the typed text and stores it.
    DTModulo->TblSocio1.first();
    QCOMPARE(socios().value(0).value(1), QVariant("PENDENTE"));
    QVERIFY(recorder->texts.isEmpty());
}

void TestRegisters::escapeDoesNotCloseWindow()
{
    openFilme();
    // Esc goes first to a box, then to the form itself, since the key could close the window by
    // either way.
    QTest::keyClick(filme->DBComboBox1, Qt::Key_Escape);
    QTest::keyClick(filme.get(), Qt::Key_Escape);
    QVERIFY(filme->isVisible());
}

void TestRegisters::registersFromTheKeyboard_data()
{
    QTest::addColumn<QString>("window");
    // Keys to the focused control; "=TEXT" types TEXT, "@NAME" clicks into control NAME.
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QStringList>("stored");
    // Counted from zero, as recNo() does: with four records, 3 is the last.
    QTest::addColumn<int>("current"); // the record current afterwards
    const QStringList three{"ANA", "BETO", "CAIO"};
    QTest::newRow("Ctrl+N, a name, Ctrl+Enter")
        << "socio" << QStringList{"Ctrl+N", "=DORA", "Ctrl+Enter"}
        << QStringList{"ANA", "BETO", "CAIO", "DORA"} << 3;
    QTest::newRow("keypad Enter") << "socio" << QStringList{"Ctrl+N", "=DORA", "Ctrl+KeypadEnter"}
                                  << QStringList{"ANA", "BETO", "CAIO", "DORA"} << 3;
    QTest::newRow("F10 confirms a change")
        << "socio" << QStringList{"=ANITA", "F10"} << QStringList{"ANITA", "BETO", "CAIO"} << 0;
    // ANA is deleted and BETO moves up into her place, so the position stays 0.
    QTest::newRow("Ctrl+Delete deletes at once")
        << "socio" << QStringList{"Ctrl+Delete"} << QStringList{"BETO", "CAIO"} << 0;
    // Ctrl+End goes to position 2 and Ctrl+PageUp back to 1. Nothing was changed, so the names
    // stay as inserted.
    QTest::newRow("Ctrl+End, Ctrl+PageUp")
        << "socio" << QStringList{"Ctrl+End", "Ctrl+PageUp"} << three << 1;
    QTest::newRow("Ctrl+PageDown twice, Ctrl+Home")
        << "socio" << QStringList{"Ctrl+PageDown", "Ctrl+PageDown", "Ctrl+Home"} << three << 0;
    QTest::newRow("a move writes what was typed first")
        << "socio" << QStringList{"=ANITA", "Ctrl+PageDown"} << QStringList{"ANITA", "BETO", "CAIO"}
        << 1;
    // The titles alone would not show that the category was written, so the end of the test looks
    // for this =COMUM step and reads the column too.
    QTest::newRow("films: Ctrl+Enter in a drop-down box's edit")
        << "filme" << QStringList{"@DBComboBox1", "=COMUM", "Ctrl+Enter", "Ctrl+PageDown"}
        << three << 1;
    QTest::newRow("films: Ctrl+N, a title, F10") << "filme" << QStringList{"Ctrl+N", "=DUNA", "F10"}
                                                 << QStringList{"ANA", "BETO", "CAIO", "DUNA"} << 3;
}

void TestRegisters::registersFromTheKeyboard()
{
    QFETCH(QString, window);
    QFETCH(QStringList, steps);
    QFETCH(QStringList, stored);
    QFETCH(int, current);
    const QString table =
        window == QLatin1String("socio") ? QStringLiteral("TblSocio") : QStringLiteral("TblFilme");
    const QString column =
        window == QLatin1String("socio") ? QStringLiteral("Nome") : QStringLiteral("Titulo");
    // Stored before the window opens, so every row starts on ANA at position 0.
    for (const char *name : {"ANA", "BETO", "CAIO"})
        dir->exec(table, QStringLiteral("INSERT INTO %1 (%2) VALUES ('%3')")
                             .arg(table, column, QLatin1String(name)));
    RegisterForm *form = open(window);
    QVERIFY(form);
    auto *name = form->findChild<QWidget *>(QStringLiteral("DBEdit1"));
    // Steps go to the widget with the focus, so the first one needs a box that has it. This is why
    // "=ANITA" can come first and change the name.
    QTest::mouseClick(name, Qt::LeftButton);
    QVERIFY(name->hasFocus());
    for (const QString &step : steps) {
        // Asked for anew at each step, because a step may have moved the focus.
        QWidget *to = QApplication::focusWidget();
        QVERIFY(to);
        if (step.startsWith(QLatin1Char('@'))) {
            auto *combo = form->findChild<QComboBox *>(step.mid(1));
            QVERIFY(combo);
            QTest::mouseClick(combo->lineEdit(), Qt::LeftButton);
            QVERIFY(combo->lineEdit()->hasFocus());
            continue;
        }
        if (step.startsWith(QLatin1Char('='))) {
            QTest::keyClick(to, Qt::Key_A, Qt::ControlModifier);
            typeText(to, step.mid(1));
            continue;
        }
        // Enter on the main keyboard is Key_Return in Qt and the one on the keypad is Key_Enter,
        // so each needs its own entry.
        static const QMap<QString, QPair<Qt::Key, Qt::KeyboardModifiers>> keys{
            {"Ctrl+N", {Qt::Key_N, Qt::ControlModifier}},
            {"Ctrl+Enter", {Qt::Key_Return, Qt::ControlModifier}},
            {"Ctrl+KeypadEnter", {Qt::Key_Enter, Qt::ControlModifier | Qt::KeypadModifier}},
            {"F10", {Qt::Key_F10, Qt::NoModifier}},
            {"Ctrl+Delete", {Qt::Key_Delete, Qt::ControlModifier}},
            {"Ctrl+Home", {Qt::Key_Home, Qt::ControlModifier}},
            {"Ctrl+PageUp", {Qt::Key_PageUp, Qt::ControlModifier}},
            {"Ctrl+PageDown", {Qt::Key_PageDown, Qt::ControlModifier}},
            {"Ctrl+End", {Qt::Key_End, Qt::ControlModifier}},
        };
        // Without this check an unlisted name would give a default-constructed pair and send a
        // meaningless key, hiding a typing error in the data.
        QVERIFY2(keys.contains(step), qPrintable(step));
        QTest::keyClick(to, keys[step].first, keys[step].second);
    }
    // None of the rows may raise a message box, not even the one that deletes.
    QCOMPARE(recorder->texts, QStringList());
    QStringList names;
    // Column 1 is the name of a member or the title of a film, so one comparison serves both
    // tables.
    for (const QVariantList &r : dir->rows(table, "Codigo"))
        names << r.at(1).toString();
    QCOMPARE(names, stored);
    const store::Table &set =
        window == QLatin1String("socio") ? DTModulo->TblSocio1 : DTModulo->TblFilme1;
    QCOMPARE(set.recNo(), current);
    // ANA was the current film when COMUM was typed, so her row, the first, must hold it in column
    // 5.
    if (steps.contains(QStringLiteral("=COMUM")))
        QCOMPARE(dir->rows(table, "Codigo").first().at(5).toString(), QStringLiteral("COMUM"));
}

// Supplies main() with a QApplication, which the windows need. The include below it is required
// because a class with Q_OBJECT is defined in this .cpp and not in a header.
QTEST_MAIN(TestRegisters)
#include "tst_registers.moc"
