#include "UnitPainel.h"

#include "Charts.h"
#include "PanelPages.h"
#include "ui/Guarded.h"
#include "ui/MessageBoxes.h"
#include "store/DataSource.h"

#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPushButton>
#include <QShortcut>
#include <QSplitter>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

namespace dashboard {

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

TFrmPainel::~TFrmPainel() = default;

void TFrmPainel::watch(const std::vector<store::DataSource *> &sources)
{
    m_watcher = std::make_unique<Watcher>(m_again, sources);
}

TFrmPainel::TFrmPainel(QWidget *parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("FrmPainel"));
    setWindowTitle(QStringLiteral("Zendra II - Painel"));
    resize(900, 680);
    today = [] { return QDate::currentDate(); };
    askCsvPath = [this](const QString &suggested) {
        return QFileDialog::getSaveFileName(this, QStringLiteral("Exportar"), suggested,
                                            QStringLiteral("Planilha CSV (*.csv)"));
    };

    auto *top = new QHBoxLayout;
    auto *periodLabel = new QLabel(QStringLiteral("&Período:"), this);
    CbxPeriodo = new QComboBox(this);
    CbxPeriodo->setObjectName(QStringLiteral("CbxPeriodo"));
    for (Period p : {Period::ThisMonth, Period::LastQuarter, Period::ThisYear, Period::All})
        CbxPeriodo->addItem(periodName(p), int(p));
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
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(Abas);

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
    m_again.setInterval(300);
    connect(&m_again, &QTimer::timeout, this, [this] {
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

void TFrmPainel::refreshFigures()
{
    if (!location)
        return;
    Figures figures(location());
    m_figures = figures.all(period(), today());
    showFigures();
}

QTableWidget *TFrmPainel::makeTable(const Figure &f)
{
    auto *table = new QTableWidget(f.rows(), int(f.headers().size()));
    table->setHorizontalHeaderLabels(f.headers());
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->verticalHeader()->setVisible(false);
    table->verticalHeader()->setDefaultSectionSize(table->fontMetrics().height() + 6);
    table->setAccessibleName(f.name + QStringLiteral(" - tabela"));
    for (int r = 0; r < f.rows(); ++r) {
        const QStringList cells = f.rowTexts(r);
        for (int c = 0; c < cells.size(); ++c) {
            auto *item = new QTableWidgetItem(cells[c]);
            if (c > 0 && c <= f.series.size())
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            table->setItem(r, c, item);
        }
    }
    table->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    table->resizeColumnsToContents();
    return table;
}

void TFrmPainel::showFigures()
{
    const int current = Abas->currentIndex();
    while (Abas->count() > 0) {
        QWidget *page = Abas->widget(0);
        Abas->removeTab(0);
        delete page;
    }
    for (const Figure &f : m_figures) {
        auto *page = new QWidget;
        auto *column = new QVBoxLayout(page);
        QTableWidget *table = makeTable(f);
        if (QChart *chart = makeChart(f)) {
            auto *splitter = new QSplitter(Qt::Vertical, page);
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
            splitter->setStretchFactor(0, 3);
            splitter->setStretchFactor(1, 2);
            splitter->setSizes({380, 200});
            column->addWidget(splitter);
        } else {
            column->addWidget(table);
        }
        // Short tab texts: the chart's title carries the period.
        QString tab = f.name;
        tab = tab.left(tab.indexOf(QLatin1String(" (")) < 0 ? tab.size()
                                                             : tab.indexOf(QLatin1String(" (")));
        Abas->addTab(page, tab);
    }
    if (current >= 0 && current < Abas->count())
        Abas->setCurrentIndex(current);
}

bool TFrmPainel::exportCurrent(const QString &path)
{
    const int i = Abas->currentIndex();
    if (i < 0 || size_t(i) >= m_figures.size())
        return false;
    QFile file(path);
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
    if (!path.isEmpty())
        exportCurrent(path);
}

void TFrmPainel::BtnImprimirClick()
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setDocName(windowTitle());
    QPrintPreviewDialog preview(&printer, this);
    preview.setWindowTitle(QStringLiteral("Zendra II - Painel - Visualizar impressão"));
    const QString heading = QStringLiteral("Zendra II - Painel - %1")
                                .arg(today().toString(QStringLiteral("dd/MM/yyyy")));
    connect(&preview, &QPrintPreviewDialog::paintRequested, this,
            [this, heading](QPrinter *p) { paintPanel(*p, m_figures, heading); });
    preview.exec();
}

} // namespace dashboard
