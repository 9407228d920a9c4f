/*
 * Lists the rentals that owe and leads from a row to its payment or receipt, or from the whole
 * list to a CSV file. The rows come from DebtsModel, which is reloaded at each showing, after the
 * payment window returns, and when followChanges sees a new ledger version. Each reload resets the
 * model and loses the cursor, so the window puts it back by row number. The contacts come through
 * a function that the constructor hands to the model.
 */
#include "UnitDebitos.h"

#include "DebtsModel.h"
#include "MoneyParts.h"
#include "ReceiptActions.h"
#include "UnitReceber.h"
#include "printing/MoneyCsv.h"
#include "store/Clock.h"
#include "store/UnitModulo.h"
#include "ui/Guarded.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

TFrmDebitos *FrmDebitos = nullptr;

TFrmDebitos::TFrmDebitos(QWidget *parent) : ui::Form(parent), m_model(new DebtsModel(this))
{
    setObjectName(QStringLiteral("FrmDebitos"));
    setWindowTitle(QStringLiteral("Zendra II - Débitos em aberto"));
    setBorderIcons(BorderIcons::CloseMinMax);
    resize(640, 400);
    auto *layout = new QVBoxLayout(this);
    GridDebitos = new QTableView(this);
    GridDebitos->setObjectName(QStringLiteral("GridDebitos"));
    GridDebitos->setModel(m_model);
    GridDebitos->setSelectionBehavior(QAbstractItemView::SelectRows);
    GridDebitos->setSelectionMode(QAbstractItemView::SingleSelection);
    GridDebitos->verticalHeader()->hide();
    GridDebitos->verticalHeader()->setDefaultSectionSize(20);
    GridDebitos->setColumnWidth(0, 70);
    GridDebitos->setColumnWidth(1, 220);
    GridDebitos->setColumnWidth(2, 90);
    GridDebitos->setColumnWidth(3, 90);
    // The member's phone (or e-mail) typed at the counter, so that a late
    // rental can be chased from this list.
    m_model->contactOf = [this](const QString &socio) {
        // With no data module or no engine behind the table the contact is left blank and the list
        // still loads.
        if (!DTModulo || !DTModulo->TblAlug1.engine())
            return QString();
        // Created at the first lookup and then kept for the window's life, so a block of 64 rows
        // doesn't build 64 stores.
        if (!m_contacts)
            m_contacts =
                std::make_unique<store::CounterStore>(*DTModulo->TblAlug1.engine());
        const auto found = m_contacts->contactOfName(socio);
        if (!found)
            return QString();
        // The phone wins when there is one; with neither phone nor e-mail the cell stays blank.
        return found->second.phone.isEmpty() ? found->second.email : found->second.phone;
    };
    // Contact, the last column, has no width above because it takes the room left over.
    GridDebitos->horizontalHeader()->setStretchLastSection(true);
    GridDebitos->setAccessibleName(QStringLiteral("Débitos em aberto"));
    GridDebitos->installEventFilter(this);
    layout->addWidget(GridDebitos);
    auto *buttons = new QHBoxLayout;
    BtnReceber = money::makeButton(this, "BtnReceber", QStringLiteral("&Receber"));
    BtnExportar = money::makeButton(this, "BtnExportar", QStringLiteral("&Exportar..."));
    BtnRecibo = money::makeButton(this, "BtnRecibo", QStringLiteral("&Imprimir recibo"));
    BtnFechar = money::makeButton(this, "BtnFechar", QStringLiteral("&Fechar"));
    buttons->addWidget(BtnReceber);
    buttons->addWidget(BtnExportar);
    buttons->addWidget(BtnRecibo);
    buttons->addStretch();
    buttons->addWidget(BtnFechar);
    layout->addLayout(buttons);
    money::followChanges(this, [this] {
        // The row is read before the reload, which clears the current index. It is then clamped to
        // the rows now loaded: row 9 with 8 rows left becomes 7, and -1 (no row chosen) becomes 0.
        const int row = GridDebitos->currentIndex().row();
        m_model->reload(money::ledger(), store::today());
        if (m_model->rowCount() > 0)
            GridDebitos->selectRow(std::clamp(row, 0, m_model->rowCount() - 1));
    });
    connect(GridDebitos, &QTableView::doubleClicked, this,
            ui::guard(this, &TFrmDebitos::BtnReceberClick));
    connect(BtnReceber, &QPushButton::clicked, this,
            ui::guard(this, &TFrmDebitos::BtnReceberClick));
    connect(BtnExportar, &QPushButton::clicked, this,
            ui::guard(this, &TFrmDebitos::BtnExportarClick));
    connect(BtnRecibo, &QPushButton::clicked, this, ui::guard(this, &TFrmDebitos::BtnReciboClick));
    connect(BtnFechar, &QPushButton::clicked, this, &QWidget::close);
}

void TFrmDebitos::showEvent(QShowEvent *event)
{
    ui::Form::showEvent(event);
    ui::guarded([this] { FormShow(); });
}

void TFrmDebitos::FormShow()
{
    m_model->reload(money::ledger(), store::today());
    if (m_model->rowCount() > 0)
        GridDebitos->selectRow(0);
    GridDebitos->setFocus();
}

bool TFrmDebitos::eventFilter(QObject *watched, QEvent *event)
{
    // Enter on the grid acts like a double click. Returning true consumes the key, so the table
    // doesn't handle it as well.
    if (watched == GridDebitos && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            ui::guarded([this] { BtnReceberClick(); });
            return true;
        }
    }
    return ui::Form::eventFilter(watched, event);
}

void TFrmDebitos::BtnReceberClick()
{
    const QModelIndex current = GridDebitos->currentIndex();
    if (!current.isValid())
        return;
    // Copied out of the model, as a reload replaces the row it comes from.
    const qint64 controle = m_model->debt(current.row()).controle;
    FrmReceber->showFor(controle);
    // What was paid leaves the list; the cursor stays near where it was.
    m_model->reload(money::ledger(), store::today());
    // After the reset only the row number in current still has a use, not the index itself. If row
    // 4, the last of five, was paid off, min(4, 3) selects row 3; an empty list selects nothing.
    const int rows = m_model->rowCount();
    if (rows > 0)
        GridDebitos->selectRow(std::min(current.row(), rows - 1));
}

// The receipt of the chosen rental, with the code of what it still owes.
void TFrmDebitos::BtnReciboClick()
{
    const QModelIndex current = GridDebitos->currentIndex();
    if (current.isValid())
        money::previewReceipt(m_model->debt(current.row()).controle);
}

void TFrmDebitos::BtnExportarClick()
{
    // The file is built from the ledger and not from the model, which may hold just the blocks
    // scrolled to so far. The result is ignored because saveCsv has already shown a failure and
    // giving up needs no answer.
    money::saveCsv(this, windowTitle(),
                   QStringLiteral("debitos-%1.csv").arg(store::today().toString(Qt::ISODate)),
                   printing::debtsCsv(money::ledger(), store::today()));
}
