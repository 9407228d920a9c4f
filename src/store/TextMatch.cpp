/*
 * Builds search keys by case folding, after optional accent removal.
 */
#include "TextMatch.h"

namespace store {

QString foldForMatch(const QString &text, bool ignoreAccents)
{
    if (!ignoreAccents)
        return text.toCaseFolded();
    // Form D splits ã into a and a combining tilde, which the loop drops.
    const QString decomposed = text.normalized(QString::NormalizationForm_D);
    QString out;
    out.reserve(decomposed.size());
    for (const QChar c : decomposed)
        if (c.category() != QChar::Mark_NonSpacing)
            out.append(c);
    return out.toCaseFolded();
}

} // namespace store
