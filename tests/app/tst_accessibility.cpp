// Every window of the program read as a screen reader reads it: through the
// accessibility interface, with the windows made by the real start-up.
#include "ProgramDir.h"
#include "WhenShown.h"
#include "app/Startup.h"
#include "app/UnitCalend.h"
#include "app/UnitMenu.h"
#include "app/UnitSenha.h"
#include "app/UnitSobre.h"
#include "core/Settings.h"
#include "preview/PreviewWindow.h"
#include "queries/UnitConsultas.h"
#include "registers/UnitCstFilme.h"
#include "registers/UnitFilme.h"
#include "registers/UnitSocio.h"
#include "rentals/UnitAlug.h"
#include "rentals/UnitAluguel.h"
#include "rentals/UnitCstDevoluc.h"
#include "rentals/UnitDevoluc.h"
#include "store/Clock.h"
#include "ui/DBGrid.h"
#include "ui/MessageBoxes.h"

#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <functional>

namespace {

// Reads the program's windows through QAccessible and compares names, roles, label relations,
// descriptions and table headers with the expected Portuguese texts. The free helpers turn a
// widget into its accessible interface, its name, its label names or a list of unnamed controls,
// and the tests compare what they return. Some tests go through duringStartup(), which runs
// runZendra() and calls them back while the operator check is up, so that the global Frm windows
// exist. The others open the data module of a ProgramDir first and then build one window of their
// own on it. Both kinds share m_dir, which cleanup() drops after each test run.
QString pathOf(const QWidget *widget)
{
    // Outermost first: an edit without an object name, directly in a window named FrmMenu, gives
    // "FrmMenu/QLineEdit". The walk ends with the window itself, so an owner window further up
    // does not appear in the path.
    QStringList parts;
    for (const QWidget *w = widget; w; w = w->isWindow() ? nullptr : w->parentWidget())
        parts.prepend(w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className())
                                                : w->objectName());
    return parts.join(QLatin1Char('/'));
}

// The visible controls of a window that take the focus but tell a screen
// reader nothing: no name, or only the text they hold. Cells, list items and
// headers belong to their view, and a control that hands its focus on (the
// text part of a drop-down box) is its owner's.
QStringList unnamedControls(QWidget *window)
{
    QStringList unnamed;
    // Held in a std::function because the lambda calls itself. It captures by reference, itself
    // included, so it may not outlive this function.
    std::function<void(QAccessibleInterface *)> walk = [&](QAccessibleInterface *iface) {
        for (int i = 0; i < iface->childCount(); ++i) {
            QAccessibleInterface *child = iface->child(i);
            auto *widget = child ? qobject_cast<QWidget *>(child->object()) : nullptr;
            // Skipping here leaves out the whole subtree: nothing below a hidden widget, or below
            // a child that is no widget, is looked at.
            if (!widget || !widget->isVisible())
                continue;
            // Trimmed, so a name made of blanks counts as no name.
            const QString name = child->text(QAccessible::Name).trimmed();
            // A box named only by the text typed or chosen in it is unnamed.
            const bool holds = child->role() == QAccessible::ComboBox ||
                               child->role() == QAccessible::EditableText;
            // An edit holding "Recife" whose name is also "Recife" is reported, while one named
            // "Cidade" with the value "Recife" passes. For other roles the value is not compared,
            // so a button needs nothing more than a non-empty name.
            if (child->state().focusable && !widget->focusProxy() &&
                (name.isEmpty() || (holds && name == child->text(QAccessible::Value).trimmed())))
                unnamed << pathOf(widget);
            // Goes on below a reported control too, so an unnamed control nested in another gets
            // its own entry.
            walk(child);
        }
    };
    // The window itself is the root and is not judged, just what lies below it. It must be shown
    // before the call, or its children count as invisible and the list comes back empty.
    walk(QAccessible::queryAccessibleInterface(window));
    return unnamed;
}

// The interface stays in Qt's accessibility cache, so callers do not delete it. It can be null
// when Qt has no interface for the object.
QAccessibleInterface *accessibleOf(QObject *object)
{
    return QAccessible::queryAccessibleInterface(object);
}

// A null interface gives an empty string, so a comparison with the expected name fails instead of
// crashing the test program.
QString nameOf(QObject *object)
{
    QAccessibleInterface *iface = accessibleOf(object);
    return iface ? iface->text(QAccessible::Name) : QString();
}

// The names of the labels that a control says it is labelled by.
QStringList labelsOf(QObject *object)
{
    // Uses the interface without a null test. The callers first compare nameOf() of the same
    // control with a non-empty name, and that comparison ends the check when there is no
    // interface.
    QStringList labels;
    for (const auto &relation : accessibleOf(object)->relations(QAccessible::Label))
        labels << relation.first->text(QAccessible::Name);
    return labels;
}

// Null while no preview is visible. That lets it serve as the condition given to whenShown(), and
// the callback calls it again to get the window.
QWidget *openPreview()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (qobject_cast<printing::PreviewWindow *>(w) && w->isVisible())
            return w;
    return nullptr;
}

} // namespace

class TestAccessibility : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();

    void everyFocusableControlIsNamed();
    void memberRegisterNames_data();
    void memberRegisterNames();
    void dropDownEditsAreNamed_data();
    void dropDownEditsAreNamed();
    void registerButtonsTellTheirKeys_data();
    void registerButtonsTellTheirKeys();
    void operatorCodeBoxIsNamedAndHidden();
    void mainToolBarIsAToolBar();
    void previewCommandsSayWhatTheyDo();
    void gridsAnnounceColumnsAndCurrentRow_data();
    void gridsAnnounceColumnsAndCurrentRow();

private:
    // Runs the real start-up; check runs while the operator check is shown,
    // every other window created and hidden; the check is then cancelled.
    void duringStartup(const std::function<void()> &check);

    // Made by duringStartup() or by the test itself and dropped in cleanup(), which Qt Test runs
    // after each data row, so rows do not see each other's records. Windows built as locals of a
    // test are destroyed when it returns, before this directory goes.
    std::unique_ptr<ProgramDir> m_dir;
};

void TestAccessibility::initTestCase()
{
    ui::installDefaultFont();
    core::setSettings(core::Settings::defaults());
    // Answers true to each message box request in code, since nobody is there to press a button
    // during the run.
    ui::setBoxHandler([](const ui::BoxRequest &) { return true; });
    // A fixed day keeps whatever the windows derive from today the same on every run. It is a leap
    // day.
    store::setToday(QDate(2024, 2, 29));
}

void TestAccessibility::cleanup()
{
    m_dir.reset();
}

void TestAccessibility::duringStartup(const std::function<void()> &check)
{
    // A directory that a test has already made and filled is kept.
    if (!m_dir)
        m_dir = std::make_unique<ProgramDir>();
    // The Qt Test macros return from the function they stand in. A failure here ends this helper
    // and is recorded, but the calling test goes on with its next statement.
    QVERIFY(m_dir->ok());
    StartupOptions options;
    options.settingsFile = m_dir->file(QStringLiteral("ZendraII.ini"));
    options.programDirectory = m_dir->path();
    // Tells whether the check took place. Without it, a start-up that ended before showing the
    // operator check would let the test pass with nothing examined.
    bool ran = false;
    // Has to be set up before runZendra(), which returns after the operator check has ended. The
    // callback uses ran and check by reference, and both outlive that call.
    whenShown([] { return FrmSenha; },
              [&] {
                  ran = true;
                  check();
                  // Runs even when a QVERIFY inside check fails, because the macro leaves just the
                  // check's own lambda. Without this click the operator check would stay open and
                  // runZendra() would not come back.
                  QTest::mouseClick(FrmSenha->BitBtn2, Qt::LeftButton);
              });
    // A cancelled operator check is a normal end of the program, hence exit code 0.
    QCOMPARE(runZendra(options), 0);
    QVERIFY(ran);
}

void TestAccessibility::everyFocusableControlIsNamed()
{
    // Gathered over all windows and judged once after the program has ended, so one failure
    // message lists each unnamed control with its path.
    QStringList unnamed;
    duringStartup([&] {
        unnamed << unnamedControls(FrmSenha);
        // Read inside the callback because start-up fills these global pointers; before
        // runZendra() they do not point to the windows.
        const QList<QWidget *> windows{FrmMenu,    FrmSocio,     FrmFilme,    FrmAluguel,
                                       FrmDevoluc, FrmCalend,    FrmCstFilme, FrmCstDevoluc,
                                       FrmAlug,    FrmQryConsult};
        for (QWidget *window : windows) {
            // The windows were created hidden, and unnamedControls() passes over invisible
            // widgets, so each has to be shown for its turn.
            window->show();
            unnamed << unnamedControls(window);
            window->hide();
        }
        // The about window and a preview exist only while they are shown.
        whenShown([] { return FrmSobre; },
                  [&] {
                      unnamed << unnamedControls(FrmSobre);
                      FrmSobre->close();
                  });
        // The callback above must be in place before this call, since it is what examines the
        // about window and closes it. The preview below follows the same order.
        FrmMenu->SobreoZendraII1Click();
        whenShown(&openPreview, [&] {
            QWidget *preview = openPreview();
            unnamed << unnamedControls(preview);
            preview->close();
        });
        FrmMenu->Scio2Click();
    });
    QVERIFY2(unnamed.isEmpty(),
             qPrintable(QStringLiteral("unnamed: ") + unnamed.join(QStringLiteral(", "))));
}

void TestAccessibility::memberRegisterNames_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("name");
    // With true, the name must also come through a label relation; with false, the accessible name
    // alone is checked, as for the buttons.
    QTest::addColumn<bool>("labelled"); // by the label beside it
    QTest::newRow("DBEdit1") << "DBEdit1"
                             << "Nome" << true;
    QTest::newRow("DBEdit2") << "DBEdit2"
                             << "Data de Nasc." << true;
    QTest::newRow("DBEdit3") << "DBEdit3"
                             << "CPF" << true;
    QTest::newRow("DBEdit4") << "DBEdit4" << QString::fromUtf8("Endereço") << true;
    QTest::newRow("DBEdit5") << "DBEdit5"
                             << "Cidade" << true;
    QTest::newRow("DBEdit6") << "DBEdit6"
                             << "Estado" << true;
    QTest::newRow("DBEdit7") << "DBEdit7"
                             << "Cep" << true;
    // First, Prior, Next and Last are looked up in the test's order list and stand for positions
    // in the navigator.
    QTest::newRow("first") << "First"
                           << "Primeiro" << false;
    QTest::newRow("prior") << "Prior"
                           << "Anterior" << false;
    QTest::newRow("next") << "Next" << QString::fromUtf8("Próximo") << false;
    QTest::newRow("last") << "Last" << QString::fromUtf8("Último") << false;
    QTest::newRow("SpeedButton1") << "SpeedButton1"
                                  << "Novo" << false;
    QTest::newRow("SpeedButton2") << "SpeedButton2"
                                  << "Excluir" << false;
    QTest::newRow("SpeedButton3") << "SpeedButton3"
                                  << "Confirmar" << false;
}

void TestAccessibility::memberRegisterNames()
{
    QFETCH(QString, control);
    QFETCH(QString, name);
    QFETCH(bool, labelled);
    // The module is opened before the window is built, because the window works on the module's
    // data.
    m_dir = std::make_unique<ProgramDir>();
    TDTModulo &m = m_dir->openModule();
    Q_UNUSED(m);
    TFrmSocio window;
    window.show();
    QWidget *widget = window.findChild<QWidget *>(control);
    if (!widget) {
        // The navigator's buttons are found by their place.
        const QStringList order{"First", "Prior", "Next", "Last"};
        // The position in the list is the button number: "Next" is at index 2 and gives Button(2).
        // The four names must stay in the order of DBNavigator's buttons.
        widget = window.DBNavigator1->button(ui::DBNavigator::Button(order.indexOf(control)));
    }
    QVERIFY(widget);
    QCOMPARE(nameOf(widget), name);
    // A matching name does not prove the link to the label, so the relation is read as well. The
    // control must have exactly one label, with that same text.
    if (labelled)
        QCOMPARE(labelsOf(widget), QStringList{name});
}

void TestAccessibility::dropDownEditsAreNamed_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("name");
    QTest::newRow("Categoria") << "DBComboBox1" << "Categoria";
    QTest::newRow("Gênero") << "DBComboBox2" << QString::fromUtf8("Gênero");
}

// The focus lands in the box's own line: it is named as the box is.
void TestAccessibility::dropDownEditsAreNamed()
{
    QFETCH(QString, control);
    QFETCH(QString, name);
    m_dir = std::make_unique<ProgramDir>();
    m_dir->openModule();
    TFrmFilme window;
    window.show();
    auto *box = window.findChild<QComboBox *>(control);
    // A combo box has a line edit just when it is editable; otherwise lineEdit() is null and the
    // calls below would crash.
    QVERIFY(box && box->lineEdit());
    box->lineEdit()->setFocus();
    QCOMPARE(nameOf(box->lineEdit()), name);
    // The role shows that the name was read from the inner line and not from the box around it.
    QCOMPARE(accessibleOf(box->lineEdit())->role(), QAccessible::EditableText);
}

void TestAccessibility::registerButtonsTellTheirKeys_data()
{
    QTest::addColumn<int>("button"); // 0-2: Novo, Excluir, Confirmar; 3-6 the navigator's
    QTest::addColumn<QString>("keys");
    QTest::newRow("Novo") << 0 << "Ctrl+N";
    QTest::newRow("Excluir") << 1 << "Ctrl+Delete";
    QTest::newRow("Confirmar") << 2 << "Ctrl+Enter ou F10";
    QTest::newRow("first") << 3 << "Ctrl+Home";
    QTest::newRow("prior") << 4 << "Ctrl+PageUp";
    QTest::newRow("next") << 5 << "Ctrl+PageDown";
    QTest::newRow("last") << 6 << "Ctrl+End";
}

void TestAccessibility::registerButtonsTellTheirKeys()
{
    QFETCH(int, button);
    QFETCH(QString, keys);
    m_dir = std::make_unique<ProgramDir>();
    m_dir->openModule();
    // Both registers must tell the same keys, so each data row is checked on the member window and
    // then on the film window.
    for (bool films : {false, true}) {
        std::unique_ptr<RegisterForm> window;
        if (films)
            window = std::make_unique<TFrmFilme>();
        else
            window = std::make_unique<TFrmSocio>();
        const QList<QWidget *> buttons{window->SpeedButton1, window->SpeedButton2,
                                       window->SpeedButton3};
        // Rows 0 to 2 index the list above, and the rest are shifted by three: "last" is 6 and
        // becomes Button(3).
        QWidget *widget =
            button < 3 ? buttons[button]
                       : window->DBNavigator1->button(ui::DBNavigator::Button(button - 3));
        // The keys are expected in the accessible description, apart from the name, so a reader
        // can say "Novo" and then "Ctrl+N".
        QCOMPARE(accessibleOf(widget)->text(QAccessible::Description), keys);
    }
}

void TestAccessibility::operatorCodeBoxIsNamedAndHidden()
{
    duringStartup([] {
        QCOMPARE(nameOf(FrmSenha->Edit1), QString::fromUtf8("Usuário"));
        QCOMPARE(labelsOf(FrmSenha->Edit1), QStringList{QString::fromUtf8("Usuário")});
        QCOMPARE(FrmSenha->Edit1->echoMode(), QLineEdit::Password);
        // Typed but not confirmed: duringStartup() cancels the operator check right after this
        // callback.
        QTest::keyClicks(FrmSenha->Edit1, QStringLiteral("SEGREDO"));
        QAccessibleInterface *box = accessibleOf(FrmSenha->Edit1);
        QVERIFY(box->state().passwordEdit);
        // The password state alone would not show that the typed text is withheld, so the value a
        // screen reader would get is searched for it.
        QVERIFY(!box->text(QAccessible::Value).contains(QStringLiteral("SEGREDO")));
    });
}

void TestAccessibility::mainToolBarIsAToolBar()
{
    duringStartup([] {
        QAccessibleInterface *bar = accessibleOf(FrmMenu->ToolBar1);
        QCOMPARE(bar->role(), QAccessible::ToolBar);
        QStringList buttons;
        // The role filter passes over children that are not buttons. The comparison below fixes
        // the order of the buttons as well as their names.
        for (int i = 0; i < bar->childCount(); ++i)
            if (bar->child(i)->role() == QAccessible::Button)
                buttons << bar->child(i)->text(QAccessible::Name);
        QCOMPARE(buttons, (QStringList{QString::fromUtf8("Sócio"), "Filme", "Alugar", "Devolver",
                                       "Calculadora", QString::fromUtf8("Calendário"), "Ajuda"}));
        // Still no tooltips in the main window.
        for (QWidget *w : FrmMenu->findChildren<QWidget *>())
            QVERIFY2(w->toolTip().isEmpty(), qPrintable(pathOf(w)));
    });
}

void TestAccessibility::previewCommandsSayWhatTheyDo()
{
    // Filled while the preview is open and judged after the program has ended, when the preview no
    // longer exists.
    QStringList names;
    duringStartup([&] {
        whenShown(&openPreview, [&] {
            QWidget *preview = openPreview();
            auto *bar = preview->findChild<QWidget *>(QStringLiteral("PreviewTools"));
            QAccessibleInterface *tools = accessibleOf(bar);
            for (int i = 0; i < tools->childCount(); ++i)
                if (tools->child(i)->role() == QAccessible::Button)
                    names << tools->child(i)->text(QAccessible::Name);
            preview->close();
        });
        FrmMenu->Scio2Click();
    });
    // Every command is said in words, the page moves too, whose captions are arrows.
    QVERIFY(!names.isEmpty());
    // Asks for two word characters in a row: "Zoom" passes, while "<<" or a lone arrow fails. The
    // check above for an empty list is needed because this loop would pass on one.
    for (const QString &name : names)
        QVERIFY2(name.contains(QRegularExpression(QStringLiteral("\\w\\w"))), qPrintable(name));
    // Takes the buttons at index 3 to 6, the page moves, which follow three other commands. A
    // button added before them shifts this range.
    QCOMPARE(
        names.mid(3, 4),
        (QStringList{QString::fromUtf8("Primeira página"), QString::fromUtf8("Página anterior"),
                     QString::fromUtf8("Próxima página"), QString::fromUtf8("Última página")}));
}

void TestAccessibility::gridsAnnounceColumnsAndCurrentRow_data()
{
    // Picks the window class in the test's chain of comparisons. A name not listed there ends up
    // as TFrmAluguel, which is how the "rental editor" row gets its window.
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("columns");
    const QString code = QString::fromUtf8("Código");
    const QString rented = QStringLiteral("Data do Aluguel");
    QTest::newRow("film picker") << "FrmCstFilme"
                                 << "Filmes" << QStringList{code, "Titulo"};
    QTest::newRow("rental list") << "FrmAlug" << QString::fromUtf8("Aluguéis")
                                 << QStringList{"Controle", QString::fromUtf8("Sócio"), rented,
                                                QString::fromUtf8("Data Prevista p/ Devolução")};
    QTest::newRow("return list") << "FrmCstDevoluc" << QString::fromUtf8("Aluguéis")
                                 << QStringList{"Controle", QString::fromUtf8("Sócio"), rented,
                                                "Data Prevista", "Data da Dev"};
    QTest::newRow("query window") << "FrmQryConsult" << QString::fromUtf8("Aluguéis")
                                  << QStringList{"Controle", QString::fromUtf8("Sócio"), rented,
                                                 "Data Prevista", "Data da Dev"};
    QTest::newRow("rental editor")
        << "FrmAluguel"
        << "Filmes do aluguel" << QStringList{code, QString::fromUtf8("Título")};
    QTest::newRow("return window")
        << "FrmDevoluc"
        << "Filmes do aluguel" << QStringList{code, QString::fromUtf8("Título")};
}

namespace {
// What a screen reader reads of a view's cell: its row and its column.
QString cellHeaders(QAccessibleTableInterface *table, int row, int column)
{
    QAccessibleTableCellInterface *cell = table->cellAt(row, column)->tableCellInterface();
    // Qt makes the header cells afresh for each call and leaves them to the caller.
    const QList<QAccessibleInterface *> rowHeaders = cell->rowHeaderCells();
    const QList<QAccessibleInterface *> columnHeaders = cell->columnHeaderCells();
    // Gives for example "Linha 2 de 3, atual | Código". The names are read before the loop below
    // deletes the headers.
    const QString text = rowHeaders.value(0)->text(QAccessible::Name) + QLatin1String(" | ") +
                         columnHeaders.value(0)->text(QAccessible::Name);
    // deleteAccessibleInterface() takes an id, not a pointer, so each header is first registered
    // to get one. Deleting by that id then frees the interface.
    for (QAccessibleInterface *header : rowHeaders + columnHeaders)
        QAccessible::deleteAccessibleInterface(QAccessible::registerAccessibleInterface(header));
    return text;
}
} // namespace

// The grid is named, its columns read by their titles, and the row of the
// current record says so as the record moves.
void TestAccessibility::gridsAnnounceColumnsAndCurrentRow()
{
    QFETCH(QString, window);
    QFETCH(QString, name);
    QFETCH(QStringList, columns);
    m_dir = std::make_unique<ProgramDir>();
    // Three films, three rentals dated 2024-02-21 to 2024-02-23, and three films on rental 1 give
    // each window's grid the three rows that "de 3" below relies on. The records go in before the
    // module is opened.
    for (int i = 1; i <= 3; ++i) {
        m_dir->exec(QStringLiteral("TblFilme"),
                    QStringLiteral("INSERT INTO TblFilme (Titulo) VALUES ('FILME %1')").arg(i));
        m_dir->exec(QStringLiteral("TblAlug"),
                    QStringLiteral("INSERT INTO TblAlug (Data) VALUES ('2024-02-2%1')").arg(i));
        m_dir->exec(
            QStringLiteral("TblAlugFilme"),
            QStringLiteral("INSERT INTO TblAlugFilme (Controle, CodFil) VALUES (1, %1)").arg(i));
    }
    m_dir->openModule();
    QVERIFY(m_dir->openErrors.isEmpty());
    std::unique_ptr<QWidget> w;
    if (window == QLatin1String("FrmCstFilme"))
        w = std::make_unique<TFrmCstFilme>();
    else if (window == QLatin1String("FrmAlug"))
        w = std::make_unique<TFrmAlug>();
    else if (window == QLatin1String("FrmCstDevoluc"))
        w = std::make_unique<TFrmCstDevoluc>();
    else if (window == QLatin1String("FrmQryConsult"))
        w = std::make_unique<TFrmQryConsult>();
    else if (window == QLatin1String("FrmDevoluc"))
        w = std::make_unique<TFrmDevoluc>();
    else
        w = std::make_unique<TFrmAluguel>();
    w->show();
    QVERIFY(QTest::qWaitForWindowActive(w.get()));
    auto *grid = w->findChild<ui::DBGrid *>(QStringLiteral("DBGrid1"));
    QAccessibleInterface *table = accessibleOf(grid);
    QCOMPARE(table->text(QAccessible::Name), name);
    QAccessibleTableInterface *cells = table->tableInterface();
    QStringList titles;
    for (int c = 0; c < cells->columnCount(); ++c)
        titles << cells->columnDescription(c);
    QCOMPARE(titles, columns);

    // The record is moved through the data set and not through the grid, so the checks below show
    // that the accessible state follows the data.
    store::DataSet *set = grid->dataSet();
    set->first();
    set->next();
    QVERIFY(cells->cellAt(1, 0)->state().selected);
    // Table rows count from zero and the spoken ones from one, so row 1 is "Linha 2". Just the
    // current record's row carries "atual".
    QCOMPARE(cellHeaders(cells, 1, 0), "Linha 2 de 3, atual | " + columns.first());
    QCOMPARE(cellHeaders(cells, 0, 1), "Linha 1 de 3 | " + columns.value(1));
    set->last();
    QVERIFY(cells->cellAt(2, 0)->state().selected);
    // The row left behind must lose its selection, or a reader would find two current records.
    QVERIFY(!cells->cellAt(1, 0)->state().selected);
    QCOMPARE(cellHeaders(cells, 2, 0), "Linha 3 de 3, atual | " + columns.first());
    QCOMPARE(cellHeaders(cells, 1, 0), "Linha 2 de 3 | " + columns.first());
}

// Creates a QApplication, which widgets and their accessible interfaces need.
QTEST_MAIN(TestAccessibility)
#include "tst_accessibility.moc"
