#pragma once

#include "ui/Form.h"

class QLabel;
class QPushButton;
namespace ui {
class DBGrid;
}

// The rental list: where a rental is started, reopened or deleted.
class TFrmAlug : public ui::Form
{
    Q_OBJECT
public:
    explicit TFrmAlug(QWidget *parent = nullptr);

    QLabel *Panel1;
    ui::DBGrid *DBGrid1;
    QPushButton *BitBtn1;
    QPushButton *BitBtn2;
    QPushButton *BitBtn3;
    QPushButton *BitBtn4;

    void BitBtn1Click();
    void BitBtn2Click();
    void BitBtn3Click();
    void BitBtn4Click();
};

extern TFrmAlug *FrmAlug;
