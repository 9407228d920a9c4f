// The label and card windows driven as an operator would: what is printed
// (current record, codes typed, every record), from which label, into the
// preview; a bad list of codes answered with a message and no preview.

#include "ProgramDir.h"
#include "labels/LabelWindow.h"
#include "preview/PreviewWindow.h"
#include "ui/MessageBoxes.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>

using labels::LabelKind;
using labels::LabelWindow;
using printing::ItemKind;
using printing::PreparedPages;

namespace {

// The bar codes of each page, in the order drawn.
QList<QStringList> barCodes(const PreparedPages &doc)
{
    // A page without bar codes still adds its empty list, so the result has as many entries as the
    // document has pages and a blank sheet shows up in a comparison.
    QList<QStringList> pages;
    for (const auto &page : doc.pages) {
        QStringList codes;
        for (const auto &item : page.items)
            if (item.kind == ItemKind::BarCode)
                codes << item.text;
        pages << codes;
    }
    return pages;
}

} // namespace

// Qt Test runs init() before and cleanup() after each data row, so a row gets its own program
// folder, films and members and an empty list of messages. Message boxes are answered by a handler
// that keeps their text in m_boxes, which lets the tests go on without a person at the screen.
class TestLabelWindow : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void filmLabelsOfChoice_data();
    void filmLabelsOfChoice();
    void memberCardOfCurrent();
    void badCodesSayWhy_data();
    void badCodesSayWhy();

private:
    std::unique_ptr<ProgramDir> m_dir;
    QStringList m_boxes;
};

void TestLabelWindow::init()
{
    m_dir = std::make_unique<ProgramDir>();
    QVERIFY(m_dir->ok());
    // No codes are given here; the tests count on the records being numbered 1, 2, 3 in this
    // order, so that DOIS is F2 and, below, BETO is S2.
    m_dir->exec(QStringLiteral("TblFilme"),
                QStringLiteral("INSERT INTO TblFilme (Titulo) VALUES ('UM'), ('DOIS'), ('TRÊS')"));
    m_dir->exec(QStringLiteral("TblSocio"),
                QStringLiteral("INSERT INTO TblSocio (Nome) VALUES ('ANA'), ('BETO')"));
    m_dir->openModule();
    m_boxes.clear();
    // Returning true answers the box at once. The handler writes to this object, so cleanup() has
    // to take it out again.
    ui::setBoxHandler([this](const ui::BoxRequest &r) {
        m_boxes << r.text;
        return true;
    });
}

void TestLabelWindow::cleanup()
{
    ui::setBoxHandler({});
    m_dir.reset();
}

void TestLabelWindow::filmLabelsOfChoice_data()
{
    QTest::addColumn<QString>("choice");
    QTest::addColumn<QString>("codes");
    QTest::addColumn<int>("first");
    QTest::addColumn<QList<QStringList>>("pages");

    QTest::newRow("current") << "RadioAtual" << "" << 1
                             << QList<QStringList>{{QStringLiteral("F2")}};
    // Comma and space both separate codes, 1-2 opens into 1 and 2, and the 3 typed twice is
    // printed twice: neither sorted nor made unique.
    QTest::newRow("codes typed, in their order")
        << "RadioCodigos" << "3, 1-2 3" << 1
        << QList<QStringList>{{QStringLiteral("F3"), QStringLiteral("F1"), QStringLiteral("F2"),
                               QStringLiteral("F3")}};
    // A sheet holds 30 labels, so starting at 30 leaves room for F1 alone and the other two go to
    // a second page.
    QTest::newRow("all, from the last label of a sheet")
        << "RadioTodos" << "" << 30
        << QList<QStringList>{{QStringLiteral("F1")}, {QStringLiteral("F2"), QStringLiteral("F3")}};
}

void TestLabelWindow::filmLabelsOfChoice()
{
    QFETCH(QString, choice);
    QFETCH(QString, codes);
    QFETCH(int, first);
    QFETCH(QList<QStringList>, pages);
    // moveTo() counts from 0: position 1 is the second film, code 2, which the radio button's
    // caption must name.
    DTModulo->TblFilme1.moveTo(1);
    LabelWindow window(LabelKind::Films);
    window.show();
    QVERIFY(window.RadioAtual->text().contains(QStringLiteral("(F2 - DOIS)")));
    QCOMPARE(window.ComboFolha->currentText(), QStringLiteral("6180"));
    QCOMPARE(window.SpinInicio->maximum(), 30);
    // The data row gives the button's object name. A name that matches no child yields a null
    // pointer here and the test crashes.
    window.findChild<QRadioButton *>(choice)->setChecked(true);
    if (!codes.isEmpty())
        QTest::keyClicks(window.EditCodigos, codes);
    window.SpinInicio->setValue(first);
    QTest::mouseClick(window.BtnVisualizar, Qt::LeftButton);
    // Looked at before the preview, so that a refusal shows up with its message text and not just
    // as a missing window.
    QCOMPARE(m_boxes, QStringList());
    QVERIFY(window.preview());
    QVERIFY(window.preview()->isComplete());
    const PreparedPages doc = window.preview()->document();
    QCOMPARE(doc.title, QStringLiteral("Zendra II - Etiquetas de Filmes"));
    QCOMPARE(barCodes(doc), pages);
    // The first label where it was asked for: column and row of label `first`.
    const auto &bar = *std::find_if(doc.pages[0].items.begin(), doc.pages[0].items.end(),
                                    [](const auto &i) { return i.kind == ItemKind::BarCode; });
    // Labels run across three columns, then down. Label 30 is slot 29: column 2, row 9, so the bar
    // must lie between 144.5 and 211.2 across and between 241.3 and 266.7 down.
    const int slot = first - 1;
    QVERIFY(bar.x > 4.8 + (slot % 3) * 69.85 && bar.x2 < 4.8 + (slot % 3) * 69.85 + 66.7);
    QVERIFY(bar.y > 12.7 + (slot / 3) * 25.4 && bar.y2 < 12.7 + (slot / 3 + 1) * 25.4);
    // The shared cursor stays on the film the operator had.
    QCOMPARE(DTModulo->TblFilme1.fieldByName(QStringLiteral("Codigo")).value().toInt(), 2);
    window.preview()->close();
}

void TestLabelWindow::memberCardOfCurrent()
{
    DTModulo->TblSocio1.last();
    LabelWindow window(LabelKind::Members);
    window.show();
    // Cards have no choice of sheet or first label; the window leaves both pointers null, so code
    // shared with film labels must test them before use.
    QVERIFY(!window.ComboFolha && !window.SpinInicio);
    QVERIFY(window.RadioAtual->text().contains(QStringLiteral("(S2 - BETO)")));
    QTest::mouseClick(window.BtnVisualizar, Qt::LeftButton);
    QCOMPARE(m_boxes, QStringList());
    QVERIFY(window.preview());
    const PreparedPages doc = window.preview()->document();
    QCOMPARE(doc.paper, QSizeF(210, 297));
    QCOMPARE(barCodes(doc), (QList<QStringList>{{QStringLiteral("S2")}}));
    QStringList texts;
    for (const auto &item : doc.pages[0].items)
        if (item.kind == ItemKind::Text)
            texts << item.text;
    QVERIFY(texts.contains(QStringLiteral("BETO")));
    window.preview()->close();
}

void TestLabelWindow::badCodesSayWhy_data()
{
    QTest::addColumn<QString>("codes");
    // The message column holds just a part of the text, as the test looks for it with contains().
    QTest::addColumn<QString>("message");
    // One good code does not save the list: 1 exists, yet nothing is printed.
    QTest::newRow("not a code") << "1, F2" << "\"F2\" não é um código nem uma faixa de códigos";
    QTest::newRow("range backwards") << "5-2" << "\"5-2\" não é um código";
    QTest::newRow("nothing typed") << "" << "Digite os códigos, como 3, 7, 12-15.";
    // Well formed, so it passes the reading of the list and fails on the lookup: the films end at
    // 3.
    QTest::newRow("a film that does not exist") << "1 8" << "Não existe filme de código 8.";
    QTest::newRow("absurd range") << "1-99999999" << "Códigos demais de uma vez";
}

void TestLabelWindow::badCodesSayWhy()
{
    QFETCH(QString, codes);
    QFETCH(QString, message);
    LabelWindow window(LabelKind::Films);
    window.show();
    window.RadioCodigos->setChecked(true);
    window.EditCodigos->setText(codes);
    QTest::mouseClick(window.BtnVisualizar, Qt::LeftButton);
    // Exactly one box: a list with a fault must not bring a second message after the first.
    QCOMPARE(m_boxes.size(), 1);
    QVERIFY2(m_boxes.first().contains(message), qPrintable(m_boxes.first()));
    QVERIFY(!window.preview());
}

QTEST_MAIN(TestLabelWindow)
#include "tst_labelwindow.moc"
