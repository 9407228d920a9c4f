/*
 * Shows the payments of one day with the totals by payment method, and gives out receipts and a
 * CSV file from them. Everything goes through load, which runs when the date changes, at each
 * showing and when followChanges sees a new ledger version. It keeps the payments in m_payments in
 * the same order as the grid's rows, and the receipt and the export work from that copy.
 */
#include "UnitPagamentosDia.h"

#include "MoneyParts.h"
#include "ReceiptActions.h"
#include "printing/MoneyCsv.h"
#include "store/Clock.h"
#include "ui/Guarded.h"

#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

TFrmPagamentosDia *FrmPagamentosDia = nullptr;

using namespace store::money;

TFrmPagamentosDia::TFrmPagamentosDia(QWidget *parent) : ui::Form(parent)
{
    setObjectName(QStringLiteral("FrmPagamentosDia"));
    setWindowTitle(QStringLiteral("Zendra II - Pagamentos do dia"));
    setBorderIcons(BorderIcons::CloseMinMax);
    resize(600, 440);
    auto *layout = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    auto *label = new QLabel(QStringLiteral("D&ia"), this);
    EdtDia = new QDateEdit(this);
    EdtDia->setObjectName(QStringLiteral("EdtDia"));
    EdtDia->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    EdtDia->setCalendarPopup(true);
    label->setBuddy(EdtDia);
    top->addWidget(label);
    top->addWidget(EdtDia);
    top->addStretch();
    layout->addLayout(top);
    GridPagamentos =
        money::makeTable(this, "GridPagamentos",
                         {QStringLiteral("Código"), QStringLiteral("Controle"),
                          QStringLiteral("Hora"), QStringLiteral("Forma"), QStringLiteral("Refere"),
                          QStringLiteral("Valor"), QStringLiteral("Estorna")},
                         {50, 60, 60, 120, 60, 90, 60});
    layout->addWidget(GridPagamentos, 3);
    GridTotais = money::makeTable(this, "GridTotais",
                                  {QStringLiteral("Forma"), QStringLiteral("Total")}, {160, 120});
    layout->addWidget(GridTotais, 2);
    auto *buttons = new QHBoxLayout;
    BtnExportar = money::makeButton(this, "BtnExportar", QStringLiteral("&Exportar..."));
    BtnRecibo = money::makeButton(this, "BtnRecibo", QStringLiteral("&Imprimir recibo"));
    BtnFechar = money::makeButton(this, "BtnFechar", QStringLiteral("&Fechar"));
    buttons->addWidget(BtnExportar);
    buttons->addWidget(BtnRecibo);
    buttons->addStretch();
    buttons->addWidget(BtnFechar);
    layout->addLayout(buttons);
    // Reloads the day chosen in EdtDia, which need not be today.
    money::followChanges(this, [this] { load(); });
    connect(EdtDia, &QDateEdit::dateChanged, this, [this] { ui::guarded([this] { load(); }); });
    connect(BtnExportar, &QPushButton::clicked, this,
            ui::guard(this, &TFrmPagamentosDia::BtnExportarClick));
    connect(BtnRecibo, &QPushButton::clicked, this,
            ui::guard(this, &TFrmPagamentosDia::BtnReciboClick));
    connect(BtnFechar, &QPushButton::clicked, this, &QWidget::close);
}

void TFrmPagamentosDia::showEvent(QShowEvent *event)
{
    ui::Form::showEvent(event);
    ui::guarded([this] { FormShow(); });
}

void TFrmPagamentosDia::FormShow()
{
    // setDate emits dateChanged only when the date differs. If today is already set, load has to
    // be called directly; otherwise the signal does it, and calling it here too would read the day
    // twice.
    if (EdtDia->date() == store::today())
        load();
    else
        EdtDia->setDate(store::today()); // loads
}

void TFrmPagamentosDia::load()
{
    m_payments = money::ledger().paymentsOn(EdtDia->date());
    // setRow only adds rows, so without this a day with fewer payments would keep the tail of the
    // one before.
    GridPagamentos->setRowCount(0);
    // One sum in cents for each entry of methods(), at the same index.
    std::vector<Cents> totals(std::size_t(methods().size()), 0);
    Cents all = 0;
    int row = 0;
    for (const Payment &p : m_payments) {
        // mid(11, 5) cuts "HH:mm" out of a stored "yyyy-MM-dd HH:mm:ss". Columns 0, 1, 5 and 6 are
        // the numbers, aligned right; the last stays blank when estorna has no value.
        money::setRow(GridPagamentos, row++,
                      {QString::number(p.codigo), QString::number(p.controle), p.momento.mid(11, 5),
                       p.forma, p.refere, formatCurrency(p.valor),
                       p.estorna ? QString::number(*p.estorna) : QString()},
                      {0, 1, 5, 6});
        // A forma that isn't in methods() gets no line of its own but still counts in the day's
        // total. With 1000 cents under a known method and 500 under an unknown one, the lines show
        // 1000 and the total 1500.
        const qsizetype method = methods().indexOf(p.forma);
        if (method >= 0)
            totals[std::size_t(method)] += p.valor;
        all += p.valor;
    }
    GridTotais->setRowCount(0);
    // Each method gets its line even at zero, so the table keeps the same rows from day to day.
    for (int i = 0; i < int(methods().size()); ++i)
        money::setRow(GridTotais, i, {methods().at(i), formatCurrency(totals[std::size_t(i)])},
                      {1});
    // The total goes in the row just after the methods, which setRow adds.
    money::setRow(GridTotais, int(methods().size()),
                  {QStringLiteral("Total do dia"), formatCurrency(all)}, {1});
}

// The receipt of the chosen payment.
void TFrmPagamentosDia::BtnReciboClick()
{
    const int row = GridPagamentos->currentRow();
    // currentRow() is -1 when nothing is chosen. The upper bound keeps the index within
    // m_payments, whose order must match the grid's: sorting the grid alone would pick another
    // payment.
    if (row < 0 || row >= int(m_payments.size()))
        return;
    const Payment &p = m_payments[std::size_t(row)];
    // Passing the codigo as well narrows the receipt to this one payment.
    money::previewReceipt(p.controle, p.codigo);
}

void TFrmPagamentosDia::BtnExportarClick()
{
    // Exports the payments as last loaded, so the file matches the grid, and the chosen day, not
    // today, goes into its name.
    money::saveCsv(this, windowTitle(),
                   QStringLiteral("pagamentos-%1.csv").arg(EdtDia->date().toString(Qt::ISODate)),
                   printing::paymentsCsv(m_payments));
}
