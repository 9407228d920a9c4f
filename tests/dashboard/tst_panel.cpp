// The panel window driven as the operator would: every figure named with its
// table, the period and export of each tab, F3 from the main window, the
// tool's A4 pages, and another counter's commits showing by themselves.

#include "ProgramDir.h"
#include "app/UnitMenu.h"
#include "dashboard/UnitPainel.h"
#include "preview/PreviewWindow.h"
#include "store/DataWatch.h"
#include "store/Ledger.h"

#include <QChartView>
#include <QComboBox>
#include <QLabel>
#include <QMenuBar>
#include <QProcess>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QtTest>

namespace {

// Film and rental codes are taken from the order of the inserts: ALIEN is 1, BATMAN 2. Seen on
// 10/01/2027, rental 1 is due that very day and still out, so it counts as open; rental 2 came
// back on 12/03 against a date of 10/03, so it counts as late.
void buildShop(const ProgramDir &dir)
{
    dir.exec(QStringLiteral("TblFilme"),
             QStringLiteral("INSERT INTO TblFilme (Titulo, Categoria, Genero) VALUES "
                            "('ALIEN', 'Lançamento', 'Ficção'), ('BATMAN', 'Catálogo', 'Ação')"));
    dir.exec(QStringLiteral("TblSocio"), QStringLiteral("INSERT INTO TblSocio (Nome) VALUES ('ANA')"));
    dir.exec(QStringLiteral("TblAlug"),
             QStringLiteral("INSERT INTO TblAlug (Socio, Data, DataPrev, DataDevol) VALUES "
                            "('ANA', '2027-01-08', '2027-01-10', NULL), "
                            "('ANA', '2026-03-08', '2026-03-10', '2026-03-12')"));
    dir.exec(QStringLiteral("TblAlugFilme"),
             QStringLiteral("INSERT INTO TblAlugFilme (Controle, CodFil, TituFil) VALUES "
                            "(1, 1, 'ALIEN'), (2, 1, 'ALIEN'), (2, 2, 'BATMAN')"));
}

// Shows the panel and waits until every figure has been read.
void showRead(dashboard::TFrmPainel &panel)
{
    panel.show();
    QVERIFY(QTest::qWaitForWindowExposed(&panel));
    // show() has already started the reading, so this waits for its end. The end alone does not
    // mean success: the label below must also be empty, and its text is printed when it is not.
    QTRY_VERIFY_WITH_TIMEOUT(!panel.reading(), 20000);
    QVERIFY2(panel.LblSituacao->text().isEmpty(), qPrintable(panel.LblSituacao->text()));
}

// The text as the table displays it, so numbers are compared as strings, with the formatting the
// operator sees.
QString cell(const QTableView *table, int row, int column)
{
    return table->model()->index(row, column).data().toString();
}

QString binDir()
{
    // Has to be set for the tool's test: when unset, the program is looked for as /zendra-painel
    // at the root and does not start.
    return qEnvironmentVariable("ZENDRA_BIN_DIR");
}

} // namespace

// Each test makes its own ProgramDir and windows, so none relies on rows or settings left by
// another.
class TestPanel : public QObject
{
    Q_OBJECT

private slots:
    void windowShowsEveryFigureNamedWithItsTable();
    void periodAndExportFollowTheTab();
    void f3OpensThePanelFromTheMainWindow();
    void aPaymentAtAnotherCounterShowsInTheOpenPanel();
    void printsThroughTheReportPreview();
    void toolPrintsThePanelAsA4Pages();
    void keepsUpWithAnotherCountersCommits();
    void closingStopsTheReading();
};

// Hidden at once: whatever the reading had sent is dropped, nothing fills in.
void TestPanel::closingStopsTheReading()
{
    ProgramDir dir;
    QVERIFY(dir.ok());
    buildShop(dir);
    dashboard::TFrmPainel panel;
    // Set before show(), which starts the reading. The lambda holds dir by reference; dir is
    // declared first and so outlives the panel.
    panel.location = [&] { return dashboard::Location{dir.path(), dir.server()}; };
    panel.today = [] { return QDate(2027, 1, 10); };
    panel.show();
    // No event loop has run since show(): the reading must count as started by show() itself, and
    // as stopped by hide() itself.
    QVERIFY(panel.reading());
    panel.hide();
    QVERIFY(!panel.reading());
    // Runs the event loop for half a second, so that anything already queued by the stopped
    // reading has its chance to arrive; without it the check for empty figures would prove little.
    QTest::qWait(500);
    for (const dashboard::Figure &f : panel.figures())
        QCOMPARE(f.rows(), 0);
    // Shown again: read afresh.
    showRead(panel);
    QCOMPARE(panel.figures()[0].rows(), 30);
}

void TestPanel::keepsUpWithAnotherCountersCommits()
{
    ProgramDir dir;
    QVERIFY(dir.ok());
    TDTModulo &mine = dir.openModule();
    // Kept in a variable because the watch lives only as long as this pointer; as a discarded
    // temporary it would end on this line.
    const std::unique_ptr<store::DataWatch> idle = mine.watch(); // as the program runs it
    dashboard::TFrmPainel panel;
    panel.location = [&] { return dashboard::Location{dir.path(), dir.server()}; };
    panel.watch({&mine.DtsAlug1, &mine.DtsAlugFilm1});
    showRead(panel);
    // Looks the table up again at each call instead of keeping a pointer, so a reading that
    // rebuilds the page does no harm. Tab 6 is the ranking of members.
    auto members = [&] { return panel.Abas->widget(6)->findChild<QTableView *>(); };
    // The starting point: a ranking of no rentals has no rows, so the one row awaited below can
    // come only from the other counter's post.
    QCOMPARE(members()->model()->rowCount(), 0);

    TDTModulo other;
    dir.openOther(other);
    other.TblAlug1.append();
    other.TblAlug1.fieldByName(QStringLiteral("Socio")).setValue(QStringLiteral("BIA"));
    // The panel's today is not fixed in this test, so the rental is dated by the real clock too.
    // The test gives BIA no row in TblSocio and no film: the ranking must list her from the rental
    // alone.
    other.TblAlug1.fieldByName(QStringLiteral("Data")).setValue(QDate::currentDate());
    other.TblAlug1.post();
    dir.catchUp(mine);
    // Nothing here asks the panel to read again; the new row has to appear through the sources
    // given to watch().
    QTRY_COMPARE_WITH_TIMEOUT(members()->model()->rowCount(), 1, 5000);
    QCOMPARE(cell(members(), 0, 0), QStringLiteral("BIA"));
}

void TestPanel::windowShowsEveryFigureNamedWithItsTable()
{
    ProgramDir dir;
    QVERIFY(dir.ok());
    buildShop(dir);
    dashboard::TFrmPainel panel;
    panel.location = [&] { return dashboard::Location{dir.path(), dir.server()}; };
    panel.today = [] { return QDate(2027, 1, 10); };
    showRead(panel);
    QCOMPARE(panel.windowTitle(), QStringLiteral("Zendra II - Painel"));
    QCOMPARE(panel.Abas->count(), dashboard::figureCount);
    // Tabs and figures share one index, so tab i must show figure i.
    for (int i = 0; i < panel.Abas->count(); ++i) {
        const dashboard::Figure &f = panel.figures()[size_t(i)];
        QWidget *page = panel.Abas->widget(i);
        auto *table = page->findChild<QTableView *>();
        QVERIFY(table);
        QCOMPARE(table->accessibleName(), f.name + QStringLiteral(" - tabela"));
        QCOMPARE(table->model()->rowCount(), f.rows());
        auto *view = page->findChild<QChartView *>();
        // A figure without series has nothing to draw: its page must have the table and no chart
        // at all.
        QCOMPARE(view != nullptr, !f.series.isEmpty());
        if (view) {
            QCOMPARE(view->accessibleName(), f.name);
            // The chart must be reachable with the Tab key, not only with the mouse.
            QVERIFY(view->focusPolicy() & Qt::TabFocus);
        }
    }
    // The month of the late return: one late, on the row of março.
    auto *months = panel.Abas->widget(1)->findChild<QTableView *>();
    // Twelve months ending in jan/2027 begin at fev/2026 on row 0, so março is row 1 and janeiro
    // row 11. Column 0 is the label and the series follow: 2 counts the late, 3 the open.
    QCOMPARE(cell(months, 1, 0), QStringLiteral("mar/2026"));
    QCOMPARE(cell(months, 1, 2), QStringLiteral("1"));
    QCOMPARE(cell(months, 11, 0), QStringLiteral("jan/2027"));
    QCOMPARE(cell(months, 11, 3), QStringLiteral("1"));
}

void TestPanel::periodAndExportFollowTheTab()
{
    ProgramDir dir;
    QVERIFY(dir.ok());
    buildShop(dir);
    dashboard::TFrmPainel panel;
    panel.location = [&] { return dashboard::Location{dir.path(), dir.server()}; };
    panel.today = [] { return QDate(2027, 1, 10); };
    showRead(panel);
    panel.Abas->setCurrentIndex(4); // top films
    auto topFilms = [&] { return panel.Abas->widget(4)->findChild<QTableView *>(); };
    // The period the panel starts with reaches back to March 2026, so BATMAN, rented only then, is
    // listed beside ALIEN.
    QCOMPARE(topFilms()->model()->rowCount(), 2);
    panel.CbxPeriodo->setCurrentIndex(0); // "Este mês"
    QCOMPARE(panel.period(), dashboard::Period::ThisMonth);
    // The titles follow at once, the numbers when read.
    QCOMPARE(panel.Abas->currentIndex(), 4);
    // Checked before waiting for the reading: the name must carry the new period while the numbers
    // may still be the old ones.
    QCOMPARE(panel.figures()[4].name, QStringLiteral("Os 10 filmes mais alugados (Este mês)"));
    QTRY_VERIFY_WITH_TIMEOUT(!panel.reading(), 20000);
    // In January 2027 only rental 1 counts, and it holds ALIEN alone.
    QCOMPARE(topFilms()->model()->rowCount(), 1);
    QCOMPARE(cell(topFilms(), 0, 0), QStringLiteral("ALIEN"));

    QTemporaryDir out;
    const QString path = out.filePath(QStringLiteral("filmes.csv"));
    // Answers with a path in place of the operator, so the export runs unattended. It must be set
    // before the click.
    panel.askCsvPath = [&](const QString &) { return path; };
    panel.BtnExportar->click();
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), panel.figures()[4].csv());
    // One rental, first place, one copy and 1,0 rentals per copy: the film has no row in
    // TblCopias, which counts as one copy.
    QVERIFY(panel.figures()[4].csv().contains("ALIEN;1;1;1;1,0"));
}

void TestPanel::f3OpensThePanelFromTheMainWindow()
{
    ProgramDir dir;
    QVERIFY(dir.ok());
    // Opened before the menu, which is handed neither folder nor module of its own.
    dir.openModule();
    TFrmMenu menu;
    menu.show();
    QVERIFY(QTest::qWaitForWindowExposed(&menu));
    QTest::keyClick(&menu, Qt::Key_F3);
    // The panel is found as a child of the menu, which therefore owns it and deletes it.
    auto *panel = menu.findChild<dashboard::TFrmPainel *>();
    QVERIFY(panel);
    QTRY_VERIFY(panel->isVisible());
    QCOMPARE(panel->Abas->count(), dashboard::figureCount);
    QTRY_VERIFY_WITH_TIMEOUT(!panel->reading(), 20000);
    // The date is not fixed here, so only the number of days is checked: it is 30 whatever the day
    // of the run.
    QCOMPARE(panel->Abas->widget(0)->findChild<QTableView *>()->model()->rowCount(), 30);
}

// A payment is no rental: the panel opened from the main window reads its
// figures again when the money tables change, as the money windows do.
void TestPanel::aPaymentAtAnotherCounterShowsInTheOpenPanel()
{
    ProgramDir dir;
    QVERIFY(dir.ok());
    buildShop(dir);
    dir.openModule();
    TFrmMenu menu;
    menu.show();
    QVERIFY(QTest::qWaitForWindowExposed(&menu));
    QTest::keyClick(&menu, Qt::Key_F3);
    auto *panel = menu.findChild<dashboard::TFrmPainel *>();
    QVERIFY(panel);
    QTRY_VERIFY(panel->isVisible());
    QTRY_VERIFY_WITH_TIMEOUT(!panel->reading(), 20000);
    // Searches every table by column header, and every row, so it depends neither on the tab's
    // place nor on the month in which the test runs. Only the end of the text is compared, which
    // leaves the currency sign out.
    auto paidWithPix = [&] { // R$ 3,00 in a "Pix" column
        for (const QTableView *table : panel->findChildren<QTableView *>()) {
            const QAbstractItemModel *model = table->model();
            for (int c = 0; c < model->columnCount(); ++c) {
                if (model->headerData(c, Qt::Horizontal).toString() != QStringLiteral("Pix"))
                    continue;
                for (int r = 0; r < model->rowCount(); ++r)
                    if (cell(table, r, c).endsWith(QStringLiteral("3,00")))
                        return true;
            }
        }
        return false;
    };
    // Taken after the first reading has ended, so a later true shows a new reading.
    QVERIFY(!paidWithPix());

    const auto other = dir.ledger(); // another counter's connection
    store::money::Price none, price;
    none.categoria = price.categoria = QStringLiteral("Catálogo");
    // In cents: 300 is the R$ 3,00 looked for above. Rental 2 holds BATMAN, of this category, and
    // is then paid with the same amount.
    price.valor = 300;
    other->setPrices({{none, price}});
    other->pay({2, 300, QStringLiteral("Pix"), std::nullopt});
    QTRY_VERIFY_WITH_TIMEOUT(paidWithPix(), 10000);
}

// "Imprimir…": the report engine's preview, each figure's page with its
// chart as a picture above its table, and its PDF as the engine writes it.
void TestPanel::printsThroughTheReportPreview()
{
    ProgramDir dir;
    QVERIFY(dir.ok());
    buildShop(dir);
    dashboard::TFrmPainel panel;
    panel.location = [&] { return dashboard::Location{dir.path(), dir.server()}; };
    panel.today = [] { return QDate(2027, 1, 10); };
    showRead(panel);
    panel.BtnImprimir->click();
    printing::PreviewWindow *preview = panel.preview();
    QVERIFY(preview);
    QTRY_VERIFY(preview->isVisible());
    const printing::PreparedPages doc = preview->document();
    QCOMPARE(doc.paper, QSizeF(210, 297));
    // Each figure starts a page of its own; a long table goes on to the next.
    size_t p = 0;
    // p only moves forward, so the figures must be printed in the order of the panel's tabs.
    for (const dashboard::Figure &f : panel.figures()) {
        const auto titled = [&](size_t page) {
            return std::any_of(doc.pages[page].items.begin(), doc.pages[page].items.end(),
                               [&](const printing::PageItem &item) { return item.text == f.name; });
        };
        while (p < doc.pages.size() && !titled(p))
            ++p;
        QVERIFY2(p < doc.pages.size(), qPrintable(f.name));
        // Starting values for what may be missing: with no picture, -1 stays above any table and
        // the order check still passes, while the check on pictureBottom >= 0 tells whether a
        // picture was due.
        double pictureBottom = -1, tableTop = 1e9;
        for (const printing::PageItem &item : doc.pages[p].items) {
            if (item.kind == printing::ItemKind::Picture) {
                QVERIFY(!printing::pictureOf(item).isNull());
                pictureBottom = item.y2;
            } else if (item.kind == printing::ItemKind::Text && item.text == f.labelHeader) {
                tableTop = std::min(tableTop, item.y);
            }
        }
        QCOMPARE(pictureBottom >= 0, !f.series.isEmpty());
        QVERIFY2(pictureBottom < tableTop, qPrintable(f.name));
    }
    QTemporaryDir out;
    const QString pdf = out.filePath(QStringLiteral("painel.pdf"));
    preview->exportPdf(pdf);
    QProcess images;
    images.start(QStringLiteral("pdfimages"), {QStringLiteral("-list"), pdf});
    QVERIFY(images.waitForFinished());
    // Two header lines, then one line per chart.
    int charts = 0;
    for (const dashboard::Figure &f : panel.figures())
        charts += f.series.isEmpty() ? 0 : 1;
    // trimmed() drops the final line break, which split() would otherwise turn into one more line.
    // With 3 charts the list has 5 lines. A chart stored with a transparency mask would add a line
    // of its own and fail here.
    QCOMPARE(QString::fromUtf8(images.readAllStandardOutput()).trimmed().split('\n').size(),
             2 + charts);
    preview->close();
}

void TestPanel::toolPrintsThePanelAsA4Pages()
{
    ProgramDir dir;
    QVERIFY(dir.ok());
    buildShop(dir);
    QTemporaryDir out;
    const QString pdf = out.filePath(QStringLiteral("painel.pdf"));
    QProcess tool;
    // The tool is given no date and runs on the real one. With "tudo" the ranking still includes
    // ALIEN however old its rentals become, which the search for that name below needs.
    tool.start(binDir() + QStringLiteral("/zendra-painel"),
               QStringList{QStringLiteral("--periodo"), QStringLiteral("tudo")} +
                   dir.toolLocation() + QStringList{pdf});
    QVERIFY(tool.waitForFinished(60000));
    QVERIFY2(tool.exitCode() == 0, tool.readAllStandardError().constData());
    QVERIFY(tool.readAllStandardOutput().contains("Painel gravado em"));

    QProcess info;
    info.start(QStringLiteral("pdfinfo"), {pdf});
    QVERIFY(info.waitForFinished());
    const QString meta = QString::fromUtf8(info.readAllStandardOutput());
    QVERIFY2(meta.contains(QStringLiteral(" pts (A4)")), qPrintable(meta));
    QProcess text;
    // The "-" sends the text to standard output, where it is read without a file in between.
    text.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    QVERIFY(text.waitForFinished());
    const QString body = QString::fromUtf8(text.readAllStandardOutput());
    for (const char *part : {"Aluguéis por mês (últimos 12 meses)", "Os 10 filmes mais alugados",
                             "Receita por mês", "Débitos em aberto no fim do mês",
                             "Filmes alugados por gênero", "ALIEN", "Sócios sem aluguel há 6 meses"})
        QVERIFY2(body.contains(QString::fromUtf8(part)), part);

    // A folder with no tables: a message and no file.
    QTemporaryDir empty;
    QProcess bad;
    bad.start(binDir() + QStringLiteral("/zendra-painel"),
              {empty.path(), out.filePath(QStringLiteral("nada.pdf"))});
    QVERIFY(bad.waitForFinished(60000));
    // Exactly 1, the tool's own refusal, together with a message on standard error and no PDF left
    // behind.
    QCOMPARE(bad.exitCode(), 1);
    QVERIFY(!bad.readAllStandardError().isEmpty());
    QVERIFY(!QFile::exists(out.filePath(QStringLiteral("nada.pdf"))));
}

// These tests open widgets and so need a full QApplication, which the guiless main of the figures'
// tests does not create.
QTEST_MAIN(TestPanel)
#include "tst_panel.moc"
