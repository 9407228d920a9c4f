#pragma once

#include <QString>

namespace ui {

// An edit mask of the form "pattern;save;blank", e.g. "00/00/0000;1;_".
// In the pattern "0" is a required digit and every other character a literal
// standing in place. With save "1" the literals are stored with the value;
// blank is the character shown in positions not yet typed.
class EditMask
{
public:
    EditMask() = default;
    explicit EditMask(const QString &mask);

    bool isEmpty() const { return m_pattern.isEmpty(); }
    const QString &pattern() const { return m_pattern; }
    bool saveLiterals() const { return m_saveLiterals; }
    QChar blank() const { return m_blank; }
    int length() const { return int(m_pattern.size()); }
    bool isOpenPosition(int position) const;

    // The same mask in QLineEdit::setInputMask() notation ("99/99/9999;_").
    QString inputMask() const;
    // The edit text with nothing typed: literals and blanks ("__/__/____").
    QString blankText() const;

    // First required position of editText that holds no digit, or -1 when
    // the text fills the mask.
    int firstOpenPosition(const QString &editText) const;
    bool isComplete(const QString &editText) const { return firstOpenPosition(editText) < 0; }
    // True when no open position holds anything typed.
    bool isBlank(const QString &editText) const;

    // The text to store for a complete edit text.
    QString valueOf(const QString &editText) const;
    // The edit text showing a stored value; a value that does not fit keeps
    // its digits in order and leaves the rest blank.
    QString editTextOf(const QString &stored) const;

    static constexpr QChar openChar = QLatin1Char('0');

private:
    QString m_pattern;
    bool m_saveLiterals = true;
    QChar m_blank = QLatin1Char('_');
};

} // namespace ui
