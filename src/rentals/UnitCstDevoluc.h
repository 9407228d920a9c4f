/*
 * Declares the window that lists rentals and opens the return window from a button or a double
 * click, with the global pointer that gives access to it.
 */
#pragma once

#include "ui/Form.h"

class QLabel;
class QPushButton;
namespace ui {
class DBGrid;
}

// The return list: every rental with its return date.
class TFrmCstDevoluc : public ui::Form
{
    Q_OBJECT
public:
    explicit TFrmCstDevoluc(QWidget *parent = nullptr);

    QLabel *Panel1;
    ui::DBGrid *DBGrid1;
    QPushButton *BitBtn1;
    QPushButton *BitBtn2;
    QLabel *Label1;

    void BitBtn1Click();
    void BitBtn2Click();
    void DBGrid1DblClick();
    void FormShow();

protected:
    void showEvent(QShowEvent *event) override;
};

extern TFrmCstDevoluc *FrmCstDevoluc;
