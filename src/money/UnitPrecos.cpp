/*
 * Edits the price table, one grid row per category. Showing the window fills the grid from the
 * ledger and keeps the same entries in m_read; saving compares each row with the entry at the same
 * index and hands all differing pairs to the ledger in one call. Grid and m_read must therefore
 * keep the same order and length. After a save or a refusal both are read again.
 */
#include "UnitPrecos.h"

#include "ManagerCodeDialog.h"
#include "MoneyParts.h"
#include "ui/Guarded.h"
#include "ui/MessageBoxes.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

TFrmPrecos *FrmPrecos = nullptr;

using namespace store::money;

namespace {
const QString caption = QStringLiteral("Zendra II - Preços");
// The order must match the titles given to makeTable and the cells given to setRow in load().
enum Column
{
    Categoria,
    Valor,
    Dias,
    Multa
};
} // namespace

TFrmPrecos::TFrmPrecos(QWidget *parent) : ui::Form(parent)
{
    setObjectName(QStringLiteral("FrmPrecos"));
    setWindowTitle(caption);
    setBorderIcons(BorderIcons::CloseOnly);
    setFixedSize(470, 320);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Preço de um aluguel, prazo em dias e multa por "
                                                "dia de atraso, por categoria. Valor em branco: "
                                                "categoria sem preço."),
                                 this));
    // Item 0 is the label just added. The layout returns it as a plain QWidget, so the wrapping is
    // set by property name.
    layout->itemAt(0)->widget()->setProperty("wordWrap", true);
    GridPrecos = money::makeTable(this, "GridPrecos",
                                  {QStringLiteral("Categoria"), QStringLiteral("Valor"),
                                   QStringLiteral("Dias"), QStringLiteral("Multa por dia")},
                                  {170, 90, 50, 90});
    // AllEditTriggers includes a change of the current cell, so the setCurrentCell call for a
    // refused value also opens that cell for editing.
    GridPrecos->setEditTriggers(QAbstractItemView::AllEditTriggers);
    GridPrecos->setSelectionBehavior(QAbstractItemView::SelectItems);
    layout->addWidget(GridPrecos);
    auto *buttons = new QHBoxLayout;
    BtnGravar = money::makeButton(this, "BtnGravar", QStringLiteral("&Gravar"));
    BtnFechar = money::makeButton(this, "BtnFechar", QStringLiteral("&Fechar"));
    buttons->addStretch();
    buttons->addWidget(BtnGravar);
    buttons->addWidget(BtnFechar);
    layout->addLayout(buttons);
    connect(BtnGravar, &QPushButton::clicked, this, ui::guard(this, &TFrmPrecos::BtnGravarClick));
    connect(BtnFechar, &QPushButton::clicked, this, &QWidget::close);
}

void TFrmPrecos::showEvent(QShowEvent *event)
{
    ui::Form::showEvent(event);
    // Each show event reads the prices again, so a reopened window starts without edits left
    // unsaved earlier.
    ui::guarded([this] { FormShow(); });
}

void TFrmPrecos::FormShow()
{
    load();
}

void TFrmPrecos::load()
{
    m_read = money::ledger().prices();
    // Emptied first, so no row is left over when fewer categories come back than were shown.
    GridPrecos->setRowCount(0);
    int row = 0;
    for (const Price &p : m_read) {
        // Without a price the days and the late fee stay blank too, whatever the entry holds for
        // them.
        money::setRow(GridPrecos, row,
                      {p.categoria, p.valor ? formatAmount(*p.valor) : QString(),
                       p.valor ? QString::number(p.dias) : QString(),
                       p.valor ? formatAmount(p.multa) : QString()},
                      {Valor, Dias, Multa});
        // The category is shown but not editable: rows are matched to m_read by index, and a
        // changed name would be ignored.
        GridPrecos->item(row, Categoria)->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        ++row;
    }
}

// Every row is read and checked before anything is stored; the manager's
// code is asked once for all changes.
void TFrmPrecos::BtnGravarClick()
{
    // Each pair is the price as read, then the price as wanted.
    std::vector<std::pair<Price, Price>> changes;
    for (int row = 0; row < GridPrecos->rowCount(); ++row) {
        const Price &before = m_read.at(std::size_t(row));
        Price after;
        after.categoria = before.categoria;
        const QString valor = GridPrecos->item(row, Valor)->text().trimmed();
        // With a blank price the other two cells are not looked at, and the new entry keeps its
        // default days and fee.
        if (!valor.isEmpty()) {
            const auto refuse = [&](int column, const QString &message) {
                GridPrecos->setCurrentCell(row, column);
                ui::warningBox(QStringLiteral("%1: %2.").arg(before.categoria, message), caption);
            };
            const Parsed v = parseAmount(valor);
            if (!v.amount)
                return refuse(Valor, v.error);
            const QString multaText = GridPrecos->item(row, Multa)->text().trimmed();
            // A blank late fee means 0 and a blank period 1 day, so typing a price alone is
            // enough.
            const Parsed m = multaText.isEmpty() ? Parsed{0, QString()} : parseAmount(multaText);
            if (!m.amount)
                return refuse(Multa, m.error);
            const QString diasText = GridPrecos->item(row, Dias)->text().trimmed();
            // Blank text skips toInt and counts as valid. Otherwise toInt clears ok for text such
            // as "3x"; 0 and 366 are refused by the range, 1 and 365 pass.
            bool ok = diasText.isEmpty();
            const int dias = ok ? 1 : diasText.toInt(&ok);
            if (!ok || dias < 1 || dias > 365)
                return refuse(Dias, QStringLiteral("o prazo deve ser de 1 a 365 dias"));
            after.valor = v.amount;
            after.multa = *m.amount;
            after.dias = dias;
        }
        // Two entries without a price are no change, even when their days or fee differ.
        if (!(after == before) && (after.valor || before.valor))
            changes.emplace_back(before, after);
    }
    if (changes.empty())
        return;
    // Asked after the checks, so nobody enters a code for input that is refused or for an
    // unchanged table.
    if (!ManagerCodeDialog::confirm(this, QStringLiteral("Preços")))
        return;
    try {
        money::ledger().setPrices(changes);
    } catch (const Refused &e) {
        // Replaces the typed values and m_read with the ledger's present ones, so the next attempt
        // is compared with those.
        load();
        ui::warningBox(e.message() + QLatin1Char('.'), caption);
        return;
    }
    // Without this m_read would still hold the old prices, and a second save would send the same
    // changes again.
    load();
    ui::informationBox(QStringLiteral("Preços gravados."));
}
