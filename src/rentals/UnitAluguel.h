#pragma once

#include "ui/Form.h"

class QGroupBox;
class QLabel;
class QPushButton;
namespace ui {
class DBEdit;
class DBGrid;
class DBLookupComboBox;
class DBText;
} // namespace ui

// The rental editor: member, films, rental date and due date of the rental
// current in TblAlug1.
class TFrmAluguel : public ui::Form
{
    Q_OBJECT
public:
    explicit TFrmAluguel(QWidget *parent = nullptr);

    QLabel *Label1;
    ui::DBText *DBText1;
    QLabel *Label2;
    ui::DBLookupComboBox *DBLookupComboBox1;
    QGroupBox *GroupBox1;
    QPushButton *BitBtn1;
    QPushButton *BitBtn2;
    ui::DBGrid *DBGrid1;
    QLabel *Label3;
    ui::DBEdit *DBEdit1;
    QLabel *Label4;
    ui::DBEdit *DBEdit2;
    QPushButton *BitBtn4;
    QPushButton *BitBtn3;

    void BitBtn1Click();
    void BitBtn2Click();
    void BitBtn3Click();
    void BitBtn4Click();

signals:
    // "&Confirmar" posted the rental and closed the window: the steps that
    // follow the rental (receiving its payment) start here.
    void confirmed(qint64 controle);

protected:
    void keyPressEvent(QKeyEvent *event) override;
};

extern TFrmAluguel *FrmAluguel;
