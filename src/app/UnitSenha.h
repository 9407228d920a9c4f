#pragma once

#include "ui/Form.h"

class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;

// The operator check shown once at start-up: only the right code leads on to
// the main window; every other way out ends the program.
class TFrmSenha : public ui::Form
{
    Q_OBJECT
public:
    explicit TFrmSenha(QWidget *parent = nullptr);

    QLabel *Image1 = nullptr;
    QLabel *Label1 = nullptr;
    QLabel *Label2 = nullptr;
    QLabel *Label3 = nullptr;
    QLineEdit *Edit1 = nullptr;
    QLabel *Label4 = nullptr;
    QLabel *Label5 = nullptr;
    QPushButton *BitBtn1 = nullptr;
    QPushButton *BitBtn2 = nullptr;

    void FormCreate();
    void BitBtn1Click();
    void BitBtn2Click();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void upgradeStoredHash(const QString &code);

    QFrame *m_bevel = nullptr;
};

extern TFrmSenha *FrmSenha;
