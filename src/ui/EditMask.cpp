/*
 * Parses a mask once and then converts between three texts: the mask for QLineEdit, the text in
 * the editor and the stored value. Everything works by position, so an edit text is expected to
 * line up with the pattern character by character. Shorter texts are accepted, and their absent
 * positions count as not typed.
 */
#include "EditMask.h"

#include <QStringList>

namespace ui {

namespace {
// Accepts ASCII digits only, whereas QChar::isDigit() also takes those of other scripts.
bool isDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}
} // namespace

EditMask::EditMask(const QString &mask)
{
    const QStringList parts = mask.split(QLatin1Char(';'));
    m_pattern = parts.value(0);
    // Literals are saved unless the second part is exactly "0"; a missing or empty part keeps
    // them.
    if (parts.size() > 1)
        m_saveLiterals = parts[1].trimmed() != QLatin1String("0");
    if (parts.size() > 2 && !parts[2].isEmpty())
        m_blank = parts[2].at(0);
}

bool EditMask::isOpenPosition(int position) const
{
    return position >= 0 && position < length() && m_pattern.at(position) == openChar;
}

QString EditMask::inputMask() const
{
    if (isEmpty())
        return QString();
    // Characters that QLineEdit reads as mask commands must be escaped to stay literal.
    static const QString qtSpecial = QStringLiteral("AaNnXx90Dd#HhBb><!{}[]\\");
    QString result;
    for (QChar c : m_pattern) {
        if (c == openChar) {
            result += QLatin1Char('9');
            continue;
        }
        // A pattern "A-00" becomes "\A-99;_", so the A is shown and not read as a command.
        if (qtSpecial.contains(c))
            result += QLatin1Char('\\');
        result += c;
    }
    result += QLatin1Char(';');
    result += m_blank;
    return result;
}

QString EditMask::blankText() const
{
    QString result = m_pattern;
    for (int i = 0; i < length(); ++i)
        if (isOpenPosition(i))
            result[i] = m_blank;
    return result;
}

int EditMask::firstOpenPosition(const QString &editText) const
{
    for (int i = 0; i < length(); ++i)
        if (isOpenPosition(i) && (i >= editText.size() || !isDigit(editText.at(i))))
            return i;
    return -1;
}

bool EditMask::isBlank(const QString &editText) const
{
    // A space counts as untyped, whatever the blank character is.
    for (int i = 0; i < length() && i < editText.size(); ++i)
        if (isOpenPosition(i) && editText.at(i) != m_blank && editText.at(i) != QLatin1Char(' '))
            return false;
    return true;
}

QString EditMask::valueOf(const QString &editText) const
{
    // With the pattern "00/00/0000", "12/05/2024" is stored whole, or as "12052024" when literals
    // are not saved.
    if (m_saveLiterals)
        return editText.left(length());
    QString result;
    for (int i = 0; i < length() && i < editText.size(); ++i)
        if (isOpenPosition(i))
            result += editText.at(i);
    return result;
}

QString EditMask::editTextOf(const QString &stored) const
{
    QString result = blankText();
    if (stored.isEmpty())
        return result;

    // A stored value laid out as the mask lays it out keeps its places.
    bool fits = m_saveLiterals && stored.size() == length();
    for (int i = 0; fits && i < length(); ++i)
        fits = isOpenPosition(i) ? isDigit(stored.at(i)) : stored.at(i) == m_pattern.at(i);
    if (fits)
        return stored;

    // Otherwise its digits fill the open positions in order.
    int position = 0;
    // "1205" in "00/00/0000" gives "12/05/____"; digits beyond the last open position are dropped.
    for (QChar c : stored) {
        if (!isDigit(c))
            continue;
        while (position < length() && !isOpenPosition(position))
            ++position;
        if (position >= length())
            break;
        result[position++] = c;
    }
    return result;
}

} // namespace ui
