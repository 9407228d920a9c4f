/*
 * Shows a report while it is being built, and prints, saves or exports it once it is complete.
 * startBuild gets a builder from m_factory, and a timer calls buildStep, whose pages arrive
 * through addPage in m_doc; showPages puts loaded pages there instead. m_complete holds back
 * output until the pages are all there, and m_loaded tells print() which source to use. Pages
 * count from 1 in this class, with 0 for none, and from 0 in the view and the store.
 */
#include "PreviewWindow.h"

#include "PageView.h"
#include "PrintJob.h"
#include "printing/Notice.h"
#include "printing/PageRenderer.h"
#include "printing/PagesFile.h"
#include "printing/PdfWriter.h"
#include "printing/PrintError.h"

#include <QAction>
#include <QCloseEvent>
#include <QFileDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>

namespace printing {

namespace {
// Shared by the toolbar and the notice in printerReady, so the notice names the button exactly as
// it is shown.
QString exportCaption()
{
    return PreviewWindow::tr("Exportar…");
}

QString pagesFilter()
{
    return PreviewWindow::tr("Páginas preparadas (*.%1)").arg(QLatin1String(pagesfile::suffix));
}
} // namespace

PreviewWindow::PreviewWindow(QWidget *parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("PreviewWindow"));
    setWindowTitle(QStringLiteral("Print Preview"));
    setWindowFlag(Qt::Window);

    m_timer = new QTimer(this);
    // With interval 0 a step runs whenever the event loop has nothing else waiting, so the window
    // stays usable during the build.
    m_timer->setInterval(0);
    connect(m_timer, &QTimer::timeout, this, &PreviewWindow::buildStep);
    m_statusTimer = new QTimer(this);
    m_statusTimer->setSingleShot(true);
    connect(m_statusTimer, &QTimer::timeout, this, &PreviewWindow::showStatus);

    m_view = new PageView;
    // The view keeps this address for good. A new report therefore replaces the contents of m_doc,
    // not the object.
    m_view->setDocument(&m_doc);
    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("PreviewScroll"));
    m_scroll->setAccessibleName(tr("Páginas do relatório"));
    m_scroll->setWidget(m_view);
    m_scroll->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_scroll->setBackgroundRole(QPalette::Dark);
    // The view sets its own size in setScale; stretching it to the viewport would undo the zoom.
    m_scroll->setWidgetResizable(false);
    setCentralWidget(m_scroll);

    auto *bar = addToolBar(QStringLiteral("Preview"));
    bar->setObjectName(QStringLiteral("PreviewTools"));
    bar->setMovable(false);
    bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    bar->addAction(addCommand("ZoomFit", tr("Página inteira"), tr("Ajustar a página à janela"), {},
                              &PreviewWindow::zoomFit));
    bar->addAction(addCommand("Zoom100", QStringLiteral("100 %"), tr("Tamanho real"), {},
                              &PreviewWindow::zoomActual));
    bar->addAction(addCommand("ZoomWidth", tr("Largura"), tr("Ajustar à largura da janela"), {},
                              &PreviewWindow::zoomWidth));
    bar->addSeparator();
    bar->addAction(addCommand("FirstPage", QStringLiteral("|<"), tr("Primeira página"),
                              {QKeySequence(Qt::Key_Home), QKeySequence(Qt::CTRL | Qt::Key_PageUp)},
                              &PreviewWindow::firstPage));
    bar->addAction(addCommand("PriorPage", QStringLiteral("<"), tr("Página anterior"),
                              {QKeySequence(Qt::Key_PageUp)}, &PreviewWindow::priorPage));
    bar->addAction(addCommand("NextPage", QStringLiteral(">"), tr("Próxima página"),
                              {QKeySequence(Qt::Key_PageDown)}, &PreviewWindow::nextPage));
    bar->addAction(
        addCommand("LastPage", QStringLiteral(">|"), tr("Última página"),
                   {QKeySequence(Qt::Key_End), QKeySequence(Qt::CTRL | Qt::Key_PageDown)},
                   &PreviewWindow::lastPage));
    bar->addSeparator();
    bar->addAction(addCommand("PrinterSetup", tr("Configurar"), tr("Configurar a impressora"), {},
                              &PreviewWindow::printerSetup));
    bar->addAction(addCommand("Print", tr("Imprimir"), tr("Imprimir o relatório"), {},
                              &PreviewWindow::printCommand));
    bar->addSeparator();
    bar->addAction(addCommand("SavePages", tr("Salvar"), tr("Salvar as páginas preparadas"), {},
                              &PreviewWindow::savePagesCommand));
    bar->addAction(addCommand("LoadPages", tr("Abrir"), tr("Abrir páginas salvas"), {},
                              &PreviewWindow::loadPagesCommand));
    bar->addAction(addCommand("Export", exportCaption(), tr("Gravar o relatório num arquivo"), {},
                              &PreviewWindow::exportCommand));
    addExportType({tr("Documento PDF"), QStringLiteral("pdf"),
                   [this](const QString &path) { exportPdf(path); }});
    bar->addSeparator();
    // No slot is passed because QWidget::close returns bool and does not fit addCommand's pointer
    // type; it is connected on the next line.
    QAction *close = addCommand("Close", QStringLiteral("&Close"), tr("Fechar a visualização"),
                                {QKeySequence(Qt::Key_Escape)}, nullptr);
    connect(close, &QAction::triggered, this, &QWidget::close);
    bar->addAction(close);
    // The page moves show arrows; a screen reader says what they do.
    for (const char *move : {"FirstPage", "PriorPage", "NextPage", "LastPage"}) {
        QAction *a = action(move);
        // widgetForAction finds a button only for actions already on the bar, so this loop comes
        // after they are added.
        bar->widgetForAction(a)->setAccessibleName(a->toolTip());
    }

    m_progressLabel = new QLabel(this);
    m_progressLabel->setObjectName(QStringLiteral("ProgressLabel"));
    m_pageLabel = new QLabel(this);
    m_pageLabel->setObjectName(QStringLiteral("PageLabel"));
    // Of a fixed size, the count changing with every page built lays nothing out again.
    m_pageLabel->setFixedSize(
        m_pageLabel->fontMetrics().horizontalAdvance(QStringLiteral("Page 0000000 of 0000000")) + 8,
        m_pageLabel->sizeHint().height());
    statusBar()->addWidget(m_pageLabel, 1);
    statusBar()->addPermanentWidget(m_progressLabel);

    // Where no window manager maximises, the window still covers the desktop.
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        setGeometry(screen->availableGeometry());
    // Looks the actions up by name, so it can run only once they exist.
    updateActions();
    updateStatus();
}

PreviewWindow::~PreviewWindow() = default;

QAction *PreviewWindow::addCommand(const char *name, const QString &text, const QString &tip,
                                   QList<QKeySequence> keys, void (PreviewWindow::*slot)())
{
    auto *a = new QAction(text, this);
    a->setObjectName(QLatin1String(name));
    a->setToolTip(tip);
    a->setShortcuts(keys);
    a->setShortcutContext(Qt::WindowShortcut);
    // Without a slot the caller makes the connection itself.
    if (slot)
        connect(a, &QAction::triggered, this, slot);
    // Belonging to the window too, the action keeps its shortcut whether or not its toolbar button
    // is visible.
    addAction(a);
    return a;
}

QAction *PreviewWindow::action(const char *name) const
{
    // The name must be one given to addCommand: an unknown one yields null, which the callers in
    // this class do not expect.
    return findChild<QAction *>(QLatin1String(name));
}

void PreviewWindow::startBuild()
{
    // A former builder has to go before the document it fills is reset.
    stopBuild();
    // 0 makes addPage show the first page that arrives.
    m_current = 0;
    m_loaded = false;
    m_failure = nullptr;
    // Below zero means no progress known yet, and progressText stays empty.
    m_percent = -1;
    setComplete(false);
    // The builder hands over each page through this callback; m_factory must be set by now.
    m_builder = m_factory([this](PreparedPage &&page) { addPage(std::move(page)); });
    // The new header has to be in place before updateZoom, which takes the paper size from it.
    m_doc.reset(m_builder->document());
    m_builder->start();
    updateZoom();
    updateStatus();
    // Started last, so the first step finds the builder started and the document ready.
    m_timer->start();
}

// May be called when nothing is being built. Pages already added stay in m_doc, but m_complete is
// not set.
void PreviewWindow::stopBuild()
{
    m_timer->stop();
    m_builder.reset();
    // With the builder gone isBuilding() is false, so the labels change at once instead of waiting
    // for the status timer.
    updateStatus();
}

bool PreviewWindow::isBuilding() const
{
    return m_builder && m_timer->isActive();
}

void PreviewWindow::buildStep()
{
    if (!m_builder) {
        m_timer->stop();
        return;
    }
    try {
        // step() returns false when there is nothing left to build. The builder is dropped before
        // updateStatus, so the final text is not delayed, and the signal goes out last, when the
        // document is flushed and the commands are enabled.
        if (!m_builder->step()) {
            m_timer->stop();
            m_builder.reset();
            m_doc.flush();
            m_percent = 100;
            setComplete(true);
            updateStatus();
            emit buildFinished();
            return;
        }
    } catch (...) {
        // The event loop must not see the exception; the caller of Preview gets it.
        m_failure = std::current_exception();
        // Stopped before closing, so no further step can run. closeEvent calls stopBuild again,
        // which then finds nothing left to stop.
        stopBuild();
        close();
        return;
    }
    const int percent = m_builder->percent();
    // Steps that leave the percentage as it was cost no status update.
    if (percent != m_percent) {
        m_percent = percent;
        updateStatus();
    }
}

void PreviewWindow::addPage(PreparedPage &&page)
{
    m_doc.append(std::move(page));
    // The first page is shown at once; later ones only raise the count and leave the reader where
    // they are.
    if (m_current == 0)
        goToPage(1);
    else
        updateStatus();
    emit pageAdded(pageCount());
}

void PreviewWindow::setComplete(bool complete)
{
    m_complete = complete;
    updateActions();
}

void PreviewWindow::goToPage(int page)
{
    // Also needed for the clamp below, which requires its lower bound 1 not to exceed the page
    // count.
    if (pageCount() == 0)
        return;
    // With 5 pages, 0 becomes 1 and 9 becomes 5, so the page commands need no checks of their own.
    page = std::clamp(page, 1, pageCount());
    // Asking for the page already shown does not scroll it back to the top.
    if (page == m_current)
        return;
    m_current = page;
    m_view->setPage(page - 1);
    m_scroll->verticalScrollBar()->setValue(0);
    updateStatus();
}

void PreviewWindow::setZoomMode(ZoomMode mode)
{
    m_zoomMode = mode;
    updateZoom();
}

void PreviewWindow::updateZoom()
{
    // At 96 dots per inch this is about 3.78 dots per mm, making a page of 210 × 297 mm about 794
    // × 1123 dots at zoom 1.
    const double dotsPerMm = logicalDpiX() / 25.4;
    // A document without a paper size is treated as 210 × 297 mm, which also avoids dividing by
    // zero below.
    const QSizeF paper = m_doc.header().paper.isEmpty() ? QSizeF(210, 297) : m_doc.header().paper;
    const QSize area = m_scroll->viewport()->size();
    switch (m_zoomMode) {
    case ZoomMode::Fit:
        // The tighter direction decides. For that page in an area of 1000 × 800 the ratios are
        // 1.26 and 0.71, so the zoom is 0.95 × 0.71, about 0.68.
        m_zoom = 0.95 * std::min(area.width() / (paper.width() * dotsPerMm),
                                 area.height() / (paper.height() * dotsPerMm));
        break;
    case ZoomMode::Actual:
        m_zoom = 1.0;
        break;
    case ZoomMode::Width:
        // Only the width counts, and the page may run off below. The same area of 1000 gives about
        // 1.13.
        m_zoom = 0.90 * area.width() / (paper.width() * dotsPerMm);
        break;
    }
    // A viewport with hardly any size would otherwise shrink the page to nothing.
    m_zoom = std::max(m_zoom, 0.05);
    m_view->setScale(m_zoom * dotsPerMm);
}

QString PreviewWindow::pageStatusText() const
{
    return QStringLiteral("Page %1 of %2").arg(m_current).arg(pageCount());
}

QString PreviewWindow::progressText() const
{
    // Shown only between the first known percentage and the end of the build; a stopped build has
    // no builder and shows nothing.
    if (m_builder && m_percent >= 0 && !m_complete)
        return tr("Preparando páginas: %1 %").arg(m_percent);
    return QString();
}

void PreviewWindow::updateStatus()
{
    // While building, a page is added every few records: repainting the
    // status bar for each would cost more than the pages themselves, so the
    // labels catch up a few times a second.
    if (isBuilding() && m_statusShown.isValid() && m_statusShown.elapsed() < statusIntervalMs) {
        // One pending timer is enough: showStatus reads the state when it fires, so changes made
        // meanwhile are included.
        if (!m_statusTimer->isActive())
            m_statusTimer->start(statusIntervalMs - int(m_statusShown.elapsed()));
        return;
    }
    showStatus();
}

void PreviewWindow::showStatus()
{
    // A direct call makes a pending one needless, and the interval is measured afresh from here.
    m_statusTimer->stop();
    m_statusShown.start();
    m_pageLabel->setText(pageStatusText());
    m_progressLabel->setText(progressText());
}

void PreviewWindow::updateActions()
{
    // These four need the whole document. Paging, zooming and opening saved pages stay available
    // during the build.
    action("PrinterSetup")->setEnabled(m_complete);
    action("Print")->setEnabled(m_complete);
    action("SavePages")->setEnabled(m_complete);
    action("Export")->setEnabled(m_complete);
}

void PreviewWindow::closeEvent(QCloseEvent *event)
{
    // Closing while pages are still being built stops the building.
    stopBuild();
    QMainWindow::closeEvent(event);
    // The base class may leave the event refused; closed() is sent only when the window really
    // closes.
    if (event->isAccepted())
        emit closed();
}

void PreviewWindow::resizeEvent(QResizeEvent *event)
{
    QMainWindow::resizeEvent(event);
    // The actual size does not depend on the window, while the other two modes follow the
    // viewport.
    if (m_zoomMode != ZoomMode::Actual)
        updateZoom();
}

void PreviewWindow::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    // The viewport may have had another size before the window was laid out for showing, so the
    // zoom is worked out again.
    updateZoom();
}

void PreviewWindow::savePages(const QString &path) const
{
    pagesfile::save(m_doc, path);
}

void PreviewWindow::loadPages(const QString &path)
{
    showPages(pagesfile::load(path)); // the shown pages stay when this fails
}

void PreviewWindow::showPages(PageStore pages)
{
    // Otherwise a running builder would go on adding its pages to the loaded ones.
    stopBuild();
    m_doc = std::move(pages);
    m_loaded = true;
    showDocumentTitle();
    // Without this goToPage(1) would return early when page 1 was the one shown before, and the
    // view would stay empty.
    m_current = 0;
    // Stays so when the loaded document has no pages.
    m_view->setPage(-1);
    updateZoom();
    if (pageCount() > 0)
        goToPage(1);
    // Loaded pages are complete from the start, so printing and export are enabled at once.
    setComplete(true);
    updateStatus();
}

// Loaded pages may be another report's: the caption names the pages shown.
void PreviewWindow::showDocumentTitle()
{
    const QString &title = m_doc.header().title;
    setWindowTitle(title.isEmpty() ? QStringLiteral("Print Preview") : title);
}

void PreviewWindow::exportPdf(const QString &path) const
{
    // Page by page: the whole document is never unpacked at once.
    PdfWriter writer(path, m_doc.header());
    for (int i = 0; i < m_doc.size(); ++i)
        writer.addPage(m_doc.page(i));
    // Reached only when each page was added; an exception leaves the loop and goes to the command
    // that asked for the export.
    writer.finish();
}

void PreviewWindow::savePagesCommand()
{
    // The dialog of "Exportar": a name typed without ".zpg" gets it, so "Abrir" lists it.
    const ExportTarget target =
        askExportFile(this, tr("Salvar páginas"),
                      {{tr("Páginas preparadas"), QLatin1String(pagesfile::suffix), {}}});
    if (target.path.isEmpty())
        return;
    try {
        // The type offered above has an empty write function, so the path goes straight to
        // savePages.
        savePages(target.path);
    } catch (const PrintError &e) {
        notice(e.message(), tr("Salvar páginas"));
    }
}

void PreviewWindow::loadPagesCommand()
{
    // Qt's own dialog here too, to match the one used for saving.
    const QString path =
        QFileDialog::getOpenFileName(this, tr("Abrir páginas"), QString(), pagesFilter(), nullptr,
                                     QFileDialog::DontUseNativeDialog);
    if (path.isEmpty())
        return;
    try {
        loadPages(path);
    } catch (const PrintError &e) {
        notice(e.message(), tr("Abrir páginas"));
    }
}

void PreviewWindow::exportCommand()
{
    const ExportTarget target = askExportFile(this, tr("Exportar"), m_exportTypes);
    if (target.path.isEmpty())
        return;
    try {
        // The index fits because the dialog was given this same list. Only a PrintError becomes a
        // notice here, so a type's write function should report its failures that way.
        m_exportTypes.at(target.type).write(target.path);
    } catch (const PrintError &e) {
        notice(e.message(), tr("Exportar"));
    }
}

bool PreviewWindow::printerReady(const QString &title)
{
    // Without a printer object the answer is no, and no notice is shown.
    if (!m_printer)
        return false;
    // A printer writing to a file needs no installed printer.
    if (!m_printer->outputFileName().isEmpty() || !QPrinterInfo::availablePrinterNames().isEmpty())
        return true;
    notice(tr("Não há nenhuma impressora instalada neste computador. Instale uma impressora "
              "para configurar e imprimir; enquanto isso, use \"%1\" para gravar o "
              "relatório num arquivo.")
               .arg(exportCaption()),
           title);
    return false;
}

void PreviewWindow::printerSetup()
{
    // The build is tested first, so a notice about printers does not appear while pages are still
    // being prepared.
    if (!m_complete || !printerReady(tr("Configurar impressora")))
        return;
    // The dialog writes an accepted choice into m_printer itself, where print() finds it later;
    // its result needs no look.
    QPrintDialog dialog(m_printer, this);
    dialog.setOptions(QAbstractPrintDialog::PrintPageRange | QAbstractPrintDialog::PrintToFile |
                      QAbstractPrintDialog::PrintShowPageSize);
    dialog.exec();
}

void PreviewWindow::printCommand()
{
    try {
        // Handlers are tried in order, so PrintError stands before the general one to get its own
        // notice.
        print();
    } catch (const PrintError &e) {
        notice(e.message(), tr("Imprimir"));
    } catch (const std::exception &e) {
        // A record that cannot be read is shown like every other failure.
        printing::failure(e);
    }
}

void PreviewWindow::print()
{
    if (!m_complete || !printerReady(tr("Imprimir")))
        return;
    PrintJob job(*m_printer, this);
    // Loaded pages may come from another report, and m_factory would rebuild this window's own, so
    // they are printed as stored. The same goes when there is no factory to rebuild from.
    if (m_loaded || !m_factory)
        job.printPages(m_doc);
    else
        job.printRebuilt(m_factory);
}

} // namespace printing
