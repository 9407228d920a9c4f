#pragma once

#include "store/Ledger.h"
#include "ui/Form.h"

class PixPanel;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

// The payment window: what one rental costs, what was paid and what is
// owed; "Confirmar" stores one payment, "Depois" leaves the debt open.
class TFrmReceber : public ui::Form
{
    Q_OBJECT
public:
    explicit TFrmReceber(QWidget *parent = nullptr);

    QLabel *LabelAluguel;
    QTableWidget *GridLinhas;
    QTableWidget *GridPagamentos;
    QLabel *LabelTotal;
    QLabel *LabelPago;
    QLabel *LabelDevido;
    QComboBox *CboForma;
    QLineEdit *EdtValor;
    QLineEdit *EdtRecebido;
    QLabel *LabelTroco;
    QPushButton *BtnConfirmar;
    QPushButton *BtnDepois;
    QPushButton *BtnEstornar;
    QPushButton *BtnRecibo;
    PixPanel *PainelPix;

    // Shows the window modally on rental controle.
    void showFor(qint64 controle);
    // After the rental editor or the return window: only when prices are set
    // and the rental owes something or has a film without a price.
    void offer(qint64 controle);
    // "Receber...": asks for the rental's Controle first.
    void askAndShow();

    void BtnConfirmarClick();
    void BtnDepoisClick();
    void BtnEstornarClick();
    void BtnReciboClick();
    void showChange();

private:
    // Reads the rental afresh; the amount to pay is set again unless kept.
    void load(bool keepTyped = false);
    qint64 m_controle = 0;
    store::money::Statement m_statement;
};

extern TFrmReceber *FrmReceber;
