/*
 * Shows a Pix charge as a QR code and as text to copy, or the reason there is none. Each call of
 * showCharge reads the shop's settings, builds one payload and hands it to the code, the text
 * field and the copy button, so the three agree. An empty payload stands for "no code" throughout.
 */
#include "PixPanel.h"

#include "MoneyParts.h"
#include "ReceiptActions.h"
#include "core/BrCode.h"
#include "ui/QrCodeView.h"

#include <QClipboard>
#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

PixPanel::PixPanel(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("PainelPix"));
    auto *layout = new QGridLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    CodigoQR = new ui::QrCodeView(this);
    CodigoQR->setObjectName(QStringLiteral("CodigoQR"));
    CodigoQR->setFixedSize(180, 180); // three pixels a module: a phone reads it off the screen
    LabelPix = new QLabel(this);
    LabelPix->setObjectName(QStringLiteral("LabelPix"));
    LabelPix->setWordWrap(true);
    auto *copyLabel = new QLabel(QStringLiteral("Pix Copia e Cola"), this);
    EdtCopiaCola = new QLineEdit(this);
    EdtCopiaCola->setObjectName(QStringLiteral("EdtCopiaCola"));
    EdtCopiaCola->setReadOnly(true);
    copyLabel->setBuddy(EdtCopiaCola);
    BtnCopiar = money::makeButton(this, "BtnCopiar", QStringLiteral("C&opiar"));
    // The code spans four rows; the stretch on the empty fourth keeps the texts together at the
    // top.
    layout->addWidget(CodigoQR, 0, 0, 4, 1);
    layout->addWidget(LabelPix, 0, 1, 1, 2);
    layout->addWidget(copyLabel, 1, 1, 1, 2);
    layout->addWidget(EdtCopiaCola, 2, 1);
    layout->addWidget(BtnCopiar, 2, 2);
    layout->setRowStretch(3, 1);
    connect(BtnCopiar, &QPushButton::clicked, this,
            [this] { QGuiApplication::clipboard()->setText(EdtCopiaCola->text()); });
}

void PixPanel::showCharge(qint64 centavos, qint64 controle)
{
    const core::ShopSettings shop = money::shopSettings();
    QString payload;
    if (!shop.pixKey) {
        // Why there is no code: no key, or the key refused (its own message).
        QString why = QStringLiteral("Sem chave Pix: defina ChavePix= em [Loja] no ZendraII.ini.");
        // The refusal is found by the words "chave Pix" in the settings' problems, so the message
        // must keep them. If several match, the last is shown.
        for (const QString &problem : shop.problems)
            if (problem.contains(QLatin1String("chave Pix")))
                why = problem;
        LabelPix->setText(why);
    } else if (centavos > 0) {
        core::PixCharge charge;
        charge.key = *shop.pixKey;
        // Whole centavos: 1250 is R$ 12,50.
        charge.centavos = centavos;
        charge.merchantName = shop.name;
        charge.merchantCity = shop.city;
        charge.transactionId = core::rentalTransactionId(controle);
        payload = core::brCodePayload(charge);
        LabelPix->setText(QStringLiteral("Leia o código com o aplicativo do banco."));
    } else {
        LabelPix->clear();
    }
    // Reached in all three cases, so an empty payload also wipes the code of the rental shown
    // before and disables copying.
    CodigoQR->setText(payload);
    EdtCopiaCola->setText(payload);
    BtnCopiar->setEnabled(!payload.isEmpty());
}
