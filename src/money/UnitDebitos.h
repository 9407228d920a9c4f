#pragma once

#include "ui/Form.h"
#include "store/CounterStore.h"

#include <memory>

class DebtsModel;
class QPushButton;
class QTableView;

// "Débitos em aberto": every rental that owes, in Controle order; a double
// click or Enter opens the payment window on it.
class TFrmDebitos : public ui::Form
{
    Q_OBJECT
public:
    explicit TFrmDebitos(QWidget *parent = nullptr);

    QTableView *GridDebitos;
    QPushButton *BtnReceber;
    QPushButton *BtnExportar;
    QPushButton *BtnRecibo;
    QPushButton *BtnFechar;
    DebtsModel *model() const { return m_model; }

    void FormShow();
    void BtnReceberClick();
    void BtnExportarClick();
    void BtnReciboClick();

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    DebtsModel *m_model;
    std::unique_ptr<store::CounterStore> m_contacts; // opened when first asked
};

extern TFrmDebitos *FrmDebitos;
