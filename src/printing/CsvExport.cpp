#include "CsvExport.h"

#include "store/DataSet.h"
#include "store/Field.h"
#include "store/TextSafety.h"

#include <QRegularExpression>
#include <QSaveFile>

namespace printing {

namespace {
// A spreadsheet runs a field that begins like a formula; a leading
// apostrophe makes it text. A plain negative number stays a number.
bool readsAsFormula(const QString &field)
{
    if (field.isEmpty())
        return false;
    // Thousands grouped as amounts are written here too: "-1.234,56".
    static const QRegularExpression negativeNumber(
        QStringLiteral("^-(\\d+|\\d{1,3}(\\.\\d{3})+)([.,]\\d+)?$"));
    switch (field.front().unicode()) {
    case '-':
        return !negativeNumber.match(field).hasMatch();
    case '=':
    case '+':
    case '@':
    case '\t':
    case '\r':
        return true;
    default:
        return false;
    }
}
} // namespace

QByteArray csvLine(const QStringList &fields)
{
    QByteArray line;
    for (int i = 0; i < fields.size(); ++i) {
        if (i > 0)
            line += ';';
        QString f = store::withUnsafeTextCharsReplaced(fields[i], true);
        if (readsAsFormula(fields[i]))
            f.prepend(QLatin1Char('\''));
        if (f.contains(QLatin1Char(';')) || f.contains(QLatin1Char('"')) ||
            f.contains(QLatin1Char('\n')) || f.contains(QLatin1Char('\r'))) {
            f.replace(QLatin1Char('"'), QStringLiteral("\"\""));
            f = QLatin1Char('"') + f + QLatin1Char('"');
        }
        line += f.toUtf8();
    }
    return line + "\r\n";
}

QByteArray reportCsv(const ReportLayout &layout, store::DataSet &data, int *rows)
{
    int count = 0;
    QStringList header;
    std::vector<store::Field *> fields;
    for (const ReportControl &c : layout.columnHeader.controls)
        if (c.kind == ControlKind::Label)
            header << c.text;
    for (const ReportControl &c : layout.detail.controls)
        if (c.kind == ControlKind::FieldText)
            fields.push_back(&data.fieldByName(c.field));

    QByteArray out(csvByteOrderMark);
    out += csvLine(header);
    QStringList row;
    for (data.first(); !data.eof(); data.next()) {
        row.clear();
        for (const store::Field *f : fields)
            row << f->displayText();
        out += csvLine(row);
        ++count;
    }
    if (rows)
        *rows = count;
    return out;
}

bool writeCsvFile(const QString &path, const QByteArray &csv, QString *error)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(csv) != csv.size() || !file.commit()) {
        if (error)
            *error =
                QStringLiteral("Não foi possível gravar \"%1\": %2").arg(path, file.errorString());
        return false;
    }
    return true;
}

int writeReportCsv(const QString &path, const ReportLayout &layout, store::DataSet &data,
                   QString *error)
{
    int rows = 0;
    const QByteArray csv = reportCsv(layout, data, &rows);
    return writeCsvFile(path, csv, error) ? rows : -1;
}

} // namespace printing
