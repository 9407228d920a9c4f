/*
 * Sorts one trimmed input into a kind with its number or text; the first test that matches
 * decides.
 */
#include "Scan.h"

#include "core/Cpf.h"

#include <QRegularExpression>

namespace counter {

Scan readScan(const QString &typed)
{
    const QString text = typed.trimmed();
    if (text.isEmpty())
        return {};
    // At most 15 digits are accepted, which fit a qint64, so toLongLong() cannot overflow.
    static const QRegularExpression label(QStringLiteral("^([SsFf])(\\d{1,15})$"));
    static const QRegularExpression number(QStringLiteral("^\\d{1,15}$"));
    if (const QString cpf = core::cpf::formatted(text); !cpf.isEmpty())
        return {Scan::Kind::Cpf, 0, cpf};
    // "s12" gives Member 12 and "F7" gives Film 7.
    if (const QRegularExpressionMatch m = label.match(text); m.hasMatch()) {
        const bool member = m.captured(1).compare(QLatin1String("s"), Qt::CaseInsensitive) == 0;
        return {member ? Scan::Kind::Member : Scan::Kind::Film, m.captured(2).toLongLong(), text};
    }
    if (number.match(text).hasMatch())
        return {Scan::Kind::Number, text.toLongLong(), text};
    // A lone "S", or one followed by 16 digits, also ends here.
    if (text[0].isLetter())
        return {Scan::Kind::Name, 0, text};
    return {Scan::Kind::Unknown, 0, text};
}

} // namespace counter
