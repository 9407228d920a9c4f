/*
 * Declares a form whose controls are public members, so other code can reach them directly,
 * together with a global pointer to the window.
 */
#pragma once

#include "store/Ledger.h"
#include "ui/Form.h"

#include <vector>

class QDateEdit;
class QLabel;
class QPushButton;
class QTableWidget;

// "Pagamentos do dia": the day's payments and reversals, and their totals
// per method.
class TFrmPagamentosDia : public ui::Form
{
    Q_OBJECT
public:
    explicit TFrmPagamentosDia(QWidget *parent = nullptr);

    QDateEdit *EdtDia;
    QTableWidget *GridPagamentos;
    QTableWidget *GridTotais;
    QPushButton *BtnExportar;
    QPushButton *BtnRecibo;
    QPushButton *BtnFechar;

    void FormShow();
    void load();
    void BtnExportarClick();
    void BtnReciboClick();

protected:
    void showEvent(QShowEvent *event) override;

private:
    // The form owns this list, so it outlasts the ledger call that produced it.
    std::vector<store::money::Payment> m_payments;
};

extern TFrmPagamentosDia *FrmPagamentosDia;
