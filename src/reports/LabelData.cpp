/*
 * Turns records of the film and member tables into label entries, parses the codes an operator
 * types, and picks the shop name for the cards. filmEntries and memberEntries differ in the Kind
 * they pass to entries, which does the reading. An empty code list means the whole table there, so
 * parseCodeList reports an empty list as an error and never returns one.
 */
#include "LabelData.h"

#include "core/Settings.h"
#include "core/ShopSettings.h"
#include "printing/PrintError.h"
#include "store/DataSet.h"
#include "store/Field.h"

#include <QRegularExpression>
#include <QStringList>

namespace {

// What differs between films and members. The messages are UTF-8 and decoded when thrown, while
// textField is read as Latin-1.
struct Kind
{
    const char *textField;
    QString (*labelCode)(qint64);
    const char *missingOne;  // %1: the code
    const char *missingMany; // %1: the codes
    const char *none;
};

std::vector<LabelEntry> entries(store::DataSet &set, const QList<qint64> &codes, const Kind &kind)
{
    store::Field &code = set.fieldByName(QStringLiteral("Codigo"));
    store::Field &text = set.fieldByName(QLatin1String(kind.textField));
    // Reads through the two field references, so it gives whichever record the set stands on at
    // the call.
    auto current = [&] {
        return LabelEntry{kind.labelCode(code.value().toLongLong()), text.value().toString()};
    };
    set.settle();
    // An invalid variant marks an empty table, which has no position to return to.
    const QVariant wasAt = set.isEmpty() ? QVariant() : code.value();
    std::vector<LabelEntry> out;
    QStringList missing;
    if (codes.isEmpty()) {
        for (set.first(); !set.eof(); set.next())
            out.push_back(current());
    } else {
        // Unknown codes are gathered instead of thrown at once, so one message can name them
        // together. With 3, 99, 99 and no record 99, missing holds "99" once and the single-code
        // message is used.
        for (qint64 c : codes) {
            if (set.locate(QStringLiteral("Codigo"), c))
                out.push_back(current());
            else if (!missing.contains(QString::number(c)))
                missing << QString::number(c);
        }
    }
    // The position is restored before the throws below, so a call that ends in one of them also
    // leaves the record as it was.
    if (wasAt.isValid())
        set.locate(QStringLiteral("Codigo"), wasAt);
    if (missing.size() == 1)
        throw printing::PrintError(QString::fromUtf8(kind.missingOne).arg(missing.first()));
    if (!missing.isEmpty())
        throw printing::PrintError(
            QString::fromUtf8(kind.missingMany).arg(missing.join(QStringLiteral(", "))));
    if (out.empty())
        throw printing::PrintError(QString::fromUtf8(kind.none));
    return out;
}

} // namespace

QString filmLabelCode(qint64 code)
{
    return QLatin1Char('F') + QString::number(code);
}

QString memberLabelCode(qint64 code)
{
    return QLatin1Char('S') + QString::number(code);
}

std::vector<LabelEntry> filmEntries(store::DataSet &films, const QList<qint64> &codes)
{
    static const Kind kind{"Titulo", filmLabelCode, "Não existe filme de código %1.",
                           "Não existem filmes com os códigos %1.",
                           "Não há filmes cadastrados para imprimir etiquetas."};
    return entries(films, codes, kind);
}

std::vector<LabelEntry> memberEntries(store::DataSet &members, const QList<qint64> &codes)
{
    static const Kind kind{"Nome", memberLabelCode, "Não existe sócio de código %1.",
                           "Não existem sócios com os códigos %1.",
                           "Não há sócios cadastrados para imprimir cartões."};
    return entries(members, codes, kind);
}

std::optional<QList<qint64>> parseCodeList(const QString &text, QString *error)
{
    static const QRegularExpression separators(QStringLiteral("[,;\\s]+"));
    // Twelve digits fit in qint64, so the conversions cannot overflow. A range takes no blanks:
    // "12 - 15" is split into three parts and the lone hyphen is refused.
    static const QRegularExpression item(QStringLiteral("^(\\d{1,12})(?:-(\\d{1,12}))?$"));
    constexpr qint64 maxCodes = 10000;
    QList<qint64> codes;
    for (const QString &part : text.split(separators, Qt::SkipEmptyParts)) {
        const QRegularExpressionMatch m = item.match(part);
        const qint64 from = m.captured(1).toLongLong();
        const qint64 to = m.captured(2).isEmpty() ? from : m.captured(2).toLongLong();
        // Code 0 and a backward range such as 15-12 are refused along with parts that do not
        // match.
        if (!m.hasMatch() || from < 1 || to < from) {
            *error = QStringLiteral("\"%1\" não é um código nem uma faixa de códigos (como 7 ou "
                                    "12-15).")
                         .arg(part);
            return std::nullopt;
        }
        // Counted before the range is expanded: 1-10000 just passes on an empty list, while
        // 1-999999999999 is refused without adding a code.
        if (codes.size() + (to - from + 1) > maxCodes) {
            *error = QStringLiteral("Códigos demais de uma vez (no máximo %1).").arg(maxCodes);
            return std::nullopt;
        }
        for (qint64 c = from; c <= to; ++c)
            codes << c;
    }
    // Reached with an empty list when the text holds nothing but separators.
    if (codes.isEmpty()) {
        *error = QStringLiteral("Digite os códigos, como 3, 7, 12-15.");
        return std::nullopt;
    }
    return codes;
}

QString shopName(const QString &iniPath)
{
    // The [Loja] group has one reader, the receipts' own.
    const QString name = core::ShopSettings::load(iniPath).name;
    return name.isEmpty() ? core::settings().firmName : name;
}
