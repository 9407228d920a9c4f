/*
 * Asks for the manager's code in a modal dialog and compares it with the one kept in the settings
 * file. Callers use the static confirm, which first sees that a code is set, then runs the dialog,
 * then tests the text. The dialog itself accepts whatever was typed, so running it without confirm
 * proves nothing.
 */
#include "ManagerCodeDialog.h"

#include "core/ManagerCode.h"
#include "core/OperatorCode.h"
#include "core/Settings.h"
#include "ui/MessageBoxes.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
const QString caption = QStringLiteral("Zendra II - Código do gerente");
}

ManagerCodeDialog::ManagerCodeDialog(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FrmGerente"));
    setWindowTitle(caption);
    auto *layout = new QVBoxLayout(this);
    auto *label = new QLabel(QStringLiteral("Código do &gerente:"), this);
    layout->addWidget(label);
    EdtCodigo = new QLineEdit(this);
    EdtCodigo->setObjectName(QStringLiteral("EdtCodigo"));
    EdtCodigo->setEchoMode(QLineEdit::Password);
    // The field holds no more than an operator code's maximum, so a manager's code has to fit that
    // length too.
    EdtCodigo->setMaxLength(core::operatorCode::maximumLength);
    label->setBuddy(EdtCodigo);
    layout->addWidget(EdtCodigo);
    auto *buttons = new QHBoxLayout;
    BtnOk = new QPushButton(QStringLiteral("OK"), this);
    BtnOk->setObjectName(QStringLiteral("BtnOk"));
    BtnOk->setDefault(true);
    BtnCancelar = new QPushButton(QStringLiteral("&Cancelar"), this);
    BtnCancelar->setObjectName(QStringLiteral("BtnCancelar"));
    buttons->addStretch();
    buttons->addWidget(BtnOk);
    buttons->addWidget(BtnCancelar);
    layout->addLayout(buttons);
    connect(BtnOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(BtnCancelar, &QPushButton::clicked, this, &QDialog::reject);
}

bool ManagerCodeDialog::confirm(QWidget *parent, const QString &action)
{
    const QString ini = core::settings().path;
    // Tested before the dialog opens, so that nobody is asked for a code that was never set.
    if (!core::managerCode::isSet(ini)) {
        ui::warningBox(core::managerCode::howToSet(), caption);
        return false;
    }
    ManagerCodeDialog dialog(parent);
    dialog.setWindowTitle(caption + QStringLiteral(" - ") + action);
    // Cancelling returns false without a message, unlike a wrong code.
    if (dialog.exec() != QDialog::Accepted)
        return false;
    // There is one try per call: after a wrong code the caller has to start the action again.
    if (!core::managerCode::matches(dialog.EdtCodigo->text(), ini)) {
        ui::warningBox(QStringLiteral("Código do gerente incorreto. Nada foi alterado."), caption);
        return false;
    }
    return true;
}
