// The floor start-up is measured against: a Qt Widgets program that shows
// one small dialog (an edit box and two buttons, as the operator check has)
// and reports when it is on screen.

#include "LoadedLibraries.h"

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QDialog dialog;
    dialog.setFixedSize(242, 138);
    auto *edit = new QLineEdit(&dialog);
    edit->setGeometry(56, 48, 121, 21);
    edit->setEchoMode(QLineEdit::Password);
    auto *confirm = new QPushButton(QStringLiteral("&Confirmar"), &dialog);
    confirm->setGeometry(8, 104, 105, 25);
    auto *cancel = new QPushButton(QStringLiteral("&Cancelar"), &dialog);
    cancel->setGeometry(128, 104, 105, 25);
    QObject::connect(cancel, &QPushButton::clicked, &dialog, &QDialog::reject);
    // The same watch as the program's child: the first turn with the dialog shown.
    QTimer poll;
    poll.setInterval(0);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (!dialog.isVisible())
            return;
        poll.stop();
        reportShown();
        cancel->click();
    });
    poll.start();
    dialog.exec();
    return 0;
}
