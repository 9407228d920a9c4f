/*
 * Takes and reverses payments on one rental. The ways in, offer and askAndShow, both end in
 * showFor, which sets the rental, reads it and opens the window modally. load() fetches the
 * statement into m_statement and rebuilds labels, grids and buttons from it; it runs again after a
 * payment, a reversal, a refusal or a change notice. showChange works from the typed fields alone
 * and stores nothing.
 */
#include "UnitReceber.h"

#include "ManagerCodeDialog.h"
#include "MoneyParts.h"
#include "PixPanel.h"
#include "ReceiptActions.h"
#include "store/Clock.h"
#include "ui/Guarded.h"
#include "ui/MessageBoxes.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

TFrmReceber *FrmReceber = nullptr;

using namespace store::money;

namespace {
const QString caption = QStringLiteral("Zendra II - Receber");

QString dayCount(int days)
{
    return days == 1 ? QStringLiteral("1 dia") : QStringLiteral("%1 dias").arg(days);
}

// What a payment row says beside its amount: the change, or what it reverses.
QString paymentNote(const Payment &p)
{
    // Tested first, so a reversal is described as one even if it carries other details. The reason
    // is filled in last, so a "%1" typed in it is not taken for a place to fill.
    if (p.estorna)
        return QStringLiteral("estorno do %1: %2").arg(*p.estorna).arg(p.motivo);
    // Tests whether change was recorded, not whether it is above zero: a recorded change of 0 is
    // still shown.
    if (p.troco)
        return QStringLiteral("recebido %1, troco %2")
            .arg(formatCurrency(p.recebido.value_or(0)), formatCurrency(*p.troco));
    return p.refere;
}
} // namespace

TFrmReceber::TFrmReceber(QWidget *parent) : ui::Form(parent)
{
    setObjectName(QStringLiteral("FrmReceber"));
    setWindowTitle(caption);
    setBorderIcons(BorderIcons::CloseOnly);
    setFixedSize(520, 630);

    auto *layout = new QVBoxLayout(this);
    LabelAluguel = new QLabel(this);
    LabelAluguel->setObjectName(QStringLiteral("LabelAluguel"));
    ui::setTextColour(LabelAluguel, Qt::darkRed, true);
    layout->addWidget(LabelAluguel);

    auto *totals = new QHBoxLayout;
    LabelTotal = new QLabel(this);
    LabelTotal->setObjectName(QStringLiteral("LabelTotal"));
    LabelPago = new QLabel(this);
    LabelPago->setObjectName(QStringLiteral("LabelPago"));
    LabelDevido = new QLabel(this);
    LabelDevido->setObjectName(QStringLiteral("LabelDevido"));
    ui::setTextColour(LabelDevido, Qt::red, true);
    totals->addWidget(LabelTotal);
    totals->addWidget(LabelPago);
    totals->addWidget(LabelDevido);
    layout->addLayout(totals);

    auto *form = new QGridLayout;
    CboForma = new QComboBox(this);
    CboForma->setObjectName(QStringLiteral("CboForma"));
    // The first method in this list is the one showFor selects on opening.
    CboForma->addItems(methods());
    EdtValor = new QLineEdit(this);
    EdtValor->setObjectName(QStringLiteral("EdtValor"));
    EdtRecebido = new QLineEdit(this);
    EdtRecebido->setObjectName(QStringLiteral("EdtRecebido"));
    LabelTroco = new QLabel(this);
    LabelTroco->setObjectName(QStringLiteral("LabelTroco"));
    ui::setTextColour(LabelTroco, Qt::black, true);
    // The buddy makes the letter after "&" in the label move the focus to the field.
    const auto labelFor = [this](const QString &text, QWidget *buddy) {
        auto *label = new QLabel(text, this);
        label->setBuddy(buddy);
        return label;
    };
    form->addWidget(labelFor(QStringLiteral("&Forma"), CboForma), 0, 0);
    form->addWidget(CboForma, 0, 1);
    form->addWidget(labelFor(QStringLiteral("&Valor"), EdtValor), 0, 2);
    form->addWidget(EdtValor, 0, 3);
    form->addWidget(labelFor(QStringLiteral("&Recebido"), EdtRecebido), 1, 0);
    form->addWidget(EdtRecebido, 1, 1);
    form->addWidget(new QLabel(QStringLiteral("Troco"), this), 1, 2);
    form->addWidget(LabelTroco, 1, 3);
    layout->addLayout(form);
    // By Pix: the code of the amount, shown only while "Pix" is chosen.
    PainelPix = new PixPanel(this);
    // From here on showChange alone decides whether the panel is visible.
    PainelPix->hide();
    layout->addWidget(PainelPix);

    auto *buttons = new QHBoxLayout;
    BtnEstornar = money::makeButton(this, "BtnEstornar", QStringLiteral("&Estornar..."));
    BtnRecibo = money::makeButton(this, "BtnRecibo", QStringLiteral("&Imprimir recibo"));
    BtnConfirmar = money::makeButton(this, "BtnConfirmar", QStringLiteral("&Confirmar"));
    BtnDepois = money::makeButton(this, "BtnDepois", QStringLiteral("&Depois"));
    buttons->addWidget(BtnEstornar);
    buttons->addWidget(BtnRecibo);
    buttons->addStretch();
    buttons->addWidget(BtnConfirmar);
    buttons->addWidget(BtnDepois);
    layout->addLayout(buttons);

    // Made after the payment's controls, so that the focus starts at the method.
    GridLinhas = money::makeTable(
        this, "GridLinhas",
        {QStringLiteral("Filme"), QStringLiteral("Categoria"), QStringLiteral("Valor")},
        {250, 120, 100});
    GridPagamentos = money::makeTable(this, "GridPagamentos",
                                      {QStringLiteral("Código"), QStringLiteral("Momento"),
                                       QStringLiteral("Forma"), QStringLiteral("Valor"),
                                       QStringLiteral("Observação")},
                                      {50, 110, 110, 90, 120});

    // The indexes count what is already in the layout: the rental label keeps place 0, these three
    // take 1 to 3, and the totals move down to 4. Inserting in another order would need other
    // indexes. The stretches 3 and 2 share the spare height between the grids.
    layout->insertWidget(1, GridLinhas, 3);
    layout->insertWidget(2, new QLabel(QStringLiteral("Pagamentos"), this));
    layout->insertWidget(3, GridPagamentos, 2);

    // The grids were made last, so the order is set by hand to run from the method through the
    // amounts to the buttons.
    setTabOrder(CboForma, EdtValor);
    setTabOrder(EdtValor, EdtRecebido);
    setTabOrder(EdtRecebido, BtnConfirmar);
    setTabOrder(BtnConfirmar, BtnDepois);

    // Another counter's payment shows here at once.
    money::followChanges(this, [this] { load(true); });

    // Both signals also fire when the program changes the fields, so load() and showFor reach
    // showChange through them. They are connected only now, when the controls it touches exist.
    connect(CboForma, &QComboBox::currentIndexChanged, this, [this] { showChange(); });
    connect(EdtValor, &QLineEdit::textChanged, this, [this] { showChange(); });
    connect(EdtRecebido, &QLineEdit::textChanged, this, [this] { showChange(); });
    connect(BtnConfirmar, &QPushButton::clicked, this,
            ui::guard(this, &TFrmReceber::BtnConfirmarClick));
    connect(BtnDepois, &QPushButton::clicked, this, ui::guard(this, &TFrmReceber::BtnDepoisClick));
    connect(BtnEstornar, &QPushButton::clicked, this,
            ui::guard(this, &TFrmReceber::BtnEstornarClick));
    connect(BtnRecibo, &QPushButton::clicked, this, ui::guard(this, &TFrmReceber::BtnReciboClick));
}

void TFrmReceber::showFor(qint64 controle)
{
    // Must be set before load(), which reads the rental by this number.
    m_controle = controle;
    // Done before the read, so that the statement shown already reflects it.
    money::ledger().fixCharges(controle);
    load();
    // Whether the rental exists is known only after the read. Thrown before showModal, so the
    // window does not open for an unknown number and the caller gets the Refused.
    if (!m_statement.found)
        throw Refused(QStringLiteral("O aluguel %1 não existe").arg(controle));
    // The same window serves one rental after another: the method and the cash typed for the last
    // one must not carry over. load() has already set the amount.
    CboForma->setCurrentIndex(0);
    EdtRecebido->clear();
    showModal();
}

void TFrmReceber::offer(qint64 controle)
{
    Ledger &ledger = money::ledger();
    if (!ledger.pricesSet())
        return;
    // Comes before owedBy, so the balance tested below is the one showFor will show.
    ledger.fixCharges(controle);
    // A film without a price is shown, never passed over as if it cost nothing.
    const Balance b = ledger.owedBy(controle, store::today());
    // Nothing owed and one film without a price still opens the window; nothing owed and no such
    // film returns, as does a balance below zero.
    if (b.owed <= 0 && b.unpriced == 0)
        return;
    showFor(controle);
}

void TFrmReceber::askAndShow()
{
    bool ok = false;
    // The dialog works with int, so numbers from 1 up to the largest int can be entered here,
    // while showFor takes a qint64.
    const int controle = QInputDialog::getInt(this, caption, QStringLiteral("Controle do aluguel:"),
                                              1, 1, std::numeric_limits<int>::max(), 1, &ok);
    if (ok)
        showFor(controle);
}

void TFrmReceber::load(bool keepTyped)
{
    // Kept as a member because BtnEstornarClick finds the chosen payment by its row in the grid.
    // The rows below must follow the order of st.payments.
    m_statement = money::ledger().statement(m_controle, store::today());
    const Statement &st = m_statement;
    const Balance &b = st.balance;
    LabelAluguel->setText(QStringLiteral("Aluguel %1 - %2").arg(st.controle).arg(st.socio));

    GridLinhas->setRowCount(0);
    int row = 0;
    // A missing category or price is spelled out in words, so it cannot be mistaken for an empty
    // cell or a price of zero.
    for (const Line &line : st.lines)
        money::setRow(
            GridLinhas, row++,
            {QStringLiteral("%1 - %2").arg(line.codFil).arg(line.titulo),
             line.categoria.isEmpty() ? QStringLiteral("(filme não cadastrado)") : line.categoria,
             line.valor ? formatCurrency(*line.valor) : QStringLiteral("sem preço")},
            {2});
    // The late fee is one more row after the films, present only when there are late days. Its
    // amount is taken from the balance; the days and the daily fee are shown, not multiplied here.
    if (b.lateDays > 0)
        money::setRow(GridLinhas, row++,
                      {QStringLiteral("Multa: %1 de atraso × %2")
                           .arg(dayCount(b.lateDays), formatCurrency(b.finePerDay)),
                       QString(), formatCurrency(b.fine)},
                      {2});

    GridPagamentos->setRowCount(0);
    // Counts from 0 again, for the second grid.
    row = 0;
    for (const Payment &p : st.payments)
        money::setRow(GridPagamentos, row++,
                      {QString::number(p.codigo), money::momentShown(p.momento), p.forma,
                       formatCurrency(p.valor), paymentNote(p)},
                      {0, 3});

    LabelTotal->setText(QStringLiteral("Total: %1").arg(formatCurrency(b.charge + b.fine)));
    LabelPago->setText(QStringLiteral("Pago: %1").arg(formatCurrency(b.paid)));
    // A balance below zero is shown as nothing owed: -500 cents gives 0.
    LabelDevido->setText(
        QStringLiteral("Devido: %1").arg(formatCurrency(std::max<Cents>(0, b.owed))));
    // A change notice passes keepTyped, so an amount being typed survives it, while the labels and
    // grids still follow the new state.
    if (!keepTyped)
        EdtValor->setText(formatAmount(std::max<Cents>(0, b.owed)));
    // Paying needs an open debt, and a receipt needs at least one entry in the payments list.
    BtnConfirmar->setEnabled(b.owed > 0);
    BtnRecibo->setEnabled(!st.payments.empty());
    // Called outright because textChanged stays silent when the amount is kept or set to the same
    // text, and the Pix panel must still follow m_controle.
    showChange();
}

// The change shows as soon as the amount handed over is typed.
void TFrmReceber::showChange()
{
    const bool inCash = CboForma->currentText() == QLatin1String(cash);
    EdtRecebido->setEnabled(inCash);
    // Text that cannot be read gives no amount. That is normal halfway through typing, so no
    // message is shown here; BtnConfirmarClick gives it.
    const auto valor = parseAmount(EdtValor->text()).amount;
    const auto recebido = parseAmount(EdtRecebido->text()).amount;
    const bool byPix = CboForma->currentText() == QLatin1String("Pix");
    // An unreadable amount is passed as 0. The panel is filled before it is made visible.
    if (byPix)
        PainelPix->showCharge(valor.value_or(0), m_controle);
    PainelPix->setVisible(byPix);
    // Both amounts are tested before they are used. For 1200 cents to pay, 1000 handed over shows
    // 200 missing, 2000 shows 800 change, and 1200 shows a change of 0.
    if (!inCash || !valor || !recebido)
        LabelTroco->clear();
    else if (*recebido < *valor)
        LabelTroco->setText(QStringLiteral("faltam %1").arg(formatCurrency(*valor - *recebido)));
    else
        LabelTroco->setText(formatCurrency(*recebido - *valor));
}

void TFrmReceber::BtnConfirmarClick()
{
    const Parsed valor = parseAmount(EdtValor->text());
    if (!valor.amount) {
        // The focus moves before the box opens, so the cursor is in the right field once it is
        // closed.
        EdtValor->setFocus();
        ui::warningBox(valor.error + QLatin1Char('.'), caption);
        return;
    }
    // The amount handed over stays empty unless the method is cash, so text left in a disabled
    // EdtRecebido is not sent along.
    NewPayment payment{m_controle, *valor.amount, CboForma->currentText(), std::nullopt};
    if (payment.forma == QLatin1String(cash)) {
        const Parsed recebido = parseAmount(EdtRecebido->text());
        if (!recebido.amount) {
            EdtRecebido->setFocus();
            ui::warningBox(recebido.error + QLatin1Char('.'), caption);
            return;
        }
        payment.recebido = recebido.amount;
    }
    // Declared outside the try because the message below needs the stored amount and change.
    Payment stored;
    try {
        stored = money::ledger().pay(payment);
    } catch (const Refused &e) {
        // Told, and shown as it is now: another counter may have been first.
        load();
        ui::warningBox(e.message() + QLatin1Char('.'), caption);
        // Judged by the statement just read: with nothing left to pay the window closes, otherwise
        // it stays with the present debt filled in.
        if (m_statement.balance.owed <= 0)
            close();
        return;
    }
    // Cleared before load(). With 1000 cents owed, 600 paid and 1000 handed over, the old text
    // would otherwise be set against the remaining 400 and show 600 as change.
    EdtRecebido->clear();
    load();
    // Taken from the stored payment, as the label was emptied with the field.
    const QString change =
        stored.troco ? QStringLiteral("\rTroco: %1").arg(formatCurrency(*stored.troco)) : QString();
    ui::informationBox(
        QStringLiteral("Pagamento de %1 registrado.").arg(formatCurrency(stored.valor)) + change);
    // A shop that prints receipts (its name set in [Loja]) keeps the window
    // for "Imprimir recibo"; "Depois" closes it.
    if (m_statement.balance.owed <= 0 && !money::shopSettings().name.isEmpty()) {
        BtnRecibo->setFocus();
        return;
    }
    // After a part payment neither this test nor the one above holds, and the window stays open
    // with the remainder as the next amount.
    if (m_statement.balance.owed <= 0)
        close();
}

void TFrmReceber::BtnReciboClick()
{
    money::previewReceipt(m_controle);
}

void TFrmReceber::BtnDepoisClick()
{
    close();
}

void TFrmReceber::BtnEstornarClick()
{
    const int row = GridPagamentos->currentRow();
    // currentRow is -1 when no row is current. The upper bound keeps the index within the payments
    // last read.
    if (row < 0 || row >= int(m_statement.payments.size())) {
        ui::warningBox(QStringLiteral("Escolha na lista o pagamento a estornar."), caption);
        return;
    }
    const Payment &p = m_statement.payments[std::size_t(row)];
    // The code comes before the reason; giving up at either leaves the payment untouched.
    if (!ManagerCodeDialog::confirm(this, QStringLiteral("Estorno")))
        return;
    bool ok = false;
    const QString motivo =
        QInputDialog::getText(this, QStringLiteral("Zendra II - Estorno"),
                              QStringLiteral("Motivo do estorno do pagamento %1 (%2):")
                                  .arg(p.codigo)
                                  .arg(formatCurrency(p.valor)),
                              QLineEdit::Normal, QString(), &ok);
    // Only Cancel stops here. An empty reason confirmed with OK goes on to the ledger, whose
    // refusal is shown below.
    if (!ok)
        return;
    try {
        money::ledger().reverse(p.codigo, motivo);
    } catch (const Refused &e) {
        // Read before the message, so the window behind it already shows the present state.
        load();
        ui::warningBox(e.message() + QLatin1Char('.'), caption);
        return;
    }
    // The amount to pay is set again too, to what is owed after the reversal.
    load();
}
