/*
 * Converts between typed values and the text shown or entered for them. A Field holds no value of
 * its own: reads and writes go to the data set by field index, so they concern whatever record is
 * current there. Entered text goes through parse() before setValue(), so text of the wrong type
 * throws before the record is touched.
 */
#include "Field.h"

#include "DataSet.h"
#include "DatasetError.h"

namespace store {

Field::Field(DataSet *dataSet, int index, const FieldDef &def)
    : m_dataSet(dataSet), m_index(index), m_name(QString::fromLatin1(def.name)), m_type(def.type),
      m_size(def.size), m_editMask(QString::fromLatin1(def.editMask))
{
}

bool Field::canModify() const
{
    return m_type != FieldType::AutoInc && m_dataSet->fieldsModifiable() &&
           !(m_dataSet->active() && m_dataSet->readOnly());
}

QVariant Field::value() const
{
    return m_dataSet->currentValue(m_index);
}

qint64 Field::asInteger() const
{
    const QVariant v = value();
    return v.isNull() ? 0 : v.toLongLong();
}

QDate Field::asDate() const
{
    const QVariant v = value();
    return v.isNull() ? QDate() : v.toDate();
}

void Field::setValue(const QVariant &value)
{
    m_dataSet->setCurrentValue(m_index, value);
}

void Field::setAsString(const QString &text)
{
    setValue(parse(text));
}

bool dateText(int year, int month, int day, char *out)
{
    // Within these years both halves of the year fit two digits: 999 gives 09 and 99. Day and
    // month must already be valid, and no terminating zero is written, so callers pass the length
    // 10.
    if (year < 1 || year > 9999)
        return false;
    const auto two = [](char *at, int n) {
        at[0] = char('0' + n / 10);
        at[1] = char('0' + n % 10);
    };
    two(out, day);
    out[2] = '/';
    two(out + 3, month);
    out[5] = '/';
    two(out + 6, year / 100);
    two(out + 8, year % 100);
    return true;
}

QString dateText(QDate date)
{
    if (!date.isValid())
        return QString();
    int y = 0, m = 0, d = 0;
    date.getDate(&y, &m, &d);
    char text[10];
    if (!dateText(y, m, d, text)) // before year 1 or after 9999: as Qt writes them
        return date.toString(QStringLiteral("dd/MM/yyyy"));
    return QString::fromLatin1(text, 10);
}

QString cutToSize(const QString &text, int size)
{
    // A size of 0, the default in FieldDef, means no limit.
    if (size <= 0 || text.size() <= size)
        return text;
    // Never split a character made of two UTF-16 units.
    const int cut = text.at(size - 1).isHighSurrogate() ? size - 1 : size;
    // With size 5 and a pair at indexes 4 and 5, cut is 4 and the whole pair is dropped.
    return text.left(cut);
}

QString Field::displayText(FieldType type, const QVariant &value)
{
    // Tested first, as a blank integer would otherwise show as 0.
    if (value.isNull())
        return QString();
    switch (type) {
    case FieldType::AutoInc:
    case FieldType::Integer:
        return QString::number(value.toLongLong());
    case FieldType::Date:
        return dateText(value.toDate());
    case FieldType::Text:
        break;
    }
    return value.toString();
}

QVariant Field::parse(const QString &text) const
{
    switch (m_type) {
    case FieldType::AutoInc:
    case FieldType::Integer: {
        const QString t = text.trimmed();
        if (t.isEmpty())
            return QVariant();
        bool ok = false;
        const qint64 n = t.toLongLong(&ok);
        // A number too large for 64 bits also ends here, since toLongLong clears ok on overflow.
        if (!ok)
            throw FieldError(QString::fromUtf8(msg::invalidInteger).arg(text, m_name));
        return QVariant::fromValue(n);
    }
    case FieldType::Date: {
        const QString t = text.trimmed();
        if (t.isEmpty())
            return QVariant();
        // Day, month and a four-digit year, as the short date format types them.
        const QStringList parts = t.split(QLatin1Char('/'));
        bool okD = false, okM = false, okY = false;
        if (parts.size() == 3) {
            const int d = parts[0].toInt(&okD);
            const int m = parts[1].toInt(&okM);
            const int y = parts[2].toInt(&okY);
            const QDate date(y, m, d);
            // 1/2/2024 passes, as day and month may have one digit; 1/2/24 fails on the year's
            // length and 31/02/2024 on isValid().
            if (okD && okM && okY && parts[2].size() == 4 && date.isValid())
                return date;
        }
        throw FieldError(QString::fromUtf8(msg::invalidDate).arg(text));
    }
    case FieldType::Text:
        break;
    }
    // Text is not trimmed, and an excess is cut without an error. Empty text becomes null, the
    // same blank the other types give.
    const QString t = cutToSize(text, m_size);
    return t.isEmpty() ? QVariant() : QVariant(t);
}

} // namespace store
