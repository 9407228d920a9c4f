#pragma once

#include <QDate>
#include <QString>
#include <QVariant>

namespace store {

class DataSet;

// A date as the program shows it, dd/MM/yyyy ("01/02/0999"); nothing for an
// invalid date. Written by hand for the years 1 to 9999: lists and exports
// show a date per row, and QLocale's general formatter is slow.
QString dateText(QDate date);
// The same into ten bytes at out, for the years 1 to 9999 (false otherwise).
bool dateText(int year, int month, int day, char *out);

// Text cut to at most size UTF-16 units, never inside a character.
QString cutToSize(const QString &text, int size);

enum class FieldType
{
    AutoInc,
    Integer,
    Text,
    Date
};

// Static description of a stored column.
struct FieldDef
{
    const char *name;
    FieldType type;
    int size = 0;              // text: maximum number of characters
    const char *editMask = ""; // e.g. "00/00/0000;1;_"
};

// A field of a data set; values are those of the data set's current record.
// Values: qint64 for AutoInc/Integer, QString for Text, QDate for Date; a null
// QVariant is a blank field.
class Field
{
public:
    Field(DataSet *dataSet, int index, const FieldDef &def);

    DataSet *dataSet() const { return m_dataSet; }
    int index() const { return m_index; }
    const QString &fieldName() const { return m_name; }
    FieldType type() const { return m_type; }
    int size() const { return m_size; }
    const QString &editMask() const { return m_editMask; }

    // False for auto-increment fields, query fields and read-only data sets.
    bool canModify() const;

    QVariant value() const;
    bool isNull() const { return value().isNull(); }
    QString asString() const { return displayText(); }
    qint64 asInteger() const; // blank reads as 0
    QDate asDate() const;     // blank reads as an invalid date
    QString displayText() const { return displayText(m_type, value()); }

    // Writing needs edit or insert state; each write sets the modified flag.
    void setValue(const QVariant &value);
    void setAsString(const QString &text); // parses by type: FieldError on bad text
    void setAsInteger(qint64 value) { setValue(QVariant::fromValue(value)); }
    void setAsDate(const QDate &date) { setValue(date.isValid() ? QVariant(date) : QVariant()); }
    void clear() { setValue(QVariant()); }

    static QString displayText(FieldType type, const QVariant &value);
    // Converts user text to a stored value; FieldError when it is not of the type.
    QVariant parse(const QString &text) const;

private:
    DataSet *m_dataSet;
    int m_index;
    QString m_name;
    FieldType m_type;
    int m_size;
    QString m_editMask;
};

} // namespace store
