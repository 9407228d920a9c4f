#pragma once

#include "ui/Form.h"

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
namespace ui {
class DBGrid;
class DBText;
} // namespace ui

// The return window: the current rental's member and films, the days since
// it was made, and the return stored as today.
class TFrmDevoluc : public ui::Form
{
    Q_OBJECT
public:
    explicit TFrmDevoluc(QWidget *parent = nullptr);

    QLabel *Label1;
    ui::DBText *DBText2;
    QLabel *Label2;
    ui::DBText *DBText1;
    QGroupBox *GroupBox1;
    ui::DBGrid *DBGrid1;
    QLabel *Label3;
    QLineEdit *Edit2;
    QLabel *Label4;
    QLineEdit *Edit1;
    QPushButton *BitBtn1;
    QPushButton *BitBtn2;

    void FormShow();
    void BitBtn1Click();
    void BitBtn2Click();

signals:
    // "Confirmar" stored the return and its message was dismissed.
    void returned(qint64 controle);

protected:
    void showEvent(QShowEvent *event) override;
};

extern TFrmDevoluc *FrmDevoluc;

// Whole days from the rental date to today; a blank date counts from 30/12/1899.
qint64 rentalDays(const QDate &rentalDate, const QDate &today);
