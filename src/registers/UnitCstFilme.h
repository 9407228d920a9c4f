#pragma once

#include "ui/Form.h"

class QLabel;
class QLineEdit;
class QPushButton;
namespace ui {
class DBGrid;
}

// The film picker's answer to whoever opened it: the caller sets it to -1,
// "Confirmar" sets the code of the film current in TblFilme1 (0 when none).
extern int PickedFilmCode;

// The film picker: one film chosen from the film table.
class TFrmCstFilme : public ui::Form
{
    Q_OBJECT
public:
    explicit TFrmCstFilme(QWidget *parent = nullptr);

    QLabel *Label1;
    QLineEdit *Edit1;
    ui::DBGrid *DBGrid1;
    QPushButton *BitBtn2;
    QPushButton *BitBtn3;

    void BitBtn2Click();
    void BitBtn3Click();
    void Edit1Change();
};

extern TFrmCstFilme *FrmCstFilme;
