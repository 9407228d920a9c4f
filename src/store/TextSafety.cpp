/*
 * Finds and replaces unsafe characters one UTF-16 unit at a time, so the length stays the same.
 */
#include "TextSafety.h"

namespace store {

bool hasUnsafeTextChars(const QString &text)
{
    for (const QChar c : text)
        if (isUnsafeTextChar(c.unicode()))
            return true;
    return false;
}

QString withUnsafeTextCharsReplaced(const QString &text, bool keepWhitespace)
{
    if (!hasUnsafeTextChars(text))
        return text;
    QString out = text;
    // With keepWhitespace, a tab stays while a 0x01 beside it becomes U+FFFD.
    for (QChar &c : out)
        if (isUnsafeTextChar(c.unicode()) &&
            !(keepWhitespace && (c == QLatin1Char('\r') || c == QLatin1Char('\n') ||
                                 c == QLatin1Char('\t'))))
            c = QChar::ReplacementCharacter;
    return out;
}

} // namespace store
