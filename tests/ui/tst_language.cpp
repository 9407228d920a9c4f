// The program speaks Brazilian Portuguese on a system that does not: Qt's
// own texts come in pt_BR, while the texts the program gives in English
// stay as they are.
#include "ui/Language.h"
#include "ui/MessageBoxes.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>

class TestLanguage : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void messageBoxes_data();
    void messageBoxes();
    void editBoxContextMenu();
};

void TestLanguage::initTestCase()
{
    QVERIFY(QLocale::system().name() != QStringLiteral("pt_BR")); // run with LANG=C.UTF-8
    QVERIFY(ui::installPortuguese());
    QCOMPARE(QLocale().name(), QStringLiteral("pt_BR"));
}

using ShowBox = std::function<void()>;
Q_DECLARE_METATYPE(ShowBox)

void TestLanguage::messageBoxes_data()
{
    QTest::addColumn<ShowBox>("show");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("buttons");
    QTest::newRow("confirmation: the system's Yes and No")
        << ShowBox([] { ui::confirmationBox(QStringLiteral("Excluir?"), QStringLiteral("T")); })
        << "T"
        << "Excluir?" << QStringList{"Sim", "Não"};
    QTest::newRow("grid's delete question keeps OK and Cancel")
        << ShowBox([] { ui::deleteRecordBox(); }) << "Confirm"
        << "Delete record?" << QStringList{"OK", "Cancel"};
    QTest::newRow("information") << ShowBox([] { ui::informationBox(QStringLiteral("Feito")); })
                                 << "Information"
                                 << "Feito" << QStringList{"OK"};
    QTest::newRow("standard error")
        << ShowBox([] { ui::standardErrorBox(QStringLiteral("TblAlug1: Falhou")); }) << "Zendra II"
        << "TblAlug1: Falhou." << QStringList{"OK"};
}

// The real dialogs, read while they are up and answered by their last button.
void TestLanguage::messageBoxes()
{
    QFETCH(ShowBox, show);
    ui::setBoxHandler({});
    QString shownTitle;
    QString shownText;
    QStringList shownButtons;
    QTimer::singleShot(0, this, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        QVERIFY(box);
        shownTitle = box->windowTitle();
        shownText = box->text();
        // In the order they are laid out, mnemonics aside.
        QList<QAbstractButton *> buttons = box->buttons();
        std::sort(buttons.begin(), buttons.end(),
                  [](QAbstractButton *a, QAbstractButton *b) { return a->x() < b->x(); });
        for (QAbstractButton *b : buttons)
            shownButtons << b->text().remove(QLatin1Char('&'));
        QTest::mouseClick(buttons.last(), Qt::LeftButton);
    });
    show();
    QTEST(shownTitle, "title");
    QTEST(shownText, "text");
    QTEST(shownButtons, "buttons");
}

void TestLanguage::editBoxContextMenu()
{
    // Every edit box of the program is a QLineEdit underneath.
    QLineEdit edit(QStringLiteral("abc"));
    std::unique_ptr<QMenu> menu(edit.createStandardContextMenu());
    QStringList texts;
    for (QAction *a : menu->actions())
        if (!a->isSeparator())
            texts << a->text().section(QLatin1Char('\t'), 0, 0);
    QCOMPARE(texts, (QStringList{"&Desfazer", "&Refazer", "Recor&tar", "&Copiar", "C&olar",
                                 "Excluir", "Selecionar tudo"}));
}

QTEST_MAIN(TestLanguage)
#include "tst_language.moc"
