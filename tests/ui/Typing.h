#pragma once

#include <QTest>

// Types any text, accented letters and symbols included, one key press per
// character (QTest::keyClicks takes ASCII only).
inline void typeText(QWidget *widget, const QString &text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // A character beyond the basic plane arrives as one key with both halves.
        const QString typed =
            c.isHighSurrogate() && i + 1 < text.size() ? text.mid(i++, 2) : QString(c);
        const char latin = c.toLatin1();
        Qt::Key key = Qt::Key_unknown;
        if (latin >= '0' && latin <= '9')
            key = Qt::Key(Qt::Key_0 + (latin - '0'));
        else if (latin >= 'a' && latin <= 'z')
            key = Qt::Key(Qt::Key_A + (latin - 'a'));
        else if (latin >= 'A' && latin <= 'Z')
            key = Qt::Key(Qt::Key_A + (latin - 'A'));
        else if (latin == ' ')
            key = Qt::Key_Space;
        QTest::sendKeyEvent(QTest::Press, widget, key, typed, Qt::NoModifier);
        QTest::sendKeyEvent(QTest::Release, widget, key, typed, Qt::NoModifier);
    }
}
