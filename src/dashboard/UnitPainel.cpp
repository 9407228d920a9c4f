/*
 * Runs the dashboard window: a worker thread reads the figures and each is shown in its own tab.
 * refreshFigures() stops the reading under way, raises m_generation and starts a thread, which
 * posts every finished figure back through a shared Reading; figureRead() stores it in m_figures
 * and showFigure() rebuilds the tab. Showing the window, changing the period, the refresh button
 * and watched data changes all lead there, the last through a timer. Widgets and m_figures are
 * touched on the window's thread only. Export and print use what m_figures holds at that moment,
 * without reading again.
 */
#include "UnitPainel.h"

#include "Charts.h"
#include "PanelPages.h"
#include "preview/PreviewWindow.h"
#include "printing/PageStore.h"
#include "ui/Guarded.h"
#include "ui/MessageBoxes.h"
#include "store/DataSource.h"
#include "store/DatasetError.h"

#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPrinter>
#include <QPushButton>
#include <QShortcut>
#include <QSplitter>
#include <QTabWidget>
#include <QAbstractTableModel>
#include <QTableView>
#include <QThread>
#include <QVBoxLayout>
#include <mutex>

namespace dashboard {

// Ties the window's timer to the data sources. It links itself to each one when made and unlinks
// when destroyed, so the sources must outlive it.
class TFrmPainel::Watcher final : public store::DataLink
{
public:
    Watcher(QTimer &again, const std::vector<store::DataSource *> &sources)
        : m_again(again), m_sources(sources)
    {
        for (store::DataSource *source : m_sources)
            source->addLink(this);
    }
    ~Watcher() override
    {
        for (store::DataSource *source : m_sources)
            source->removeLink(this);
    }
    void dataEvent(store::DataEvent event, store::Field *) override
    {
        // Not each field typed: a row counts once it is stored (the state
        // goes back to browsing) or the rows are read again.
        if (event == store::DataEvent::DataSetChanged ||
            event == store::DataEvent::ActiveChanged || event == store::DataEvent::StateChanged)
            m_again.start();
    }

private:
    QTimer &m_again;
    std::vector<store::DataSource *> m_sources;
};

// What a window and the thread reading its figures share. The thread hands
// each figure over while the reading is still wanted; the window stops it
// when it hides or reads again.
class TFrmPainel::Reading
{
public:
    explicit Reading(QObject *receiver) : m_receiver(receiver) {}
    // Holding the lock during the cancel keeps the Figures alive: the thread has to pass through
    // reading(nullptr), under the same lock, before it destroys the object.
    void cancel()
    {
        const std::lock_guard lock(m_lock);
        m_cancelled = true;
        if (m_figures)
            m_figures->cancel();
    }
    // The figures being read from now on (null once they are gone).
    bool reading(Figures *figures)
    {
        const std::lock_guard lock(m_lock);
        // Once cancelled no pointer is kept, and the false result tells the thread not to begin.
        m_figures = m_cancelled ? nullptr : figures;
        return !m_cancelled;
    }
    // Runs f on the window's thread, unless the reading was stopped.
    template <typename F> void post(F &&f)
    {
        // The lock makes post() and cancel() take turns: a result is either dropped here or
        // already queued when cancel() returns. The queued ones are turned away by the checks in
        // figureRead() and readingFailed().
        const std::lock_guard lock(m_lock);
        if (!m_cancelled)
            QMetaObject::invokeMethod(m_receiver, std::forward<F>(f), Qt::QueuedConnection);
    }

private:
    std::mutex m_lock;
    bool m_cancelled = false;
    Figures *m_figures = nullptr;
    // The window itself. Its destructor cancels first, so nothing is queued to it after that.
    QObject *m_receiver;
};

TFrmPainel::~TFrmPainel()
{
    // Cancel before waiting, or the wait would last until the whole reading was done. More than
    // one thread may be found, as refreshFigures() does not wait for the reading it replaces, and
    // destroying a QThread that still runs aborts the program.
    stopReading();
    // A stopped statement ends at once on the files, after its answer on a server.
    for (QThread *thread : findChildren<QThread *>(Qt::FindDirectChildrenOnly))
        thread->wait();
}

void TFrmPainel::watch(const std::vector<store::DataSource *> &sources)
{
    // A second call replaces the watcher, and the old one unlinks itself as it is destroyed. No
    // reading starts here; the first data event brings it.
    m_watcher = std::make_unique<Watcher>(m_again, sources);
}

TFrmPainel::TFrmPainel(QWidget *parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("FrmPainel"));
    setWindowTitle(QStringLiteral("Zendra II - Painel"));
    resize(900, 680);
    // today and askCsvPath get defaults that can be replaced from outside. location has none, and
    // refreshFigures() does nothing until it is set.
    today = [] { return QDate::currentDate(); };
    askCsvPath = [this](const QString &suggested) {
        return QFileDialog::getSaveFileName(this, QStringLiteral("Exportar"), suggested,
                                            QStringLiteral("Planilha CSV (*.csv)"));
    };

    auto *top = new QHBoxLayout;
    auto *periodLabel = new QLabel(QStringLiteral("&Período:"), this);
    CbxPeriodo = new QComboBox(this);
    CbxPeriodo->setObjectName(QStringLiteral("CbxPeriodo"));
    // Each item carries its Period as a number, which period() turns back into the enum.
    for (Period p : {Period::ThisMonth, Period::LastQuarter, Period::ThisYear, Period::All})
        CbxPeriodo->addItem(periodName(p), int(p));
    // The fourth item, Period::All. It is set before the signals are connected, so it starts no
    // reading.
    CbxPeriodo->setCurrentIndex(3);
    CbxPeriodo->setAccessibleName(QStringLiteral("Período"));
    periodLabel->setBuddy(CbxPeriodo);
    BtnAtualizar = new QPushButton(QStringLiteral("A&tualizar"), this);
    BtnAtualizar->setObjectName(QStringLiteral("BtnAtualizar"));
    BtnAtualizar->setShortcut(Qt::Key_F5);
    BtnAtualizar->setAccessibleDescription(QStringLiteral("Lê os números de novo (F5)"));
    BtnExportar = new QPushButton(QStringLiteral("&Exportar…"), this);
    BtnExportar->setObjectName(QStringLiteral("BtnExportar"));
    BtnExportar->setAccessibleDescription(
        QStringLiteral("Grava a tabela da aba aberta num arquivo CSV"));
    BtnImprimir = new QPushButton(QStringLiteral("&Imprimir…"), this);
    BtnImprimir->setObjectName(QStringLiteral("BtnImprimir"));
    top->addWidget(periodLabel);
    top->addWidget(CbxPeriodo);
    top->addStretch();
    top->addWidget(BtnAtualizar);
    top->addWidget(BtnExportar);
    top->addWidget(BtnImprimir);

    Abas = new QTabWidget(this);
    Abas->setObjectName(QStringLiteral("Abas"));
    Abas->setAccessibleName(QStringLiteral("Gráficos do painel"));
    LblSituacao = new QLabel(this);
    LblSituacao->setObjectName(QStringLiteral("LblSituacao"));
    LblSituacao->setWordWrap(true);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(LblSituacao);
    layout->addWidget(Abas);
    // Needs CbxPeriodo and Abas, both made above: the tab names depend on period().
    makeTabs();

    connect(CbxPeriodo, &QComboBox::currentIndexChanged, this,
            ui::guard(this, &TFrmPainel::refreshFigures));
    connect(BtnAtualizar, &QPushButton::clicked, this,
            ui::guard(this, &TFrmPainel::refreshFigures));
    connect(BtnExportar, &QPushButton::clicked, this,
            ui::guard(this, &TFrmPainel::BtnExportarClick));
    connect(BtnImprimir, &QPushButton::clicked, this,
            ui::guard(this, &TFrmPainel::BtnImprimirClick));
    // Many changes in a row (a rental with its films) are read once.
    m_again.setSingleShot(true);
    // Starting a running timer begins the wait again: events at 0, 100 and 200 ms give one
    // reading, at 500 ms.
    m_again.setInterval(300);
    connect(&m_again, &QTimer::timeout, this, [this] {
        // A hidden window can skip this, since showEvent() reads everything again anyway.
        if (isVisible())
            ui::guarded([this] { refreshFigures(); });
    });
    auto *close = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(close, &QShortcut::activated, this, &QWidget::close);
}

Period TFrmPainel::period() const
{
    return Period(CbxPeriodo->currentData().toInt());
}

void TFrmPainel::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    ui::guarded([this] { refreshFigures(); });
}

void TFrmPainel::hideEvent(QHideEvent *event)
{
    // No reading goes on behind a hidden window; the figures already received stay in m_figures.
    stopReading();
    QWidget::hideEvent(event);
}

// Cancels without waiting. The thread holds its own shared_ptr, so the Reading outlives this
// reset, and m_pending at zero makes results already queued be ignored even when no new generation
// follows.
void TFrmPainel::stopReading()
{
    if (m_reading)
        m_reading->cancel();
    m_reading.reset();
    m_pending = 0;
}

// Fills m_figures and the tabs in step, so that one index means the same figure in both.
// showFigure() needs the figure, the page and its layout in place, hence its call at the end of
// each round.
void TFrmPainel::makeTabs()
{
    for (int i = 0; i < figureCount; ++i) {
        Figure placeholder;
        placeholder.name = Figures::name(Which(i), period());
        m_figures.push_back(placeholder);
        auto *page = new QWidget;
        auto *column = new QVBoxLayout(page);
        column->setContentsMargins(0, 0, 0, 0);
        Abas->addTab(page, QString());
        showFigure(i);
    }
}

void TFrmPainel::refreshFigures()
{
    if (!location)
        return;
    stopReading();
    // Results carry this number, so those of an earlier reading can be told apart and dropped.
    const int generation = ++m_generation;
    m_reading = std::make_shared<Reading>(this);
    // The new period's titles at once; the numbers as they come.
    for (int i = 0; i < figureCount; ++i) {
        const QString name = Figures::name(Which(i), period());
        // Only a figure whose name changes with the period is emptied. On a plain refresh the
        // names are equal, and the old numbers stay visible until the new ones come.
        if (m_figures[size_t(i)].name != name) {
            Figure placeholder;
            placeholder.name = name;
            m_figures[size_t(i)] = placeholder;
            showFigure(i);
        }
    }
    // With four figures and tab 2 open the order is 2, 0, 1, 3.
    std::vector<int> order{Abas->currentIndex()};
    for (int i = 0; i < figureCount; ++i)
        if (i != order.front())
            order.push_back(i);
    m_pending = figureCount;
    LblSituacao->setText(QStringLiteral("Calculando…"));
    LblSituacao->show();

    // These copies are taken on the window's thread, because the worker must not touch widgets or
    // members that can change meanwhile. It carries this only for the calls it posts back.
    const std::shared_ptr<Reading> reading = m_reading;
    const Location where = location();
    const Period span = period();
    const QDate day = today();
    QThread *thread = QThread::create([this, reading, where, span, day, generation, order] {
        try {
            Figures figures(where);
            // A cancel may come before the thread gets this far; then nothing is read.
            if (!reading->reading(&figures))
                return;
            try {
                for (int i : order) {
                    Figure f = figures.figure(Which(i), span, day);
                    reading->post([this, generation, i, f = std::move(f)] {
                        figureRead(generation, i, f);
                    });
                }
            } catch (...) {
                // The pointer must be withdrawn before the unwinding destroys figures, or a later
                // cancel() would call into a dead object. The outer handlers run when figures is
                // already gone.
                reading->reading(nullptr);
                throw;
            }
            reading->reading(nullptr);
        } catch (const store::DataError &e) {
            // After a cancel post() drops this too, so a reading stopped on purpose shows no
            // error.
            reading->post([this, generation, message = e.message()] {
                readingFailed(generation, message);
            });
        } catch (const std::exception &e) {
            reading->post([this, generation, message = QString::fromUtf8(e.what())] {
                readingFailed(generation, message);
            });
        }
    });
    // As a child of the window the thread can be found and waited for in the destructor. Once
    // finished, it is deleted through the event loop.
    thread->setParent(this);
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    thread->start(QThread::LowPriority);
}

void TFrmPainel::figureRead(int generation, int index, const Figure &figure)
{
    // A replaced reading fails the first test, as when a result of generation 4 arrives while 5 is
    // current. One that was stopped or failed with no successor fails the second.
    if (generation != m_generation || m_pending == 0)
        return;
    m_figures[size_t(index)] = figure;
    showFigure(index);
    // Only the last figure of the reading clears the status line and announces the end.
    if (--m_pending == 0) {
        LblSituacao->clear();
        LblSituacao->hide();
        emit figuresRead();
    }
}

void TFrmPainel::readingFailed(int generation, const QString &message)
{
    if (generation != m_generation || m_pending == 0)
        return;
    // Ends the reading, so later results of the same generation are ignored. Figures that arrived
    // before the failure stay shown, and the others keep their earlier content.
    m_pending = 0;
    LblSituacao->setText(QStringLiteral("Não foi possível ler os números do painel: %1")
                             .arg(message));
    LblSituacao->show();
    emit figuresRead();
}

namespace {
// A figure's numbers as a table, its texts made only for the rows shown: a
// long list (every idle member) costs the interface nothing to fill.
class FigureModel final : public QAbstractTableModel
{
public:
    // Keeps its own copy of the figure, so a later change to m_figures does not alter rows under a
    // live view.
    FigureModel(const Figure &figure, QObject *parent)
        : QAbstractTableModel(parent), m_figure(figure), m_headers(figure.headers())
    {
    }
    int rowCount(const QModelIndex &parent = {}) const override
    {
        // A valid parent asks for the children of a cell, and a flat table has none.
        return parent.isValid() ? 0 : m_figure.rows();
    }
    int columnCount(const QModelIndex &parent = {}) const override
    {
        return parent.isValid() ? 0 : int(m_headers.size());
    }
    QVariant data(const QModelIndex &index, int role) const override
    {
        // The texts of the whole row are made anew for each cell asked for, and none are kept.
        if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
            return m_figure.rowTexts(index.row()).value(index.column());
        // Column 0 is the label and the series follow it: with two series, columns 1 and 2 align
        // right and a further one stays left.
        if (role == Qt::TextAlignmentRole && index.column() > 0 &&
            index.column() <= m_figure.series.size())
            return int(Qt::AlignRight | Qt::AlignVCenter);
        return {};
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
            return m_headers.value(section);
        return {};
    }

private:
    Figure m_figure;
    QStringList m_headers;
};
} // namespace

// The model is a child of the table, so deleting the table takes both. The table is returned
// without a parent, and the caller must give it one.
QTableView *TFrmPainel::makeTable(const Figure &f)
{
    auto *table = new QTableView;
    table->setModel(new FigureModel(f, table));
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->verticalHeader()->setVisible(false);
    table->verticalHeader()->setDefaultSectionSize(table->fontMetrics().height() + 6);
    table->setAccessibleName(f.name + QStringLiteral(" - tabela"));
    table->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    // Sized from the first rows: the widths of a long list's first screenful.
    table->horizontalHeader()->setResizeContentsPrecision(50);
    // Measures with the precision set just above, so the two calls must keep this order.
    table->resizeColumnsToContents();
    return table;
}

// Rebuilds the whole tab from m_figures, so the selection, scroll position and splitter sizes are
// lost each time a figure arrives.
void TFrmPainel::showFigure(int index)
{
    const Figure &f = m_figures[size_t(index)];
    QWidget *page = Abas->widget(index);
    QLayout *column = page->layout();
    // takeAt() hands the item over and the layout no longer deletes it, so item and widget are
    // both deleted here. Deleting a splitter takes its chart view and table along.
    while (QLayoutItem *old = column->takeAt(0)) {
        delete old->widget();
        delete old;
    }
    QTableView *table = makeTable(f);
    if (QChart *chart = makeChart(f)) {
        auto *splitter = new QSplitter(Qt::Vertical, page);
        // The view takes ownership of the chart.
        auto *view = new QChartView(chart, splitter);
        view->setRenderHint(QPainter::Antialiasing);
        view->setAccessibleName(f.name);
        view->setAccessibleDescription(
            QStringLiteral("Gráfico de barras; os números estão na tabela abaixo"));
        // Tab reaches the table right after the chart.
        view->setFocusPolicy(Qt::StrongFocus);
        splitter->addWidget(view);
        splitter->addWidget(table);
        view->setMinimumHeight(260);
        // Index 0 is the chart and 1 the table, by the order of the addWidget() calls; the stretch
        // factors are 3 to 2.
        splitter->setStretchFactor(0, 3);
        splitter->setStretchFactor(1, 2);
        splitter->setSizes({380, 200});
        column->addWidget(splitter);
    } else {
        table->setParent(page);
        column->addWidget(table);
    }
    // Short tab texts: the chart's title carries the period.
    const qsizetype cut = f.name.indexOf(QLatin1String(" ("));
    // A name such as "Filmes (2027)" gives the tab "Filmes"; one without " (" is used whole.
    Abas->setTabText(index, cut < 0 ? f.name : f.name.left(cut));
}

bool TFrmPainel::exportCurrent(const QString &path)
{
    const int i = Abas->currentIndex();
    // The current index is -1 when there is no tab.
    if (i < 0 || size_t(i) >= m_figures.size())
        return false;
    QFile file(path);
    // An existing file is emptied on opening. write() may only fill a buffer, so flush() is needed
    // for a full disk to show before success is reported.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(m_figures[size_t(i)].csv()) < 0 || !file.flush()) {
        ui::standardErrorBox(
            QStringLiteral("Não foi possível gravar \"%1\": %2").arg(path, file.errorString()));
        return false;
    }
    return true;
}

void TFrmPainel::BtnExportarClick()
{
    const QString path = askCsvPath(QStringLiteral("painel.csv"));
    // An empty path means the dialog was cancelled, and nothing is written.
    if (!path.isEmpty())
        exportCurrent(path);
}

void TFrmPainel::BtnImprimirClick()
{
    printing::PageStore pages;
    // Takes the figures as they stand, so printing during a reading gives the last numbers, or
    // none, for those still to come.
    pages.reset(panelPages(m_figures, panelHeading(today())));
    // Made at the first print and kept for later previews. A4 matches the paper size panelPages()
    // lays out for.
    if (!m_printer) {
        m_printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        m_printer->setPageSize(QPageSize(QPageSize::A4));
    }
    // The QPointer turns null once a closed preview has been deleted, so only one that still
    // exists is closed here.
    if (m_preview)
        m_preview->close();
    auto *window = new printing::PreviewWindow(this);
    window->setObjectName(QStringLiteral("FrmPainelImpressao"));
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setWindowTitle(QStringLiteral("Zendra II - Painel - Visualizar impressão"));
    window->setPrinter(m_printer.get());
    window->showPages(std::move(pages));
    m_preview = window;
    window->showMaximized();
}

} // namespace dashboard
