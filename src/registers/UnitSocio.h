/*
 * Declares the member register, which adds only its captions and field boxes to RegisterForm; the
 * buttons, keys and binding are inherited.
 */
#pragma once

#include "RegisterForm.h"

// The member register.
class TFrmSocio : public RegisterForm
{
    Q_OBJECT
public:
    explicit TFrmSocio(QWidget *parent = nullptr);

    QLabel *Label2;
    QLabel *Label3;
    QLabel *Label4;
    QLabel *Label5;
    QLabel *Label6;
    QLabel *Label7;
    QLabel *Label8;
    ui::DBEdit *DBEdit1; // Nome
    ui::DBEdit *DBEdit2; // Data
    ui::DBEdit *DBEdit3; // CPF
    ui::DBEdit *DBEdit4; // Endereco
    ui::DBEdit *DBEdit5; // Cidade
    ui::DBEdit *DBEdit6; // Estado
    ui::DBEdit *DBEdit7; // Cep
};

// Starts as null, so it is usable only once a window has been assigned.
extern TFrmSocio *FrmSocio;
