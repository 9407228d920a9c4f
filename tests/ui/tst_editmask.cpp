// Edit masks on their own: their parts, where typing starts, and how a value
// and the text in the box turn into each other.

#include "ui/EditMask.h"
#include "ui/FieldLink.h"

#include <QTest>

using ui::EditMask;

// Each check builds its EditMask from a mask string or calls a plain function, so no window, table
// or message is involved. The rows come from the _data slot of the same name.
class TestEditMask : public QObject
{
    Q_OBJECT
private slots:
    void parts_data();
    void parts();
    void firstOpenPosition_data();
    void firstOpenPosition();
    void valueOf_data();
    void valueOf();
    void editTextOf_data();
    void editTextOf();
    void fitTypedText_data();
    void fitTypedText();
};

// A mask has three parts split by semicolons: the pattern, 1 or 0 for keeping the literals in the
// value, and the character shown in open places. The last column is the same mask for QLineEdit,
// where each 0 becomes 9 and the blank follows the semicolon: "00:00;1;_" gives "99:99;_".
void TestEditMask::parts_data()
{
    QTest::addColumn<QString>("mask");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<bool>("save");
    QTest::addColumn<QString>("blankText");
    QTest::addColumn<QString>("inputMask");
    QTest::newRow("date") << "00/00/0000;1;_"
                          << "00/00/0000" << true << "__/__/____"
                          << "99/99/9999;_";
    QTest::newRow("cpf") << "000.000.000-00;1;_"
                         << "000.000.000-00" << true << "___.___.___-__"
                         << "999.999.999-99;_";
    QTest::newRow("cep") << "00000-000;1;_"
                         << "00000-000" << true << "_____-___"
                         << "99999-999;_";
    QTest::newRow("time") << "00:00;1;_"
                          << "00:00" << true << "__:__"
                          << "99:99;_";
    QTest::newRow("literals not saved, other blank") << "00-00;0;*"
                                                     << "00-00" << false << "**-**"
                                                     << "99-99;*";
    // A literal that QLineEdit would read as a command must stay a literal.
    QTest::newRow("escaped literal") << "A0;1;_"
                                     << "A0" << true << "A_"
                                     << "\\A9;_";
}

void TestEditMask::parts()
{
    QFETCH(QString, mask);
    const EditMask m(mask);
    QTEST(m.pattern(), "pattern");
    QTEST(m.saveLiterals(), "save");
    QTEST(m.blankText(), "blankText");
    QTEST(m.inputMask(), "inputMask");
}

// Positions count from 0 and include the literals, since they are used as cursor positions in the
// box; -1 means that no place is open.
void TestEditMask::firstOpenPosition_data()
{
    QTest::addColumn<QString>("mask");
    QTest::addColumn<QString>("editText");
    QTest::addColumn<int>("position");
    QTest::newRow("complete date") << "00/00/0000;1;_"
                                   << "31/12/1999" << -1;
    QTest::newRow("cleared date") << "00/00/0000;1;_"
                                  << "__/__/____" << 0;
    QTest::newRow("year short") << "00/00/0000;1;_"
                                << "01/02/20__" << 8;
    // The first gap counts even if later places are filled: in 01/_2/2000 it is position 3.
    QTest::newRow("gap in month") << "00/00/0000;1;_"
                                  << "01/_2/2000" << 3;
    // A space in a digit's place is as open as the mask's own blank character.
    QTest::newRow("blank as space") << "00/00/0000;1;_"
                                    << "01/02/ 000" << 6;
    // A text that ends early is open from its end on: "01:" has three characters, so the answer is
    // 3.
    QTest::newRow("text too short") << "00:00;1;_"
                                    << "01:" << 3;
    QTest::newRow("complete cpf") << "000.000.000-00;1;_"
                                  << "123.456.789-01" << -1;
    QTest::newRow("cpf last digit") << "000.000.000-00;1;_"
                                    << "123.456.789-0_" << 13;
    QTest::newRow("cep") << "00000-000;1;_"
                         << "12345-67_" << 8;
}

void TestEditMask::firstOpenPosition()
{
    QFETCH(QString, mask);
    QFETCH(QString, editText);
    QFETCH(int, position);
    const EditMask m(mask);
    QCOMPARE(m.firstOpenPosition(editText), position);
    // Complete must mean exactly that no place is open, so both answers are checked on the same
    // text.
    QCOMPARE(m.isComplete(editText), position < 0);
}

// The second part of the mask decides: with 1 the separators are part of the value, with 0 only
// what was typed is left.
void TestEditMask::valueOf_data()
{
    QTest::addColumn<QString>("mask");
    QTest::addColumn<QString>("editText");
    QTest::addColumn<QString>("value");
    QTest::newRow("cpf keeps literals") << "000.000.000-00;1;_"
                                        << "123.456.789-01"
                                        << "123.456.789-01";
    QTest::newRow("time keeps colon") << "00:00;1;_"
                                      << "01:45"
                                      << "01:45";
    QTest::newRow("literals dropped") << "00000-000;0;_"
                                      << "12345-678"
                                      << "12345678";
}

void TestEditMask::valueOf()
{
    QFETCH(QString, mask);
    QFETCH(QString, editText);
    QTEST(EditMask(mask).valueOf(editText), "value");
}

// The way back from a stored value to the text in the box, which also has to cope with values that
// were not stored in the shape of the mask.
void TestEditMask::editTextOf_data()
{
    QTest::addColumn<QString>("mask");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("editText");
    QTest::newRow("blank") << "00/00/0000;1;_"
                           << ""
                           << "__/__/____";
    QTest::newRow("date as shown") << "00/00/0000;1;_"
                                   << "05/11/2003"
                                   << "05/11/2003";
    QTest::newRow("cep as stored") << "00000-000;1;_"
                                   << "12345-678"
                                   << "12345-678";
    // The mask keeps literals, but this value has none. Its digits are dealt out to the open
    // places and the dash is put in between.
    QTest::newRow("digits without literals") << "00000-000;1;_"
                                             << "12345678"
                                             << "12345-678";
    // The letter fits no digit place and is skipped, so 1, 2 and 3 fill the first group and the
    // rest stays blank.
    QTest::newRow("short odd value") << "000.000.000-00;1;_"
                                     << "12a3"
                                     << "123.___.___-__";
    // The mask has four places, so 5 and 6 are left out.
    QTest::newRow("too many digits") << "00:00;1;_"
                                     << "123456"
                                     << "12:34";
    QTest::newRow("not saved") << "00000-000;0;_"
                               << "12345678"
                               << "12345-678";
}

void TestEditMask::editTextOf()
{
    QFETCH(QString, mask);
    QFETCH(QString, stored);
    QTEST(EditMask(mask).editTextOf(stored), "editText");
}

// The columns are the raw text, whether to turn it into capitals, the size limit, and what may
// enter the box. The limit counts QString places, not visible characters.
void TestEditMask::fitTypedText_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<bool>("upper");
    QTest::addColumn<int>("maxLength");
    QTest::addColumn<QString>("fitted");
    QTest::newRow("accented upper") << QString::fromUtf8("joão da conceição") << true << 40
                                    << QString::fromUtf8("JOÃO DA CONCEIÇÃO");
    QTest::newRow("normal case kept") << "Rua a" << false << 40 << "Rua a";
    // Each break becomes one blank, the pair \r\n included, and a tab is treated in the same way.
    QTest::newRow("line breaks become blanks")
        << "RUA A\r\nCASA 2\nFUNDOS\tB" << false << 40 << "RUA A CASA 2 FUNDOS B";
    // The literal is split so that each \x escape ends where it should; in one piece, the B and
    // the C would be read as further hex digits.
    QTest::newRow("control characters dropped") << QString("A\x01"
                                                           "B\x7f"
                                                           "C")
                                                << false << 40 << "ABC";
    QTest::newRow("cut to size") << QString(500, QLatin1Char('x')) << false << 40
                                 << QString(40, QLatin1Char('x'));
    const QString smile = QString::fromUtf8("\xF0\x9F\x98\x80");
    // Three letters and the two places of the emoji come to exactly 5, so it still fits. With four
    // letters, in the next row, it would need 6 and is dropped whole.
    QTest::newRow("emoji kept whole") << "abc" + smile << false << 5 << "abc" + smile;
    QTest::newRow("emoji never split") << "abcd" + smile << false << 5 << "abcd";
    // Half of such a pair is no character by itself and is removed even though there is room for
    // it.
    QTest::newRow("lone half dropped") << "ab" + smile.left(1) << false << 40 << "ab";
    // A limit of 0 stands for no limit, not for an empty text.
    QTest::newRow("no limit") << QString(100, QLatin1Char('y')) << false << 0
                              << QString(100, QLatin1Char('y'));
}

void TestEditMask::fitTypedText()
{
    QFETCH(QString, input);
    QFETCH(bool, upper);
    QFETCH(int, maxLength);
    QTEST(ui::fitTypedText(input, upper, maxLength), "fitted");
}

// Masks are plain text work, so this runs without a GUI application, unlike a test that shows
// widgets.
QTEST_GUILESS_MAIN(TestEditMask)
#include "tst_editmask.moc"
