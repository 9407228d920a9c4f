// The data-aware boxes, combos and navigator over a real table: when typed
// text is written, dropped or refused, and that a refusal keeps the focus
// and stops the click that would have left it.

#include "BoxRecorder.h"
#include "ProgramDir.h"
#include "Typing.h"
#include "store/DataSet.h"
#include "store/DatasetError.h"
#include "ui/DBComboBox.h"
#include "ui/DBEdit.h"
#include "ui/DBNavigator.h"
#include "ui/DBText.h"
#include "ui/Guarded.h"
#include "ui/FieldLink.h"
#include "ui/MessageBoxes.h"
#include "ui/SpeedButton.h"

#include <QApplication>
#include <QClipboard>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QToolButton>
#include <memory>

using store::DataSetState;

namespace {
// A window holding one of each control on the member and film tables.
struct Panel : QWidget
{
    // Each control is a member and a child of the window at once. Members go before the QWidget
    // base is destroyed, and a control that goes takes itself off its parent's list, so none is
    // deleted twice.
    ui::DBText code{this};
    ui::DBEdit name{this};
    ui::DBEdit birth{this};
    ui::DBEdit cpf{this};
    ui::DBEdit cep{this};
    ui::DBEdit codeEdit{this};
    ui::DBNavigator navigator{this};
    ui::SpeedButton button{this};
    QPushButton pushButton{QStringLiteral("Ok"), this}; // takes the focus
    // Counts the clicks that pushButton really emitted, so a test can tell a click that was
    // stopped (0) from one that went through (1).
    int pushed = 0;
    ui::DBEdit title{this};
    ui::DBComboBox category{this};
    // The field behind this box is a date while the box takes free text, so the slashes have to be
    // typed and a bad date shows up only when the text is turned into a value.
    ui::DBComboBox released{this}; // a drop-down box on a date, to be refused

    // Links the controls to the sources of m by address, so the module has to be open before a
    // Panel is built and has to outlive it.
    explicit Panel(TDTModulo &m)
    {
        const auto place = [](QWidget &w, int top) { w.setGeometry(8, top, 200, 21); };
        code.setDataSource(&m.DtsSocio1);
        code.setDataField(QStringLiteral("Codigo"));
        place(code, 0);
        name.setDataSource(&m.DtsSocio1);
        name.setDataField(QStringLiteral("Nome"));
        // This is why the tests type small letters here and expect capitals back, "bia" giving
        // "BIA".
        name.setCharCase(ui::CharCase::Upper);
        place(name, 24);
        birth.setDataSource(&m.DtsSocio1);
        birth.setDataField(QStringLiteral("Data"));
        place(birth, 48);
        cpf.setDataSource(&m.DtsSocio1);
        cpf.setDataField(QStringLiteral("CPF"));
        place(cpf, 72);
        cep.setDataSource(&m.DtsSocio1);
        cep.setDataField(QStringLiteral("Cep"));
        place(cep, 96);
        codeEdit.setDataSource(&m.DtsSocio1);
        codeEdit.setDataField(QStringLiteral("Codigo"));
        // Starts on the member code; unchangeableFieldTakesNoTyping() points this box at another
        // source and field to reuse it for a query.
        place(codeEdit, 120);
        navigator.setDataSource(&m.DtsSocio1);
        navigator.setGeometry(8, 144, 224, 25);
        button.setText(QStringLiteral("Nada"));
        button.setGeometry(240, 144, 60, 25);
        pushButton.setGeometry(240, 24, 60, 25);
        QObject::connect(&pushButton, &QPushButton::clicked, [this] { ++pushed; });
        title.setDataSource(&m.DtsFilme1);
        title.setDataField(QStringLiteral("Titulo"));
        place(title, 170);
        category.setDataSource(&m.DtsFilme1);
        category.setDataField(QStringLiteral("Categoria"));
        // The order matters: comboListPutsSetInEdit() presses Down once and expects the first
        // entry.
        category.setItems({QStringLiteral("PROMOÇÃO"), QStringLiteral("COMUM")});
        place(category, 194);
        released.setDataSource(&m.DtsFilme1);
        released.setDataField(QStringLiteral("Data"));
        place(released, 218);
        resize(320, 250);
    }
};
} // namespace

// Qt Test runs init() and cleanup() around every test and around every row of a _data table, so
// each case has its own program directory, module and window. A test first puts in the rows it
// needs, then calls showPanel(), then works the controls and compares three places: the box, the
// record held by the data set, and the table as read back through dir.
class TestDBControls : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void typingIntoEmptyTableInserts();
    void focusMoveWritesButNoFocusButtonDoesNot();
    void escapeReloadsAndKeepsState();
    void abandonDropsUnwrittenText();
    void hiddenControlsCatchUpWhenShown();
    void unchangeableFieldTakesNoTyping_data();
    void unchangeableFieldTakesNoTyping();
    void maskedValues_data();
    void maskedValues();
    void clearedDateIsRefused();
    void refusalOnLeavingKeepsFocus();
    void refusalOnClickingAButtonStopsTheClick();
    void pastes_data();
    void pastes();
    void controlCharactersRefused_data();
    void controlCharactersRefused();
    void comboTakesAnyText();
    void comboListPutsSetInEdit();
    void comboRefusalOnClickingAButtonStopsTheClick();
    void navigatorGreysAtEnds();
    void navigatorSettlesEvenWithoutMove();
    void navigatorStopsOnRefusedValue();

private:
    void showPanel();
    void addMembers(const QStringList &names);
    QString nameOf(int row) const;

    std::unique_ptr<ProgramDir> dir;
    std::unique_ptr<Panel> panel;
    // Its texts list holds the messages raised so far. Tests compare it whole, so an extra or
    // repeated message fails them as surely as a missing one.
    std::unique_ptr<BoxRecorder> recorder;
};

// The recorder comes first so that it is already in place when the directory is made and the
// module opened.
void TestDBControls::init()
{
    recorder = std::make_unique<BoxRecorder>();
    dir = std::make_unique<ProgramDir>();
    QVERIFY(dir->ok());
}

// The reverse of the order of making. The panel's controls point at sources of the module opened
// through dir, so the panel goes first, and the recorder stays until nothing else is left to raise
// a message.
void TestDBControls::cleanup()
{
    panel.reset();
    dir.reset();
    recorder.reset();
}

// Stores members with a name only, in the order given; the code is counted up by the table, so the
// first one gets 1. The name is put into the SQL text as it is, so it must not hold a single
// quote. Called before showPanel(), so that the rows are there when the module opens.
void TestDBControls::addMembers(const QStringList &names)
{
    for (const QString &n : names)
        dir->exec(QStringLiteral("TblSocio"),
                  QStringLiteral("INSERT INTO TblSocio (Nome) VALUES ('%1')").arg(n));
}

// Opens the module, then builds and shows the window over it. It can be called again in the same
// test once the old panel is gone, as navigatorGreysAtEnds() does.
void TestDBControls::showPanel()
{
    TDTModulo &m = dir->openModule();
    QVERIFY(dir->openErrors.isEmpty());
    panel = std::make_unique<Panel>(m);
    panel->show();
    // Only in an active window does setFocus() give a box the real focus; without this wait, the
    // hasFocus() checks and the writes on leaving a box would depend on timing.
    QVERIFY(QTest::qWaitForWindowActive(panel.get()));
}

// Reads the name (column 1) from the table itself and not from the data set, so it shows what has
// been stored and not what is still being edited. The row counts from 0 in order of code, and a
// row that is not there gives an empty name.
QString TestDBControls::nameOf(int row) const
{
    return dir->rows(QStringLiteral("TblSocio"), QStringLiteral("Codigo"))
        .value(row)
        .value(1)
        .toString();
}

void TestDBControls::typingIntoEmptyTableInserts()
{
    showPanel();
    store::DataSet &set = DTModulo->TblSocio1;
    QCOMPARE(set.state(), DataSetState::Browse);
    panel->name.setFocus();
    typeText(&panel->name, QString::fromUtf8("joão ç"));
    // The first key alone turns browsing an empty table into inserting; no test code calls
    // insert().
    QCOMPARE(set.state(), DataSetState::Insert);
    QCOMPARE(panel->name.text(), QString::fromUtf8("JOÃO Ç"));
    // The new record lives only in the data set until the post.
    QVERIFY(dir->rows(QStringLiteral("TblSocio")).isEmpty());
    // No focus move comes before this, so the post itself has to fetch the text waiting in the
    // box. guarded() gives true when the call went through and false when it was refused with a
    // message.
    QVERIFY(ui::guarded([&] { set.post(); }));
    QCOMPARE(nameOf(0), QString::fromUtf8("JOÃO Ç"));
    // The code is given out when the record is stored, and the label has to pick it up without a
    // move to another record.
    QCOMPARE(panel->code.text(), QStringLiteral("1"));
    QVERIFY(recorder->texts.isEmpty());
}

void TestDBControls::focusMoveWritesButNoFocusButtonDoesNot()
{
    addMembers({QStringLiteral("ANA")});
    showPanel();
    store::Field &nome = DTModulo->TblSocio1.fieldByName(QStringLiteral("Nome"));
    panel->name.setFocus();
    panel->name.selectAll();
    QTest::keyClicks(&panel->name, QStringLiteral("bia"));
    QCOMPARE(DTModulo->TblSocio1.state(), DataSetState::Edit);

    // The speed button leaves the focus where it is, so the box has no reason to write: "BIA"
    // stays in the box while the field still says "ANA".
    QTest::mouseClick(&panel->button, Qt::LeftButton);
    QVERIFY(panel->name.hasFocus());
    QCOMPARE(nome.asString(), QStringLiteral("ANA"));

    // Leaving by Tab does write, but only as far as the record in memory; the set stays in Edit
    // and the table keeps "ANA" until a post.
    QTest::keyClick(&panel->name, Qt::Key_Tab);
    QVERIFY(!panel->name.hasFocus());
    QCOMPARE(nome.asString(), QStringLiteral("BIA"));
    QCOMPARE(DTModulo->TblSocio1.state(), DataSetState::Edit);
    QCOMPARE(nameOf(0), QStringLiteral("ANA")); // written to the record, not yet stored
}

void TestDBControls::escapeReloadsAndKeepsState()
{
    addMembers({QStringLiteral("ANA")});
    showPanel();
    panel->name.setFocus();
    // Puts the cursor behind "ANA" whatever the focus did to the selection, so that "x" is added
    // and does not replace the name.
    QTest::keyClick(&panel->name, Qt::Key_End);
    QTest::keyClicks(&panel->name, QStringLiteral("x"));
    QCOMPARE(panel->name.text(), QStringLiteral("ANAX"));
    QTest::keyClick(&panel->name, Qt::Key_Escape);
    QCOMPARE(panel->name.text(), QStringLiteral("ANA"));
    QVERIFY(!panel->name.isPending());
    // Escape takes back the text of this one box and not the edit of the record, which only
    // cancel() or a post ends.
    QCOMPARE(DTModulo->TblSocio1.state(), DataSetState::Edit);
    QVERIFY(panel->isVisible());
}

// A hidden window does not redraw its boxes on every move, but it shows the
// current record once shown again, and text typed before it was hidden is
// still written when the data set settles.
void TestDBControls::hiddenControlsCatchUpWhenShown()
{
    addMembers({QStringLiteral("ANA"), QStringLiteral("BIA"), QStringLiteral("CAIO")});
    showPanel();
    store::DataSet &set = DTModulo->TblSocio1;
    panel->name.setFocus();
    panel->name.selectAll();
    QTest::keyClicks(&panel->name, QStringLiteral("ada"));
    panel->hide();
    // The move settles the record being left first: the hidden box still hands over its text,
    // "ADA" is stored for the first member, and the second becomes current.
    QVERIFY(ui::guarded([&] { set.next(); }));
    QCOMPARE(nameOf(0), QStringLiteral("ADA"));
    // Now nothing is pending and the third member becomes current. Showing the window must bring
    // up "CAIO" and code 3 at once, not the text from before it was hidden.
    QVERIFY(ui::guarded([&] { set.next(); }));
    panel->show();
    QCOMPARE(panel->name.text(), QStringLiteral("CAIO"));
    QCOMPARE(panel->code.text(), QStringLiteral("3"));
    QVERIFY(!panel->name.isPending());
    panel->hide();
    QVERIFY(ui::guarded([&] { set.first(); }));
    panel->show();
    QCOMPARE(panel->name.text(), QStringLiteral("ADA"));
}

void TestDBControls::abandonDropsUnwrittenText()
{
    addMembers({QStringLiteral("ANA")});
    showPanel();
    panel->name.setFocus();
    QTest::keyClicks(&panel->name, QStringLiteral("zz"));
    // Cancelling the record has to reach the box as well, which goes back to "ANA" and forgets
    // that it was pending.
    DTModulo->TblSocio1.cancel();
    QCOMPARE(panel->name.text(), QStringLiteral("ANA"));
    QVERIFY(!panel->name.isPending());
    // A settle writes whatever a box still holds as pending, so "ANA" in the table afterwards
    // proves that the typed letters are really gone.
    QVERIFY(ui::guarded([] { DTModulo->TblSocio1.settle(); }));
    QCOMPARE(nameOf(0), QStringLiteral("ANA"));
}

// Two kinds of field that cannot be edited: one the table fills itself and one that comes from a
// query. The source is given by name because the module, and with it the source, does not exist
// yet when the rows are built.
void TestDBControls::unchangeableFieldTakesNoTyping_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("shown");
    QTest::newRow("auto-increment code") << "DtsSocio1"
                                         << "Codigo"
                                         << "1";
    QTest::newRow("query field") << "DtsQryAlug"
                                 << "Socio"
                                 << "ANA";
}

void TestDBControls::unchangeableFieldTakesNoTyping()
{
    QFETCH(QString, source);
    QFETCH(QString, field);
    // Both tables get a row whichever case runs, so the set under test has a current record with
    // something to show. The member is the first, which gives the expected code "1".
    addMembers({QStringLiteral("ANA")});
    dir->exec(QStringLiteral("TblAlug"),
              QStringLiteral("INSERT INTO TblAlug (Socio, Data) VALUES ('ANA', '2024-01-02')"));
    showPanel();
    store::DataSource *s =
        source == QLatin1String("DtsSocio1") ? &DTModulo->DtsSocio1 : &DTModulo->DtsQryAlug;
    panel->codeEdit.setDataSource(s);
    panel->codeEdit.setDataField(field);
    QVERIFY(panel->codeEdit.isReadOnly());
    panel->codeEdit.setFocus();
    // Keys, Backspace and paste are tried in turn, since each could change the text in its own
    // way.
    QTest::keyClicks(&panel->codeEdit, QStringLiteral("99"));
    QTest::keyClick(&panel->codeEdit, Qt::Key_Backspace);
    QApplication::clipboard()->setText(QStringLiteral("7"));
    QTest::keyClick(&panel->codeEdit, Qt::Key_V, Qt::ControlModifier);
    QTEST(panel->codeEdit.text(), "shown");
    // An attempt at typing must not even start an edit, or the user would be left with a record to
    // post or cancel for no change.
    QCOMPARE(s->dataSet()->state(), DataSetState::Browse);
    QVERIFY(recorder->texts.isEmpty());
}

// The keys are typed without the mask's separators. Column is the place of the field in a stored
// row: 2 for the date, 3 for the CPF, 7 for the Cep. An empty error means the value is accepted.
// Otherwise cursor is where the box must put the cursor, or -1 if it must select its whole text.
void TestDBControls::maskedValues_data()
{
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("keys");
    QTest::addColumn<int>("column");
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<QString>("error");
    QTest::addColumn<int>("cursor");
    const QString invalid =
        QStringLiteral("Invalid input value.  Use escape key to abandon changes.");
    QTest::newRow("date") << "birth"
                          << "01022000" << 2 << QVariant("2000-02-01") << "" << 0;
    QTest::newRow("leap day") << "birth"
                              << "29022000" << 2 << QVariant("2000-02-29") << "" << 0;
    // The mask passes over the letters, so 01022000 is left and the case ends like the plain date.
    QTest::newRow("letters in a date are refused")
        << "birth"
        << "ab01cd022000" << 2 << QVariant("2000-02-01") << "" << 0;
    // "0102" fills the box to 01/02/____. The first open place is the first digit of the year, at
    // position 6 counting the slashes; with two year digits, as in the next row, it is 8.
    QTest::newRow("date incomplete") << "birth"
                                     << "0102" << 2 << QVariant() << invalid << 6;
    QTest::newRow("year of two digits") << "birth"
                                        << "010200" << 2 << QVariant() << invalid << 8;
    // Every place is filled, so the mask is content and the refusal comes from the date itself.
    // There is no gap to point at, so the message quotes the text and the box selects all of it.
    QTest::newRow("31 February") << "birth"
                                 << "31022001" << 2 << QVariant()
                                 << "'31/02/2001' is not a valid date." << -1;
    QTest::newRow("29 February, common year")
        << "birth"
        << "29022001" << 2 << QVariant() << "'29/02/2001' is not a valid date." << -1;
    // Day comes before month, so 01/13/2000 asks for month 13 and is not read the other way round.
    QTest::newRow("month 13") << "birth"
                              << "01132000" << 2 << QVariant()
                              << "'01/13/2000' is not a valid date." << -1;
    QTest::newRow("day 00") << "birth"
                            << "00012000" << 2 << QVariant() << "'00/01/2000' is not a valid date."
                            << -1;
    QTest::newRow("cpf") << "cpf"
                         << "12345678901" << 3 << QVariant("123.456.789-01") << "" << 0;
    // Nine digits give 123.456.789-__ and the first gap is at 12, behind the dash. For the Cep
    // below, "1234" stops inside the first group, so the gap is at 4.
    QTest::newRow("cpf incomplete") << "cpf"
                                    << "123456789" << 3 << QVariant() << invalid << 12;
    QTest::newRow("cep") << "cep"
                         << "12345678" << 7 << QVariant("12345-678") << "" << 0;
    QTest::newRow("cep incomplete") << "cep"
                                    << "1234" << 7 << QVariant() << invalid << 4;
}

void TestDBControls::maskedValues()
{
    QFETCH(QString, box);
    QFETCH(QString, keys);
    QFETCH(int, column);
    QFETCH(QVariant, stored);
    QFETCH(QString, error);
    QFETCH(int, cursor);
    showPanel();
    ui::DBEdit *edit = box == QLatin1String("birth") ? &panel->birth
                       : box == QLatin1String("cpf") ? &panel->cpf
                                                     : &panel->cep;
    // A valid name goes in first. It starts the insert, and it shows later that one refused box
    // keeps the whole record out of the table, the good name included.
    panel->name.setFocus();
    QTest::keyClicks(&panel->name, QStringLiteral("ana"));
    edit->setFocus();
    // Mask digits go in at the cursor, so it has to stand at the start for the keys to land in the
    // places the table of cases expects.
    edit->home(false);
    QTest::keyClicks(edit, keys);
    panel->name.setFocus(); // no focus move should leave the box with a refused value...
    if (!error.isEmpty()) {
        QCOMPARE(recorder->texts, QStringList{error});
        QVERIFY(edit->hasFocus()); // ...it keeps the focus
        // Emptied so that the post below is checked alone: it must raise the same message once
        // more, and only once.
        recorder->texts.clear();
    }
    // Post as a button would: the set asks the box for its text.
    ui::guarded([] { DTModulo->TblSocio1.post(); });
    const auto rows = dir->rows(QStringLiteral("TblSocio"));
    if (error.isEmpty()) {
        QVERIFY2(recorder->texts.isEmpty(), qPrintable(recorder->texts.join('|')));
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows[0].value(column), stored);
        QCOMPARE(DTModulo->TblSocio1.state(), DataSetState::Browse);
    } else {
        QCOMPARE(recorder->texts, QStringList{error});
        QVERIFY(rows.isEmpty());
        QCOMPARE(DTModulo->TblSocio1.state(), DataSetState::Insert);
        QVERIFY(edit->hasFocus());
        // A gap is answered with the cursor on it, ready to type on; a complete but impossible
        // value with everything selected, ready to be typed over.
        if (cursor >= 0)
            QCOMPARE(edit->cursorPosition(), cursor);
        else
            QCOMPARE(edit->selectedText(), edit->text());
    }
}

// A date that was there and is wiped counts as unfinished input, not as an empty value: the post
// is refused and the stored date stays until Escape or a full date settles it.
void TestDBControls::clearedDateIsRefused()
{
    dir->exec(QStringLiteral("TblSocio"),
              QStringLiteral("INSERT INTO TblSocio (Nome, Data) VALUES ('ANA', '1980-05-04')"));
    showPanel();
    QCOMPARE(panel->birth.displayText(), QStringLiteral("04/05/1980"));
    panel->birth.setFocus();
    panel->birth.selectAll();
    QTest::keyClick(&panel->birth, Qt::Key_Delete);
    // Deleting everything takes out the digits only; the slashes belong to the mask.
    QCOMPARE(panel->birth.displayText(), QStringLiteral("__/__/____"));
    QVERIFY(!ui::guarded([] { DTModulo->TblSocio1.post(); }));
    QCOMPARE(recorder->texts,
             QStringList{"Invalid input value.  Use escape key to abandon changes."});
    // With no digit left, the first open place is the very start.
    QCOMPARE(panel->birth.cursorPosition(), 0);
    QCOMPARE(DTModulo->TblSocio1.state(), DataSetState::Edit);
    QCOMPARE(dir->rows(QStringLiteral("TblSocio"))[0][2], QVariant("1980-05-04"));
    // Esc gives the stored date back and the post goes through.
    QTest::keyClick(&panel->birth, Qt::Key_Escape);
    QCOMPARE(panel->birth.displayText(), QStringLiteral("04/05/1980"));
    QVERIFY(ui::guarded([] { DTModulo->TblSocio1.post(); }));
}

void TestDBControls::refusalOnLeavingKeepsFocus()
{
    showPanel();
    panel->birth.setFocus();
    QTest::keyClicks(&panel->birth, QStringLiteral("01"));
    QTest::keyClick(&panel->birth, Qt::Key_Tab);
    QCOMPARE(recorder->texts,
             QStringList{"Invalid input value.  Use escape key to abandon changes."});
    QVERIFY(panel->birth.hasFocus());
    // "01" leaves 01/__/____, and the first gap is at 3, past the slash. The typing further down
    // relies on this: "031999" carries on from there to 01/03/1999.
    QCOMPARE(panel->birth.cursorPosition(), 3);
    // A refusal must not throw the text away; it stays pending and is tried again at the next
    // attempt to leave.
    QVERIFY(panel->birth.isPending());
    // Completing the date lets the focus go.
    QTest::keyClicks(&panel->birth, QStringLiteral("031999"));
    QTest::keyClick(&panel->birth, Qt::Key_Tab);
    QCOMPARE(recorder->texts.size(), 1);
    QVERIFY(!panel->birth.hasFocus());
    // Day first: 01/03/1999 is the first of March. The field has it after the Tab alone, without a
    // post.
    QCOMPARE(DTModulo->TblSocio1.fieldByName(QStringLiteral("Data")).asDate(), QDate(1999, 3, 1));
}

void TestDBControls::refusalOnClickingAButtonStopsTheClick()
{
    showPanel();
    panel->birth.setFocus();
    QTest::keyClicks(&panel->birth, QStringLiteral("3102"));
    // Unlike the speed button, this one takes the focus. The press makes the box try to write, the
    // refusal brings the focus back, and the click must be lost with it.
    QTest::mouseClick(&panel->pushButton, Qt::LeftButton);
    // Refused once, when the focus tried to leave; the button was not pressed.
    QCOMPARE(recorder->texts,
             QStringList{"Invalid input value.  Use escape key to abandon changes."});
    QCOMPARE(panel->pushed, 0);
    QVERIFY(panel->birth.hasFocus());
    // The next click, with the date mended, goes through.
    QTest::keyClicks(&panel->birth, QStringLiteral("2024"));
    // The cursor was left at the year, so "2024" completes 31/02/2024. That is no longer a gap but
    // still no date, so this second click is stopped too, with the other message. Only the third,
    // after 29/02/2024, is counted.
    QTest::mouseClick(&panel->pushButton, Qt::LeftButton);
    QCOMPARE(recorder->texts.size(), 2);
    QCOMPARE(recorder->texts.last(), QStringLiteral("'31/02/2024' is not a valid date."));
    QCOMPARE(panel->pushed, 0);
    panel->birth.selectAll();
    QTest::keyClicks(&panel->birth, QStringLiteral("29022024"));
    QTest::mouseClick(&panel->pushButton, Qt::LeftButton);
    QCOMPARE(panel->pushed, 1);
    QCOMPARE(recorder->texts.size(), 2);
}

// Column and stored are used as in maskedValues_data(). Shown is the text expected in the box
// right after the paste, before anything is posted.
void TestDBControls::pastes_data()
{
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("clip");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<int>("column");
    QTest::addColumn<QVariant>("stored");
    // One character that takes two places in a QString, which is how the size limit counts it.
    const QString smile = QString::fromUtf8("\xF0\x9F\x98\x80");
    QTest::newRow("500 characters cut to the field's size")
        << "name" << QString(500, QLatin1Char('a')) << QString(40, QLatin1Char('A')) << 1
        << QVariant(QString(40, QLatin1Char('A')));
    // A carriage return with its line feed becomes one blank, not two, and so does a line feed
    // alone.
    QTest::newRow("line breaks") << "name"
                                 << "maria\r\nda silva\nsouza"
                                 << "MARIA DA SILVA SOUZA" << 1 << QVariant("MARIA DA SILVA SOUZA");
    QTest::newRow("emoji") << "name"
                           << "ana " + smile << "ANA " + smile << 1 << QVariant("ANA " + smile);
    // 39 letters and a character of two places make 41, one over the limit of 40. Cutting at 40
    // would leave half a character, so the whole of it goes and 39 letters remain.
    QTest::newRow("emoji at the limit is not split")
        << "name" << QString(39, QLatin1Char('b')) + smile << QString(39, QLatin1Char('B')) << 1
        << QVariant(QString(39, QLatin1Char('B')));
    // With or without slashes, the pasted date has to end up the same in the box and in the table.
    QTest::newRow("date without slashes") << "birth"
                                          << "25121990"
                                          << "25/12/1990" << 2 << QVariant("1990-12-25");
    QTest::newRow("date with slashes") << "birth"
                                       << "25/12/1990"
                                       << "25/12/1990" << 2 << QVariant("1990-12-25");
    QTest::newRow("cpf with its dots") << "cpf"
                                       << "123.456.789-01"
                                       << "123.456.789-01" << 3 << QVariant("123.456.789-01");
}

void TestDBControls::pastes()
{
    QFETCH(QString, box);
    QFETCH(QString, clip);
    QFETCH(QString, shown);
    QFETCH(int, column);
    QFETCH(QVariant, stored);
    showPanel();
    ui::DBEdit *edit = box == QLatin1String("name")    ? &panel->name
                       : box == QLatin1String("birth") ? &panel->birth
                                                       : &panel->cpf;
    edit->setFocus();
    edit->home(false);
    QApplication::clipboard()->setText(clip);
    QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
    // A paste into an empty table starts a record just as a key does.
    QCOMPARE(DTModulo->TblSocio1.state(), DataSetState::Insert);
    QCOMPARE(edit->displayText(), shown);
    // Posted with the focus still in the box, so the pasted text must count as pending or it would
    // never reach the table.
    QVERIFY(ui::guarded([] { DTModulo->TblSocio1.post(); }));
    QCOMPARE(dir->rows(QStringLiteral("TblSocio")).value(0).value(column), stored);
}

void TestDBControls::controlCharactersRefused_data()
{
    QTest::addColumn<QString>("clip");
    QTest::newRow("C0") << QStringLiteral("ANA\x01SILVA");
    QTest::newRow("escape") << QStringLiteral("ANA\x1b[31mSILVA");
    QTest::newRow("DEL") << QStringLiteral("ANA\x7f");
    QTest::newRow("right-to-left override") << QStringLiteral("ANA \u202eAVLIS");
    QTest::newRow("embedding") << QStringLiteral("\u202aANA\u202c");
    QTest::newRow("isolate") << QStringLiteral("ANA \u2067SILVA\u2069");
}

// Pasted or typed, such a character is refused with a message and the box
// keeps what it had; nothing enters the record.
void TestDBControls::controlCharactersRefused()
{
    QFETCH(QString, clip);
    showPanel();
    panel->name.setFocus();
    QTest::keyClicks(&panel->name, QStringLiteral("ze"));
    QApplication::clipboard()->setText(clip);
    QTest::keyClick(&panel->name, Qt::Key_V, Qt::ControlModifier);
    // Waits for the message instead of expecting it at once, so it may also arrive after the key
    // press has returned.
    QTRY_COMPARE(recorder->texts, QStringList{ui::errorBoxText(ui::refusedTypedTextMessage())});
    QCOMPARE(panel->name.displayText(), QStringLiteral("ZE"));
    recorder->texts.clear();
    // Shows that the box still works after the refusal, with the cursor where it was: "ZE" becomes
    // "ZEA".
    QTest::keyClick(&panel->name, Qt::Key_A, Qt::NoModifier);
    // Typed (an input method or a compose key): the character alone.
    const QString typed = clip.at(clip.indexOf(QRegularExpression(QStringLiteral(
        "[\\x00-\\x1f\\x7f\\x{202a}-\\x{202e}\\x{2066}-\\x{2069}]"))));
    // Built by hand because QTest::keyClicks() takes ASCII text only. The character travels as the
    // text of the event, with no key code of its own.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, typed);
    QApplication::sendEvent(&panel->name, &press);
    QCOMPARE(panel->name.displayText(), QStringLiteral("ZEA"));
    QVERIFY(ui::guarded([] { DTModulo->TblSocio1.post(); }));
    QCOMPARE(dir->rows(QStringLiteral("TblSocio")).value(0).value(1), QVariant("ZEA"));
}

// The list is an offer and not a limit: a value that is not in it can be typed and stored.
void TestDBControls::comboTakesAnyText()
{
    showPanel();
    panel->category.setFocus();
    QTest::keyClicks(&panel->category, QStringLiteral("Co"));
    QCOMPARE(DTModulo->TblFilme1.state(), DataSetState::Insert);
    // "Co" is how "COMUM" begins if case is ignored, so a combo that completes while typing would
    // fail here.
    QCOMPARE(panel->category.currentText(), QStringLiteral("Co")); // no completion from the list
    QTest::keyClick(&panel->category, Qt::Key_Tab);
    QVERIFY(ui::guarded([] { DTModulo->TblFilme1.post(); }));
    QCOMPARE(dir->rows(QStringLiteral("TblFilme")).value(0).value(5), QVariant("Co"));
}

void TestDBControls::comboListPutsSetInEdit()
{
    dir->exec(QStringLiteral("TblFilme"),
              QStringLiteral("INSERT INTO TblFilme (Titulo) VALUES ('ALIEN')"));
    showPanel();
    QCOMPARE(DTModulo->TblFilme1.state(), DataSetState::Browse);
    panel->category.showPopup();
    // Opening the list is enough to start the edit, before anything is chosen from it.
    QCOMPARE(DTModulo->TblFilme1.state(), DataSetState::Edit);
    panel->category.hidePopup();
    // Choosing with the keyboard is a change like any other.
    panel->category.setFocus();
    // The film has no category yet, so Down goes to the first entry. The choice then waits in the
    // box like typed text until the post fetches it.
    QTest::keyClick(&panel->category, Qt::Key_Down);
    QVERIFY(panel->category.isPending());
    const QString chosen = panel->category.currentText();
    QCOMPARE(chosen, QString::fromUtf8("PROMOÇÃO"));
    QVERIFY(ui::guarded([] { DTModulo->TblFilme1.post(); }));
    QCOMPARE(dir->rows(QStringLiteral("TblFilme")).value(0).value(5), QVariant(chosen));
}

void TestDBControls::comboRefusalOnClickingAButtonStopsTheClick()
{
    showPanel();
    panel->released.setFocus();
    // No mask here, so the slashes are typed and nothing checks the text until the click tries to
    // take the focus away.
    QTest::keyClicks(&panel->released, QStringLiteral("31/02/2024"));
    QTest::mouseClick(&panel->pushButton, Qt::LeftButton);
    QCOMPARE(recorder->texts, QStringList{"'31/02/2024' is not a valid date."});
    QCOMPARE(panel->pushed, 0);
    QVERIFY(panel->released.hasFocus());
    // The bad date is left selected, so the keys that follow replace it and need no selectAll().
    QCOMPARE(panel->released.lineEdit()->selectedText(), QStringLiteral("31/02/2024"));
    QTest::keyClicks(&panel->released, QStringLiteral("29/02/2024"));
    QTest::mouseClick(&panel->pushButton, Qt::LeftButton);
    QCOMPARE(panel->pushed, 1);
    QCOMPARE(recorder->texts.size(), 1);
    QCOMPARE(DTModulo->TblFilme1.fieldByName(QStringLiteral("Data")).asDate(), QDate(2024, 2, 29));
}

void TestDBControls::navigatorGreysAtEnds()
{
    showPanel();
    // Writes the four buttons as digits in the order First, Prior, Next, Last, so "0011" means
    // standing at the front with records behind.
    auto enabled = [this] {
        QString s;
        for (auto b : {ui::DBNavigator::First, ui::DBNavigator::Prior, ui::DBNavigator::Next,
                       ui::DBNavigator::Last})
            s += panel->navigator.button(b)->isEnabled() ? QLatin1Char('1') : QLatin1Char('0');
        return s;
    };
    QCOMPARE(enabled(), QStringLiteral("0000")); // empty
    // The panel goes before the module is opened again, since its controls are tied to the sources
    // of the one opened before.
    panel.reset();
    addMembers({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")});
    showPanel();
    QCOMPARE(enabled(), QStringLiteral("0011"));
    QTest::mouseClick(panel->navigator.button(ui::DBNavigator::Next), Qt::LeftButton);
    QCOMPARE(panel->name.text(), QStringLiteral("B"));
    QCOMPARE(enabled(), QStringLiteral("1111"));
    QTest::mouseClick(panel->navigator.button(ui::DBNavigator::Last), Qt::LeftButton);
    QCOMPARE(panel->name.text(), QStringLiteral("C"));
    QCOMPARE(enabled(), QStringLiteral("1100"));
    // As these buttons take no focus, a click on them does not make a box write by leaving it. The
    // navigator has to settle the data set itself, which the next two tests depend on.
    for (int i = 0; i < 4; ++i)
        QCOMPARE(panel->navigator.button(ui::DBNavigator::Button(i))->focusPolicy(), Qt::NoFocus);
}

void TestDBControls::navigatorSettlesEvenWithoutMove()
{
    addMembers({QStringLiteral("A")});
    showPanel();
    store::DataSet &set = DTModulo->TblSocio1;
    set.insert(); // the new record stands in front of A
    QVERIFY(panel->navigator.button(ui::DBNavigator::Next)->isEnabled());
    // Next leaves an insert in which nothing was typed, so the empty record is dropped rather than
    // stored, and A is current again.
    QTest::mouseClick(panel->navigator.button(ui::DBNavigator::Next), Qt::LeftButton);
    QCOMPARE(set.state(), DataSetState::Browse);
    QCOMPARE(set.recordCount(), 1); // abandoned: nothing was typed
    QCOMPARE(panel->name.text(), QStringLiteral("A"));

    // Typed text is written by the settle and the record stored, though no move follows.
    panel->name.setFocus();
    panel->name.selectAll();
    QTest::keyClicks(&panel->name, QStringLiteral("z"));
    // With a single record there is nothing before it, so Prior is grey and the click does
    // nothing. The call to btnClick() below goes round the grey button to reach the settle.
    QTest::mouseClick(panel->navigator.button(ui::DBNavigator::Prior), Qt::LeftButton);
    QVERIFY(!panel->navigator.button(ui::DBNavigator::Prior)->isEnabled());
    panel->navigator.btnClick(ui::DBNavigator::First);
    QCOMPARE(set.state(), DataSetState::Browse);
    QCOMPARE(nameOf(0), QStringLiteral("Z"));
}

void TestDBControls::navigatorStopsOnRefusedValue()
{
    addMembers({QStringLiteral("A"), QStringLiteral("B")});
    showPanel();
    panel->birth.setFocus();
    // Starts an edit on the first member and leaves 31/02/____ in the box, so Next has a value to
    // settle that cannot be written.
    QTest::keyClicks(&panel->birth, QStringLiteral("3102"));
    QTest::mouseClick(panel->navigator.button(ui::DBNavigator::Next), Qt::LeftButton);
    QCOMPARE(recorder->texts,
             QStringList{"Invalid input value.  Use escape key to abandon changes."});
    // Records count from 0 here: the set has not moved, and its edit is still open for the user to
    // mend.
    QCOMPARE(DTModulo->TblSocio1.recNo(), 0);
    QCOMPARE(DTModulo->TblSocio1.state(), DataSetState::Edit);
    QTest::keyClicks(&panel->birth, QStringLiteral("2001"));
    // The refusal left the cursor at the year, so the date is now 31/02/2001: complete,
    // impossible, and refused for that reason instead. The move is held back again and the stored
    // date remains empty.
    QTest::mouseClick(panel->navigator.button(ui::DBNavigator::Next), Qt::LeftButton);
    QCOMPARE(recorder->texts.last(), QStringLiteral("'31/02/2001' is not a valid date."));
    QCOMPARE(DTModulo->TblSocio1.recNo(), 0);
    QVERIFY(dir->rows(QStringLiteral("TblSocio"))[0][2].isNull());
}

// Makes the QApplication that widgets need and runs the slots. The moc include has to follow,
// because the Q_OBJECT class is declared in this source file and not in a header.
QTEST_MAIN(TestDBControls)
#include "tst_dbcontrols.moc"
