#pragma once

#include <QDialog>

class QLineEdit;
class QPushButton;

// Asks the manager's code before a price changes or a payment is reversed.
class ManagerCodeDialog : public QDialog
{
    Q_OBJECT
public:
    explicit ManagerCodeDialog(QWidget *parent = nullptr);

    QLineEdit *EdtCodigo;
    QPushButton *BtnOk;
    QPushButton *BtnCancelar;

    // True only when the right code was typed. Without a code set, says how
    // to set one and returns false; a wrong code is told and refused.
    static bool confirm(QWidget *parent, const QString &action);
};
