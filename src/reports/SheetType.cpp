/*
 * Describes sheets of labels, checks that their grid fits the paper and merges the shop's own
 * sheets from an ini file into the shipped ones. SheetTypes::load() starts from builtIn(), reads
 * each "Folha" section into a SheetType and lets problem() judge it. A good section replaces the
 * sheet of the same name or joins the end of the list; a bad one leaves only a message.
 */
#include "SheetType.h"

#include <QFileInfo>
#include <QSettings>
#include <QLocale>
#include <algorithm>

namespace {

constexpr QSizeF letter{215.9, 279.4};
constexpr QSizeF a4{210, 297};
constexpr double tolerance = 0.05; // mm: measures printed on the box are rounded

// For messages only: a decimal comma and at most six significant digits, so 66.7 reads "66,7".
QString number(double v)
{
    return QLocale(QLocale::Portuguese, QLocale::Brazil).toString(v, 'g', 6);
}

// A measure as a shop types it: "66,7" (which QSettings splits at the comma) or "66.7".
std::optional<double> readMeasure(const QSettings &ini, const QString &key)
{
    const QVariant v = ini.value(key);
    if (!v.isValid())
        return std::nullopt;
    QString text = v.typeId() == QMetaType::QStringList ? v.toStringList().join(QLatin1Char(','))
                                                        : v.toString();
    text = text.trimmed().replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double d = text.toDouble(&ok);
    if (!ok)
        return std::nullopt;
    return d;
}

} // namespace

// The checks run from the simplest to those that combine several measures, and only the first
// failure is reported.
QString SheetType::problem() const
{
    if (columns < 1 || rows < 1)
        return QStringLiteral("a folha precisa de pelo menos uma coluna e uma linha de etiquetas.");
    if (columns * rows > 1000)
        return QStringLiteral("etiquetas demais numa folha (no máximo 1000).");
    if (labelWidth <= 0 || labelHeight <= 0)
        return QStringLiteral("a largura e a altura da etiqueta devem ser maiores que zero.");
    if (labelWidth < minLabelWidth || labelHeight < minLabelHeight)
        return QStringLiteral("a etiqueta deve ter pelo menos %1 × %2 mm para o código de barras e o título.")
            .arg(number(minLabelWidth), number(minLabelHeight));
    if (paper.width() <= 0 || paper.height() <= 0 || paper.width() > 1000 || paper.height() > 1000)
        return QStringLiteral("o papel deve ter entre 0 e 1000 mm de cada lado.");
    if (topMargin < 0 || leftMargin < 0)
        return QStringLiteral("as margens não podem ser negativas.");
    // The pitch matters only where there is a next label, so a single column or row may leave it
    // at 0. Labels that touch are accepted: sheet 6180 has a height and a pitch down of 25.4 each.
    if ((columns > 1 && pitchAcross + tolerance < labelWidth) ||
        (rows > 1 && pitchDown + tolerance < labelHeight))
        return QStringLiteral("o passo entre etiquetas é menor que a etiqueta: elas se sobrepõem.");
    // The far edge of the last label: for 6180, 4.8 + 2 × 69.85 + 66.7 = 211.2 mm across and 12.7
    // + 9 × 25.4 + 25.4 = 266.7 mm down, inside Letter's 215.9 × 279.4.
    const double right = leftMargin + (columns - 1) * pitchAcross + labelWidth;
    const double bottom = topMargin + (rows - 1) * pitchDown + labelHeight;
    if (right > paper.width() + tolerance || bottom > paper.height() + tolerance)
        return QStringLiteral("as etiquetas passam da borda do papel (%1 × %2 mm).")
            .arg(number(paper.width()), number(paper.height()));
    return QString();
}

std::vector<SheetType> SheetTypes::builtIn()
{
    // Values go by position in SheetType's order: label width and height, pitch across and down,
    // then the top margin before the left one.
    return {
        // Letter, 3 × 10 (address labels; the most common at stationers').
        {QStringLiteral("6180"), letter, 3, 10, 66.7, 25.4, 69.85, 25.4, 12.7, 4.8},
        // A4, 3 × 11, 63.5 × 25.4.
        {QStringLiteral("A4356"), a4, 3, 11, 63.5, 25.4, 66.0, 25.4, 8.8, 7.25},
        // A4, 3 × 7, 63.5 × 38.1.
        {QStringLiteral("L7160"), a4, 3, 7, 63.5, 38.1, 66.04, 38.1, 15.15, 7.21},
    };
}

SheetTypes SheetTypes::load(const QString &iniPath)
{
    SheetTypes t;
    t.m_types = builtIn();
    // An ini that is absent or unreadable is no problem to report: the shipped sheets stand alone.
    if (iniPath.isEmpty() || !QFileInfo(iniPath).isReadable())
        return t;
    QSettings ini(iniPath, QSettings::IniFormat);
    const QString prefix = QStringLiteral("Folha ");
    for (const QString &group : ini.childGroups()) {
        if (!group.startsWith(prefix, Qt::CaseInsensitive))
            continue;
        SheetType s;
        s.name = group.mid(prefix.size()).trimmed();
        if (s.name.isEmpty())
            continue;
        ini.beginGroup(group);
        QString missing;
        // Notes the first key that is absent or not a number and returns 0 in its place, so
        // reading can go on. Those zeros are never judged as measures, because a missing key is
        // reported before problem() is called.
        auto measure = [&](const char *key) {
            const auto v = readMeasure(ini, QLatin1String(key));
            if (!v && missing.isEmpty())
                missing = QLatin1String(key);
            return v.value_or(0);
        };
        const QString paperName = ini.value(QStringLiteral("Papel")).toString().trimmed();
        if (paperName.compare(QLatin1String("Carta"), Qt::CaseInsensitive) == 0)
            s.paper = letter;
        else if (paperName.compare(QLatin1String("A4"), Qt::CaseInsensitive) == 0)
            s.paper = a4;
        else if (paperName.isEmpty())
            s.paper = QSizeF(measure("LarguraPapel"), measure("AlturaPapel"));
        else
            missing = QStringLiteral("Papel (Carta ou A4)");
        // Read as doubles so that a fraction can be noticed: 3,5 differs from int(3.5) = 3 and is
        // refused instead of being cut to 3.
        const double columns = measure("Colunas");
        const double rows = measure("Linhas");
        s.labelWidth = measure("Largura");
        s.labelHeight = measure("Altura");
        s.pitchAcross = measure("PassoHorizontal");
        s.pitchDown = measure("PassoVertical");
        s.topMargin = measure("MargemSuperior");
        s.leftMargin = measure("MargemEsquerda");
        ini.endGroup();
        QString problem;
        if (!missing.isEmpty())
            problem = QStringLiteral("falta o valor de %1 ou não é um número.").arg(missing);
        else if (columns != int(columns) || rows != int(rows) || columns > 1000 || rows > 1000)
            problem = QStringLiteral("Colunas e Linhas devem ser números inteiros.");
        else {
            s.columns = int(columns);
            s.rows = int(rows);
            problem = s.problem();
        }
        if (!problem.isEmpty()) {
            t.m_problems << QStringLiteral("A folha \"%1\" do ZendraII.ini não pode ser usada: %2")
                                .arg(s.name, problem);
            continue;
        }
        // Replacing in place keeps the sheet's position in the list. A later section whose name
        // differs only in case also replaces an earlier one.
        const auto same = std::find_if(t.m_types.begin(), t.m_types.end(), [&](const SheetType &o) {
            return o.name.compare(s.name, Qt::CaseInsensitive) == 0;
        });
        if (same != t.m_types.end())
            *same = s;
        else
            t.m_types.push_back(s);
    }
    return t;
}

std::optional<SheetType> SheetTypes::find(const QString &name) const
{
    for (const SheetType &s : m_types)
        if (s.name.compare(name.trimmed(), Qt::CaseInsensitive) == 0)
            return s;
    return std::nullopt;
}

QStringList SheetTypes::names() const
{
    QStringList n;
    for (const SheetType &s : m_types)
        n << s.name;
    return n;
}
