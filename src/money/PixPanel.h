#pragma once

#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;

namespace ui {
class QrCodeView;
}

// The static Pix QR code of an amount to the shop's key, with its "Pix Copia
// e Cola" text and a button that copies it; or why there is none.
class PixPanel : public QWidget
{
public:
    explicit PixPanel(QWidget *parent = nullptr);

    // Shows the code for this amount and rental (nothing when not above zero).
    void showCharge(qint64 centavos, qint64 controle);

    ui::QrCodeView *CodigoQR;
    QLineEdit *EdtCopiaCola;
    QPushButton *BtnCopiar;
    QLabel *LabelPix;
};
