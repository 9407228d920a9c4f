/*
 * Declares the film register, which adds only its captions and field boxes to RegisterForm; the
 * buttons, keys and binding are inherited.
 */
#pragma once

#include "RegisterForm.h"

// The film register.
class TFrmFilme : public RegisterForm
{
    Q_OBJECT
public:
    explicit TFrmFilme(QWidget *parent = nullptr);

    QLabel *Label2;
    QLabel *Label3;
    QLabel *Label4;
    QLabel *Label5;
    QLabel *Label6;
    QLabel *Label7;
    ui::DBEdit *DBEdit1;         // Titulo
    ui::DBEdit *DBEdit2;         // Data
    ui::DBEdit *DBEdit3;         // Duracao
    ui::DBEdit *DBEdit4;         // Distribuidora
    ui::DBComboBox *DBComboBox1; // Categoria
    ui::DBComboBox *DBComboBox2; // Genero
};

// Starts as null, so it is usable only once a window has been assigned.
extern TFrmFilme *FrmFilme;
