#include "CsvExport.h"

#include "store/DataSet.h"
#include "store/Field.h"
#include "store/TextSafety.h"

#include <QRegularExpression>
#include <QSaveFile>
#include <functional>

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

namespace {
// One field as a spreadsheet must read it back.
void appendField(QByteArray &line, const QString &field)
{
    QString f = store::withUnsafeTextCharsReplaced(field, true);
    if (readsAsFormula(field))
        f.prepend(QLatin1Char('\''));
    if (f.contains(QLatin1Char(';')) || f.contains(QLatin1Char('"')) ||
        f.contains(QLatin1Char('\n')) || f.contains(QLatin1Char('\r'))) {
        f.replace(QLatin1Char('"'), QStringLiteral("\"\""));
        f = QLatin1Char('"') + f + QLatin1Char('"');
    }
    line += f.toUtf8();
}

// Whether a field's UTF-8 goes into the file as it is: nothing in it to
// replace, quote or mark as text (most fields). The rest take the way above.
bool writtenAsItIs(QByteArrayView utf8)
{
    const auto *p = reinterpret_cast<const unsigned char *>(utf8.data());
    const qsizetype n = utf8.size();
    if (n == 0)
        return true;
    switch (p[0]) {
    case '=':
    case '+':
    case '@':
    case '-':
        return false;
    default:
        break;
    }
    for (qsizetype i = 0; i < n; ++i) {
        const unsigned char c = p[i];
        if (c < 0x20 || c == 0x7f || c == ';' || c == '"')
            return false;
        if (c == 0xe2 && i + 2 < n &&
            ((p[i + 1] == 0x80 && p[i + 2] >= 0xaa && p[i + 2] <= 0xae) || // U+202A..U+202E
             (p[i + 1] == 0x81 && p[i + 2] >= 0xa6 && p[i + 2] <= 0xa9)))  // U+2066..U+2069
            return false;
        if (c == 0xef && i + 2 < n && p[i + 1] == 0xbb && p[i + 2] == 0xbf) // U+FEFF
            return false;
    }
    return true;
}

void appendField(QByteArray &line, QByteArrayView utf8)
{
    if (writtenAsItIs(utf8))
        line += utf8;
    else
        appendField(line, QString::fromUtf8(utf8));
}

// Written out a block at a time, so that memory stays the same whatever the
// number of rows.
constexpr qsizetype blockSize = 256 * 1024;

using BlockSink = std::function<void(const QByteArray &block)>;

// The report's CSV through put, a block at a time; returns the rows.
int produceCsv(const ReportLayout &layout, store::DataSet &data, const BlockSink &put)
{
    QStringList header;
    std::vector<store::Field *> fields;
    std::vector<int> columns;
    for (const ReportControl &c : layout.columnHeader.controls)
        if (c.kind == ControlKind::Label)
            header << c.text;
    for (const ReportControl &c : layout.detail.controls)
        if (c.kind == ControlKind::FieldText) {
            fields.push_back(&data.fieldByName(c.field));
            columns.push_back(fields.back()->index());
        }

    QByteArray block(csvByteOrderMark);
    block.reserve(blockSize + 4096);
    block += csvLine(header);
    const auto spill = [&] {
        if (block.size() >= blockSize) {
            put(block);
            block.resize(0); // its capacity kept for the next block
        }
    };
    // Settles a pending change first, as printing does.
    data.first();
    int count = 0;
    const bool read = data.readDisplayTexts(
        columns,
        [&](const std::vector<QByteArrayView> &texts) {
            for (std::size_t i = 0; i < texts.size(); ++i) {
                if (i > 0)
                    block += ';';
                appendField(block, texts[i]);
            }
            block += "\r\n";
            spill();
        },
        &count);
    if (!read) {
        // Record by record, where the engine cannot give the texts at once.
        const store::DataSet::RefreshPause pause(data);
        QStringList row;
        for (count = 0; !data.eof(); data.next()) {
            row.clear();
            for (const store::Field *f : fields)
                row << f->displayText();
            block += csvLine(row);
            ++count;
            spill();
        }
        data.first();
    }
    put(block);
    return count;
}
} // namespace

QByteArray csvLine(const QStringList &fields)
{
    QByteArray line;
    for (int i = 0; i < fields.size(); ++i) {
        if (i > 0)
            line += ';';
        appendField(line, fields[i]);
    }
    return line + "\r\n";
}

QByteArray reportCsv(const ReportLayout &layout, store::DataSet &data, int *rows)
{
    QByteArray out;
    const int count = produceCsv(layout, data, [&out](const QByteArray &block) { out += block; });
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
    QSaveFile file(path);
    bool written = file.open(QIODevice::WriteOnly); // first, so that a bad path moves nothing
    const int rows = written ? produceCsv(layout, data,
                                          [&](const QByteArray &block) {
                                              written = written &&
                                                        file.write(block) == block.size();
                                          })
                             : 0;
    if (!written || !file.commit()) {
        if (error)
            *error =
                QStringLiteral("Não foi possível gravar \"%1\": %2").arg(path, file.errorString());
        return -1;
    }
    return rows;
}

} // namespace printing
