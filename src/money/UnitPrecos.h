#pragma once

#include "store/Ledger.h"
#include "ui/Form.h"

#include <vector>

class QPushButton;
class QTableWidget;

// Prices per category: one rental's price, its period and the late fee per
// day. A blank price leaves the category without one.
class TFrmPrecos : public ui::Form
{
    Q_OBJECT
public:
    explicit TFrmPrecos(QWidget *parent = nullptr);

    QTableWidget *GridPrecos;
    QPushButton *BtnGravar;
    QPushButton *BtnFechar;

    void FormShow();
    void BtnGravarClick();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void load();
    std::vector<store::money::Price> m_read; // as last read, for the check against other counters
};

extern TFrmPrecos *FrmPrecos;
