// The preview window driven as a person would: keys, status bar, closing,
// saving and loading pages, printing to a file.

#include "FullDisk.h"
#include "ProgramDir.h"
#include "preview/PreviewWindow.h"
#include "preview/PrintProgressDialog.h"
#include "preview/ReportPreview.h"
#include "printing/Notice.h"
#include "printing/PagesFile.h"
#include "printing/PrintError.h"
#include "printing/ReportBuilder.h"
#include "store/DatasetError.h"
#include "ui/Language.h"

#include <QAbstractScrollArea>
#include <QAction>
#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace printing;

namespace {

// A one-field list over the member table, enough to drive the preview.
class MemberList : public Report
{
public:
    store::DataSet *dataSet() const override { return &DTModulo->TblSocio1; }

protected:
    ReportLayout layout() const override
    {
        const FontSpec arial{QStringLiteral("Arial"), 10, false, false};
        ReportLayout l;
        l.caption = QStringLiteral("Lista de teste");
        l.title.height = 24.08;
        l.title.controls.push_back(
            label(QStringLiteral("Sócios"), 105, 10.58, arial, 0xff000080, Anchor::Centre));
        l.columnHeader.height = 12.17;
        l.columnHeader.controls.push_back(
            captionBox(QStringLiteral("Nome"), 24.29, 5.82, 76.99, 4.5, arial, 0xff000080));
        l.detail.height = 5.29;
        l.detail.controls.push_back(fieldText(QStringLiteral("Nome"), 24.82, 0, arial, 0xff000000));
        l.pageFooter.height = 33.34;
        l.pageFooter.controls.push_back(
            pageNumber(QStringLiteral("Página "), 0, arial, 0xff000000));
        return l;
    }
};

// A design naming a field the table does not have.
class BrokenList : public MemberList
{
protected:
    ReportLayout layout() const override
    {
        ReportLayout l = MemberList::layout();
        l.detail.controls.push_back(
            fieldText(QStringLiteral("Apelido"), 150, 0, l.detail.controls[0].font, 0xff000000));
        return l;
    }
};

void addMembers(ProgramDir &dir, int count)
{
    dir.exec(QStringLiteral("TblSocio"),
             QStringLiteral("INSERT INTO TblSocio (Nome) WITH RECURSIVE n(i) AS (SELECT 1 UNION "
                            "ALL SELECT i + 1 FROM n WHERE i < %1) "
                            "SELECT printf('SOCIO %05d', i) FROM n")
                 .arg(count));
}

bool waitBuilt(PreviewWindow *w)
{
    if (w->isComplete())
        return true;
    QSignalSpy done(w, &PreviewWindow::buildFinished);
    return done.wait(60000);
}

QString pdfInfo(const QString &path, const QString &key)
{
    QProcess p;
    p.start(QStringLiteral("pdfinfo"), {path});
    p.waitForFinished();
    for (const QString &line :
         QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n')))
        if (line.startsWith(key + QLatin1Char(':')))
            return line.mid(key.size() + 1).trimmed();
    return QString();
}

} // namespace

class TestPreview : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void opensBeforeFirstPageAndBuildsOnEventLoop();
    void statusBarShowsProgressAndPage();
    void statusBarCatchesUpWithTheBuild();
    void previewHoldsThePagesOfAPlainBuild();
    void keysMovePages_data();
    void keysMovePages();
    void escapeCloses();
    void zoomModes();
    void closingStopsBuild();
    void previewWaitsAndLeavesCursorOnLast();
    void failureToStartReachesCaller();
    void failureWhileBuildingReachesCaller();
    void secondRequestBringsOpenPreviewForward();
    void saveThenLoadGivesSamePages();
    void badSavedFileRefusedPagesKept_data();
    void badSavedFileRefusedPagesKept();
    void exportPdf();
    void exportDialogAddsSuffix();
    void savedPagesGetTheirSuffix();
    void suffixRule_data();
    void suffixRule();
    void reportToPdfLeavesNoFileOnFailure();
    void fullDiskLeavesNoFile();
    void noPrinterSaysSo();
    void printRebuildsFromDataSet();
    void printHonoursPageRange();
    void printCancelStops();
    void printDataErrorIsAFailure();

private:
    ReportPreview &preview() { return ReportPreview::of(*m_report); }

    std::unique_ptr<ProgramDir> m_dir;
    std::unique_ptr<MemberList> m_report;
    QStringList m_notices;
    QStringList m_failures;
};

void TestPreview::initTestCase()
{
    // As the program runs: Qt's own texts in Portuguese, the engine's English ones kept.
    QVERIFY(ui::installPortuguese());
}

void TestPreview::init()
{
    m_dir = std::make_unique<ProgramDir>();
    QVERIFY(m_dir->ok());
    m_report = std::make_unique<MemberList>();
    m_notices.clear();
    setNoticeHandler([this](const QString &text, const QString &) { m_notices << text; });
    m_failures.clear();
    setFailureHandler([this](const std::exception &e) {
        auto *data = dynamic_cast<const store::DataError *>(&e);
        m_failures << (data ? data->message() : QString::fromUtf8(e.what()));
    });
}

void TestPreview::cleanup()
{
    m_report.reset();
    m_dir.reset();
    setNoticeHandler({});
    setFailureHandler({});
}

void TestPreview::opensBeforeFirstPageAndBuildsOnEventLoop()
{
    addMembers(*m_dir, 100);
    m_dir->openModule();
    PreviewWindow *w = preview().openPreview();
    QVERIFY(w->isVisible());
    QVERIFY(w->windowState() & Qt::WindowMaximized);
    QCOMPARE(w->windowTitle(), QStringLiteral("Lista de teste"));
    QCOMPARE(w->pageCount(), 0); // nothing is built until the event loop runs
    QVERIFY(!w->action("Print")->isEnabled());
    QVERIFY(!w->action("PrinterSetup")->isEnabled());
    QVERIFY(waitBuilt(w));
    QCOMPARE(w->pageCount(), 3); // 39 + 43 + 18
    QVERIFY(w->action("Print")->isEnabled());
    QVERIFY(w->action("PrinterSetup")->isEnabled());
    QCOMPARE(w->document().pages[2].items.back().text, QStringLiteral("Página 3"));
    w->close();
}

// Pages handed to the preview are packed a batch at a time, on a thread of
// their own: every page still comes back as built.
void TestPreview::previewHoldsThePagesOfAPlainBuild()
{
    addMembers(*m_dir, 2000);
    m_dir->openModule();
    PreviewWindow *w = preview().openPreview();
    QVERIFY(waitBuilt(w));
    const PreparedPages shown = w->document();
    w->close();
    const PreparedPages built = ReportBuilder::build(*m_report);
    QCOMPARE(shown.pages.size(), size_t(47));
    QCOMPARE(shown.pages.size(), built.pages.size());
    for (size_t i = 0; i < built.pages.size(); ++i)
        QVERIFY2(shown.pages[i] == built.pages[i], qPrintable(QString::number(i + 1)));
}

void TestPreview::statusBarCatchesUpWithTheBuild()
{
    addMembers(*m_dir, 2000);
    m_dir->openModule();
    PreviewWindow *w = preview().openPreview();
    auto *pageLabel = w->findChild<QLabel *>(QStringLiteral("PageLabel"));
    auto *progressLabel = w->findChild<QLabel *>(QStringLiteral("ProgressLabel"));
    QVERIFY(pageLabel && progressLabel);
    // While pages are built the labels follow a few times a second, not at
    // every page; once the last is built they show it at once.
    QVERIFY(waitBuilt(w));
    QCOMPARE(pageLabel->text(), QStringLiteral("Page 1 of 47"));
    QCOMPARE(progressLabel->text(), QString());
    w->nextPage();
    QCOMPARE(pageLabel->text(), QStringLiteral("Page 2 of 47")); // at once once built
    w->close();
}

void TestPreview::statusBarShowsProgressAndPage()
{
    addMembers(*m_dir, 200);
    m_dir->openModule();
    PreviewWindow *w = preview().openPreview();
    QStringList progress;
    QStringList pages;
    connect(w, &PreviewWindow::pageAdded, this, [&] {
        progress << w->progressText();
        pages << w->pageStatusText();
    });
    QVERIFY(waitBuilt(w));
    QCOMPARE(pages.first(), QStringLiteral("Page 1 of 1"));
    QCOMPARE(pages.at(2), QStringLiteral("Page 1 of 3"));
    const QRegularExpression inSteps(QStringLiteral("^Preparando páginas: (\\d+) %$"));
    int last = -1;
    for (const QString &text : progress.mid(0, progress.size() - 1)) {
        const auto m = inSteps.match(text);
        QVERIFY2(m.hasMatch(), qPrintable(text));
        const int percent = m.captured(1).toInt();
        QCOMPARE(percent % 5, 0);
        QVERIFY(percent >= last);
        last = percent;
    }
    QVERIFY(last > 0);
    QCOMPARE(w->pageStatusText(), QStringLiteral("Page 1 of 5"));
    QCOMPARE(w->progressText(), QString()); // done
    w->close();
}

void TestPreview::keysMovePages_data()
{
    QTest::addColumn<QList<int>>("keys"); // key | modifiers
    QTest::addColumn<QList<int>>("pages");
    const int ctrl = int(Qt::ControlModifier);
    QTest::newRow("page down and up")
        << QList<int>{Qt::Key_PageDown, Qt::Key_PageDown, Qt::Key_PageUp} << QList<int>{2, 3, 2};
    QTest::newRow("end and home") << QList<int>{Qt::Key_End, Qt::Key_Home} << QList<int>{5, 1};
    QTest::newRow("ctrl+page down and up")
        << QList<int>{ctrl | Qt::Key_PageDown, ctrl | Qt::Key_PageUp} << QList<int>{5, 1};
    QTest::newRow("stops at both ends")
        << QList<int>{Qt::Key_PageUp, Qt::Key_End, Qt::Key_PageDown} << QList<int>{1, 5, 5};
}

void TestPreview::keysMovePages()
{
    QFETCH(QList<int>, keys);
    QFETCH(QList<int>, pages);
    addMembers(*m_dir, 200);
    m_dir->openModule();
    PreviewWindow *w = preview().openPreview();
    QVERIFY(waitBuilt(w));
    QVERIFY(QTest::qWaitForWindowExposed(w));
    // Keys go to the page area, which would scroll with them if the commands did not take them.
    auto *area = w->findChild<QAbstractScrollArea *>(QStringLiteral("PreviewScroll"));
    QVERIFY(area);
    area->setFocus();
    for (int i = 0; i < keys.size(); ++i) {
        const auto modifiers = Qt::KeyboardModifiers(keys[i] & int(Qt::KeyboardModifierMask));
        QTest::keyClick(area->viewport(), Qt::Key(keys[i] & ~int(Qt::KeyboardModifierMask)),
                        modifiers);
        QCOMPARE(w->currentPage(), pages[i]);
        QCOMPARE(w->pageStatusText(), QStringLiteral("Page %1 of 5").arg(pages[i]));
    }
    w->close();
}

void TestPreview::escapeCloses()
{
    addMembers(*m_dir, 3);
    m_dir->openModule();
    QPointer<PreviewWindow> w = preview().openPreview();
    QVERIFY(waitBuilt(w));
    QVERIFY(QTest::qWaitForWindowExposed(w));
    QSignalSpy closed(w.data(), &PreviewWindow::closed);
    QTest::keyClick(w, Qt::Key_Escape);
    QCOMPARE(closed.size(), 1);
    QTRY_VERIFY(w.isNull()); // deleted once closed
    QVERIFY(!preview().previewWindow());
}

void TestPreview::zoomModes()
{
    addMembers(*m_dir, 3);
    m_dir->openModule();
    PreviewWindow *w = preview().openPreview();
    QVERIFY(waitBuilt(w));
    w->resize(1000, 800);
    QTest::qWait(1); // a turn of the event loop: the new size reaches the layout
    QCOMPARE(w->zoomMode(), PreviewWindow::ZoomMode::Width); // the initial mode
    auto *scroll = w->findChild<QAbstractScrollArea *>(QStringLiteral("PreviewScroll"));
    QVERIFY(scroll);
    const double dotsPerMm = w->logicalDpiX() / 25.4;
    const QSize area = scroll->viewport()->size();
    QVERIFY(qAbs(210 * dotsPerMm * w->zoom() - 0.90 * area.width()) < 1);
    w->action("Zoom100")->trigger();
    QCOMPARE(w->zoom(), 1.0);
    w->action("ZoomFit")->trigger();
    const QSize fitArea = scroll->viewport()->size();
    const double paperH = 297 * dotsPerMm * w->zoom();
    const double paperW = 210 * dotsPerMm * w->zoom();
    QVERIFY(paperH <= 0.95 * fitArea.height() + 1 && paperW <= 0.95 * fitArea.width() + 1);
    QVERIFY(qAbs(paperH - 0.95 * fitArea.height()) < 1 ||
            qAbs(paperW - 0.95 * fitArea.width()) < 1);
    w->close();
}

void TestPreview::closingStopsBuild()
{
    addMembers(*m_dir, 3000);
    TDTModulo &module = m_dir->openModule();
    QPointer<PreviewWindow> w = preview().openPreview();
    QSignalSpy pages(w.data(), &PreviewWindow::pageAdded);
    QVERIFY(pages.wait(10000));
    QVERIFY(!w->isComplete());
    w->close();
    const int stoppedAt = module.TblSocio1.recNo();
    QTest::qWait(100);                             // time is the point: no step further in 100 ms
    QCOMPARE(module.TblSocio1.recNo(), stoppedAt); // the walk went no further
    QVERIFY(stoppedAt < 2999);
    QVERIFY(w.isNull() || !w->isBuilding());
}

void TestPreview::previewWaitsAndLeavesCursorOnLast()
{
    addMembers(*m_dir, 50);
    TDTModulo &module = m_dir->openModule();
    // A pending change is settled (posted) before printing.
    module.TblSocio1.insert();
    module.TblSocio1.fieldByName(QStringLiteral("Nome")).setAsString(QStringLiteral("AAA NOVO"));
    bool built = false;
    QTimer::singleShot(0, this, [&] {
        PreviewWindow *w = preview().previewWindow();
        QVERIFY(w);
        built = waitBuilt(w);
        w->close();
    });
    preview().Preview(); // returns once the preview has closed
    QVERIFY(built);
    QVERIFY(!preview().previewWindow());
    // Posted, the new member took its place in code order: the last.
    QCOMPARE(module.TblSocio1.recNo(), 50);
    QCOMPARE(module.TblSocio1.fieldByName(QStringLiteral("Nome")).asString(),
             QStringLiteral("AAA NOVO"));
    QCOMPARE(m_dir->rows(QStringLiteral("TblSocio")).size(), 51);
}

void TestPreview::failureToStartReachesCaller()
{
    // A data module whose tables never opened: the walk's first move fails.
    TDTModulo closed;
    TDTModulo *saved = DTModulo;
    DTModulo = &closed;
    try {
        preview().Preview();
        QFAIL("a closed data set was printed");
    } catch (const store::DatasetError &e) {
        QCOMPARE(e.message(),
                 QStringLiteral("TblSocio1: Cannot perform this operation on a closed dataset"));
    }
    DTModulo = saved;
    QVERIFY(!preview().previewWindow());
    QTest::qWait(1); // nor a turn of the event loop later
    for (QWidget *top : QApplication::topLevelWidgets())
        QVERIFY(!(qobject_cast<PreviewWindow *>(top) && top->isVisible()));
}

// A failure on the event loop stops the build and reaches Preview's caller,
// never the event loop.
void TestPreview::failureWhileBuildingReachesCaller()
{
    addMembers(*m_dir, 500);
    TDTModulo &module = m_dir->openModule();
    QTimer::singleShot(0, this, [&] {
        PreviewWindow *w = preview().previewWindow();
        QVERIFY(w);
        QSignalSpy pages(w, &PreviewWindow::pageAdded);
        QVERIFY(pages.wait(10000));
        module.TblSocio1.close();
        QTimer::singleShot(10000, w, &QWidget::close); // never hang the run
    });
    try {
        preview().Preview();
        QFAIL("the failure was lost");
    } catch (const store::DatasetError &e) {
        QCOMPARE(e.message(),
                 QStringLiteral("TblSocio1: Cannot perform this operation on a closed dataset"));
    }
    QVERIFY(!preview().previewWindow());
}

void TestPreview::secondRequestBringsOpenPreviewForward()
{
    addMembers(*m_dir, 10);
    m_dir->openModule();
    PreviewWindow *first = preview().openPreview();
    QVERIFY(waitBuilt(first));
    int windows = -1; // counted on the event loop, once the request is through
    QTimer::singleShot(0, this, [&] {
        windows = 0;
        for (QWidget *top : QApplication::topLevelWidgets())
            windows += qobject_cast<PreviewWindow *>(top) && top->isVisible() ? 1 : 0;
    });
    preview().Preview(); // returns at once: the preview is already open
    QCOMPARE(preview().previewWindow(), first);
    QTRY_VERIFY(windows >= 0);
    QCOMPARE(windows, 1);
    first->close();
}

void TestPreview::saveThenLoadGivesSamePages()
{
    addMembers(*m_dir, 130);
    m_dir->openModule();
    PreviewWindow *w = preview().openPreview();
    QVERIFY(waitBuilt(w));
    const PreparedPages built = w->document();
    QTemporaryDir tmp;
    const QString path = tmp.filePath(QStringLiteral("socios.zpg"));
    w->savePages(path);
    w->close();

    PreviewWindow other;
    other.loadPages(path);
    QVERIFY(other.document() == built);
    QCOMPARE(other.pageCount(), 4);
    QCOMPARE(other.pageStatusText(), QStringLiteral("Page 1 of 4"));
    QVERIFY(other.action("Print")->isEnabled());
    // The caption names the report whose pages were loaded.
    QCOMPARE(other.windowTitle(), QStringLiteral("Lista de teste"));
    PreparedPages untitled;
    untitled.paper = QSizeF(215.9, 279.4);
    untitled.pages.resize(1);
    const QString otherPath = tmp.filePath(QStringLiteral("sem-titulo.zpg"));
    QFile f(otherPath);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(pagesfile::encode(untitled));
    f.close();
    other.loadPages(otherPath);
    QCOMPARE(other.windowTitle(), QStringLiteral("Print Preview"));
}

void TestPreview::badSavedFileRefusedPagesKept_data()
{
    QTest::addColumn<QByteArray>("bytes");
    PreparedPages doc;
    doc.paper = QSizeF(210, 297);
    doc.pages.resize(2);
    const QByteArray good = pagesfile::encode(doc);
    QTest::newRow("truncated") << good.left(good.size() - 3);
    QByteArray v9 = good;
    v9[8] = 9;
    QTest::newRow("other version") << v9;
    QTest::newRow("garbage") << QByteArray(300, '\xa5');
}

void TestPreview::badSavedFileRefusedPagesKept()
{
    QFETCH(QByteArray, bytes);
    addMembers(*m_dir, 45);
    m_dir->openModule();
    PreviewWindow *w = preview().openPreview();
    QVERIFY(waitBuilt(w));
    QTemporaryDir tmp;
    const QString path = tmp.filePath(QStringLiteral("bad.zpg"));
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    f.close();
    QVERIFY_THROWS_EXCEPTION(PrintError, w->loadPages(path));
    QCOMPARE(w->pageCount(), 2);
    QCOMPARE(w->pageStatusText(), QStringLiteral("Page 1 of 2"));
    w->close();
}

void TestPreview::exportPdf()
{
    addMembers(*m_dir, 90);
    m_dir->openModule();
    PreviewWindow *w = preview().openPreview();
    QVERIFY(waitBuilt(w));
    QTemporaryDir tmp;
    const QString path = tmp.filePath(QStringLiteral("socios.pdf"));
    w->exportPdf(path);
    w->close();
    QCOMPARE(pdfInfo(path, QStringLiteral("Pages")), QStringLiteral("3"));
    QVERIFY(pdfInfo(path, QStringLiteral("Page size")).contains(QStringLiteral("(A4)")));
    QCOMPARE(pdfInfo(path, QStringLiteral("Title")), QStringLiteral("Lista de teste"));
    QVERIFY_THROWS_EXCEPTION(PrintError, w->exportPdf(QStringLiteral("/nonexistent/dir/x.pdf")));
}

// Answers the next file dialog as the operator does: notes what it shows,
// then types name into it and presses Enter.
static void answerFileDialog(QObject *context, const QString &name, QStringList *seen)
{
    QTimer::singleShot(0, context, [name, seen] {
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        QVERIFY(dialog);
        *seen << dialog->windowTitle() << dialog->nameFilters().join(QLatin1Char(';'))
              << dialog->findChild<QLabel *>(QStringLiteral("lookInLabel"))->text()
              << dialog->findChild<QLabel *>(QStringLiteral("fileNameLabel"))->text();
        auto *box = dialog->findChild<QDialogButtonBox *>();
        for (QAbstractButton *b : box->buttons())
            *seen << b->text();
        auto *edit = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        edit->setText(name);
        QTest::keyClick(edit, Qt::Key_Return);
    });
}

// "Exportar…" asks in Qt's own dialog, in Portuguese; a name typed without
// the chosen type's suffix gets it.
void TestPreview::exportDialogAddsSuffix()
{
    addMembers(*m_dir, 5);
    m_dir->openModule();
    PreviewWindow *w = preview().openPreview();
    QVERIFY(waitBuilt(w));
    QCOMPARE(w->action("Export")->text(), QStringLiteral("Exportar…"));
    QTemporaryDir tmp;
    QStringList seen;
    answerFileDialog(this, tmp.filePath(QStringLiteral("socios")), &seen);
    w->action("Export")->trigger();
    QCOMPARE(seen, (QStringList{"Exportar", "Documento PDF (*.pdf);Planilha CSV (*.csv)",
                                "Procurar em:", "&Nome do arquivo:", "&Salvar", "Cancelar"}));
    QVERIFY(m_notices.isEmpty());
    QCOMPARE(pdfInfo(tmp.filePath(QStringLiteral("socios.pdf")), QStringLiteral("Pages")),
             QStringLiteral("1"));
    w->close();
}

// "Salvar" with a bare name stores it as "Abrir" lists it, and it opens again.
void TestPreview::savedPagesGetTheirSuffix()
{
    addMembers(*m_dir, 5);
    m_dir->openModule();
    PreviewWindow *w = preview().openPreview();
    QVERIFY(waitBuilt(w));
    QTemporaryDir tmp;
    QStringList seen;
    answerFileDialog(this, tmp.filePath(QStringLiteral("filmes")), &seen);
    w->action("SavePages")->trigger();
    QCOMPARE(seen.mid(0, 2),
             (QStringList{"Salvar páginas", "Páginas preparadas (*.zpg)"}));
    QVERIFY(m_notices.isEmpty());
    QCOMPARE(QDir(tmp.path()).entryList(QDir::Files), QStringList{"filmes.zpg"});
    seen.clear();
    answerFileDialog(this, tmp.filePath(QStringLiteral("filmes.zpg")), &seen);
    w->action("LoadPages")->trigger();
    QCOMPARE(seen.mid(0, 2), (QStringList{"Abrir páginas", "Páginas preparadas (*.zpg)"}));
    QVERIFY(m_notices.isEmpty());
    QCOMPARE(w->pageCount(), 1);
    w->close();
}

void TestPreview::suffixRule_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("saved");
    QTest::newRow("no suffix") << "/tmp/socios"
                               << "/tmp/socios.pdf";
    QTest::newRow("already .pdf") << "/tmp/socios.pdf"
                                  << "/tmp/socios.pdf";
    QTest::newRow("upper case") << "/tmp/SOCIOS.PDF"
                                << "/tmp/SOCIOS.PDF";
    QTest::newRow("another suffix") << "/tmp/socios.txt"
                                    << "/tmp/socios.txt.pdf";
    QTest::newRow("dot in a folder") << "/tmp/v1.2/socios"
                                     << "/tmp/v1.2/socios.pdf";
}

void TestPreview::suffixRule()
{
    QFETCH(QString, typed);
    QFETCH(QString, saved);
    QCOMPARE(withSuffix(typed, QStringLiteral("pdf")), saved);
}

void TestPreview::reportToPdfLeavesNoFileOnFailure()
{
    addMembers(*m_dir, 100);
    m_dir->openModule();
    QTemporaryDir tmp;
    const QString good = tmp.filePath(QStringLiteral("bom.pdf"));
    QCOMPARE(m_report->exportPdf(good), 3);
    QCOMPARE(pdfInfo(good, QStringLiteral("Pages")), QStringLiteral("3"));

    const QString bad = tmp.filePath(QStringLiteral("ruim.pdf"));
    BrokenList broken;
    QVERIFY_THROWS_EXCEPTION(store::DataError, broken.exportPdf(bad));
    QVERIFY(!QFile::exists(bad));
}

// On a full disk the export and the saved pages fail with the reason and
// leave nothing, neither the file nor a temporary one; what was saved before
// stays whole.
void TestPreview::fullDiskLeavesNoFile()
{
    FullDisk disk(QStringLiteral("64k"));
    FULL_DISK(disk);
    addMembers(*m_dir, 4000);
    m_dir->openModule();
    PreviewWindow *w = preview().openPreview();
    QVERIFY(waitBuilt(w));
    PreparedPages first = w->document();
    first.pages.resize(1);
    const QString kept = disk.filePath(QStringLiteral("primeira.zpg"));
    pagesfile::save(first, kept);

    const std::pair<QString, std::function<void(const QString &)>> writes[] = {
        {QStringLiteral("socios.pdf"), [w](const QString &path) { w->exportPdf(path); }},
        {QStringLiteral("socios.zpg"), [w](const QString &path) { w->savePages(path); }},
        {QStringLiteral("primeira.zpg"), [w](const QString &path) { w->savePages(path); }},
    };
    for (const auto &[name, write] : writes) {
        try {
            write(disk.filePath(name));
            QFAIL(qPrintable(name + QStringLiteral(" was written on a full disk")));
        } catch (const PrintError &e) {
            QVERIFY2(e.message().contains(QStringLiteral("não há mais espaço livre no disco")),
                     qPrintable(e.message()));
        }
        QCOMPARE(disk.entries(), QStringList{QStringLiteral("primeira.zpg")});
    }
    QVERIFY(pagesfile::load(kept).document() == first);
    w->close();
}

void TestPreview::noPrinterSaysSo()
{
    if (!QPrinterInfo::availablePrinterNames().isEmpty())
        QSKIP("a printer is installed on this machine");
    addMembers(*m_dir, 5);
    m_dir->openModule();
    PreviewWindow *w = preview().openPreview();
    QVERIFY(waitBuilt(w));
    w->action("PrinterSetup")->trigger();
    w->action("Print")->trigger();
    QCOMPARE(m_notices.size(), 2);
    QVERIFY(m_notices[0].contains(QStringLiteral("Não há nenhuma impressora instalada")));
    QVERIFY(m_notices[0].contains(QStringLiteral("\"Exportar…\"")));
    QCOMPARE(m_notices[1], m_notices[0]);
    w->close();
}

void TestPreview::printRebuildsFromDataSet()
{
    addMembers(*m_dir, 60);
    TDTModulo &module = m_dir->openModule();
    PreviewWindow *w = preview().openPreview();
    QVERIFY(waitBuilt(w));
    QTemporaryDir tmp;
    const QString path = tmp.filePath(QStringLiteral("impresso.pdf"));
    preview().printer().setOutputFormat(QPrinter::PdfFormat);
    preview().printer().setOutputFileName(path);
    module.TblSocio1.first();
    QString progressTitle;
    QTimer::singleShot(0, this, [&] {
        if (auto *d = qobject_cast<QDialog *>(QApplication::activeModalWidget()))
            progressTitle = d->windowTitle();
    });
    w->action("Print")->trigger();
    QVERIFY(m_notices.isEmpty());
    QCOMPARE(progressTitle, QStringLiteral("Printing progress"));
    QCOMPARE(module.TblSocio1.recNo(), 59); // walked again
    QCOMPARE(pdfInfo(path, QStringLiteral("Pages")), QStringLiteral("2"));
    w->close();
}

void TestPreview::printHonoursPageRange()
{
    addMembers(*m_dir, 130); // 4 pages
    m_dir->openModule();
    PreviewWindow *w = preview().openPreview();
    QVERIFY(waitBuilt(w));
    QTemporaryDir tmp;
    const QString path = tmp.filePath(QStringLiteral("paginas.pdf"));
    QPrinter &printer = preview().printer();
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path);
    printer.setPrintRange(QPrinter::PageRange);
    printer.setFromTo(2, 3);
    w->print();
    QCOMPARE(pdfInfo(path, QStringLiteral("Pages")), QStringLiteral("2"));
    QProcess text;
    text.start(QStringLiteral("pdftotext"), {path, QStringLiteral("-")});
    text.waitForFinished();
    const QString printed = QString::fromUtf8(text.readAllStandardOutput());
    QVERIFY(printed.contains(QStringLiteral("Página 2")) &&
            printed.contains(QStringLiteral("Página 3")));
    QVERIFY(!printed.contains(QStringLiteral("Página 1")) &&
            !printed.contains(QStringLiteral("Página 4")));
    w->close();
}

void TestPreview::printCancelStops()
{
    addMembers(*m_dir, 3000);
    TDTModulo &module = m_dir->openModule();
    PreviewWindow *w = preview().openPreview();
    QVERIFY(waitBuilt(w));
    QTemporaryDir tmp;
    preview().printer().setOutputFormat(QPrinter::PdfFormat);
    preview().printer().setOutputFileName(tmp.filePath(QStringLiteral("cancelado.pdf")));
    QTimer::singleShot(20, this, [&] {
        auto *d = QApplication::activeModalWidget();
        QVERIFY(d);
        auto *cancel = d->findChild<QPushButton *>(QStringLiteral("Cancel"));
        QVERIFY(cancel);
        QCOMPARE(cancel->text(), QStringLiteral("Cancel"));
        QTest::mouseClick(cancel, Qt::LeftButton);
    });
    w->action("Print")->trigger();
    QVERIFY(module.TblSocio1.recNo() < 2999);
    w->close();
}

// A record that cannot be read while printing is a failure for the
// standard error box, not a printer notice.
void TestPreview::printDataErrorIsAFailure()
{
    addMembers(*m_dir, 50);
    TDTModulo &module = m_dir->openModule();
    PreviewWindow *w = preview().openPreview();
    QVERIFY(waitBuilt(w));
    QTemporaryDir tmp;
    const QString path = tmp.filePath(QStringLiteral("falha.pdf"));
    preview().printer().setOutputFormat(QPrinter::PdfFormat);
    preview().printer().setOutputFileName(path);
    module.TblSocio1.close();
    w->action("Print")->trigger();
    QCOMPARE(m_failures, QStringList{QStringLiteral(
                             "TblSocio1: Cannot perform this operation on a closed dataset")});
    QVERIFY(m_notices.isEmpty());
    w->close();
}

QTEST_MAIN(TestPreview)
#include "tst_preview.moc"
