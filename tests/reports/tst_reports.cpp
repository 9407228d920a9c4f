// The three lists: positions on the prepared pages (millimetres), pagination,
// the walk of the shared cursor, the rental query window and zendra-print;
// the receipt and the cash closing against the tables; lists as CSV.

#include "CheckAt.h"
#include "FullDisk.h"
#include "ProgramDir.h"
#include "WhenShown.h"
#include "core/BrCode.h"
#include "core/Settings.h"
#include "core/ShopSettings.h"
#include "preview/PreviewWindow.h"
#include "preview/ReportPreview.h"
#include "printing/CsvExport.h"
#include "printing/PagesFile.h"
#include "printing/ReportBuilder.h"
#include "queries/UnitConsultas.h"
#include "reports/RentalFilter.h"
#include "reports/ReportKinds.h"
#include "reports/UnitQR_ConsAlug.h"
#include "reports/UnitRltCaixa.h"
#include "reports/UnitRltFilme.h"
#include "reports/UnitRltRecibo.h"
#include "reports/UnitRltSocio.h"
#include "store/Clock.h"
#include "ui/MessageBoxes.h"

#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPageSize>
#include <QPrinter>
#include <QProcess>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>
#include <memory>

#include "ui/DBGrid.h"
#include "ui/SpeedButton.h"

using printing::Anchor;
using printing::ItemKind;
using printing::PageItem;
using printing::PreparedPages;
using printing::ReportBuilder;

namespace {

// Gives the first text item on a page whose text equals the one asked for in full, or null when
// there is none. Pages count from 1, as the printed page numbers do; a page the document lacks
// makes at() throw. The pointer leads into doc, so it holds only while doc lives unchanged.
const PageItem *findText(const PreparedPages &doc, int page, const QString &text)
{
    for (const PageItem &item : doc.pages.at(size_t(page - 1)).items)
        if (item.kind == ItemKind::Text && item.text == text)
            return &item;
    return nullptr;
}

// The expected positions are written with two decimals of a millimetre, so half a hundredth is the
// slack that rounding alone can cause: 39.924 passes for 39.92, 39.926 does not.
bool near(double a, double b)
{
    return qAbs(a - b) < 0.005;
}

// The rows of detail bands on a page: texts at the detail font, grouped by y.
QList<QStringList> detailRows(const PreparedPages &doc, int page)
{
    // The key is the y position in hundredths of a millimetre, so the fields of one band meet in
    // one entry: 46.3 becomes 4630. Rounding to a whole number also keeps tiny floating-point
    // differences from splitting a row.
    QMap<int, QStringList> rows;
    for (const PageItem &item : doc.pages.at(size_t(page - 1)).items) {
        // Opaque black is half of what tells a detail field from the rest of the page; the font
        // below is the other half. A report that printed another text in black Arial 10 would have
        // it counted as a row here.
        if (item.kind != ItemKind::Text || item.color != 0xff000000)
            continue;
        const printing::FontSpec &font = doc.fonts.at(item.font);
        if (font.family != QLatin1String("Arial") || font.pointSize != 10)
            continue;
        rows[qRound(item.y * 100)] << item.text;
    }
    // QMap hands its values out by rising key, so the rows come from the top of the page down.
    // Within a row the texts keep the order in which the builder put them on the page.
    return rows.values();
}

QList<QStringList> allDetailRows(const PreparedPages &doc)
{
    // Joins the rows of the pages in page order, which gives the report's records in the order
    // printed. That makes the result comparable with a grid or a CSV file, neither of which has
    // pages.
    QList<QStringList> all;
    for (int p = 1; p <= int(doc.pages.size()); ++p)
        all += detailRows(doc, p);
    return all;
}

// One INSERT of count rows (SQL both engines read), row(i) giving each VALUES tuple.
void insertRows(ProgramDir &dir, const QString &table, const QString &columns, int count,
                const std::function<QString(int)> &row)
{
    // Rows are numbered from 1, matching the codes that a fresh table gives its first records. The
    // count must be above zero, since an INSERT with nothing after VALUES is not valid SQL.
    QStringList rows;
    for (int i = 1; i <= count; ++i)
        rows << row(i);
    // The three texts go in with a single arg() call, which replaces the markers in one pass.
    // Chained calls would also replace a marker that happened to stand inside the rows already put
    // in.
    dir.exec(table, QStringLiteral("INSERT INTO %1 (%2) VALUES %3")
                        .arg(table, columns, rows.join(QStringLiteral(", "))));
}

// Members get predictable values that the tests can name: number 1 is SOCIO 001, born 02/01/1980,
// with a CPF ending in 01. The count must be at least 1, as insertRows needs.
void addMembers(ProgramDir &dir, int count)
{
    insertRows(dir, QStringLiteral("TblSocio"), QStringLiteral("Nome, Data, CPF, Cidade"), count,
               [](int i) {
                   // The day is 1 + i % 28, so it stays between 01 and 28 and exists in January
                   // whatever the count: i = 27 gives 28, i = 28 gives 01 again. The three digits
                   // of the name are a minimum width, so number 2000 simply takes four.
                   return QStringLiteral("('SOCIO %1', '1980-01-%2', '123.456.789-%3', 'SANTOS')")
                       .arg(i, 3, 10, QLatin1Char('0'))
                       .arg(1 + i % 28, 2, 10, QLatin1Char('0'))
                       .arg(i % 100, 2, 10, QLatin1Char('0'));
               });
}

// None of these rentals has a return date and each was due on 02/03/2026, so with the day that
// init() sets they are all overdue. Tests use this to add any number of rows to the overdue
// choice.
void addRentals(ProgramDir &dir, int count)
{
    insertRows(
        dir, QStringLiteral("TblAlug"), QStringLiteral("Socio, Data, DataPrev"), count,
        [](int i) { return QStringLiteral("('SOCIO %1', '2026-03-01', '2026-03-02')").arg(i); });
}

// Six rentals, seen on 15/03/2026.
void addMixedRentals(ProgramDir &dir)
{
    // On a fresh table these take the codes 1 to 6, which the tests then use as names. Returned
    // are 1 and 4; pending are 2, 3, 5 and 6; overdue is only 2, since a rental due today is not
    // late yet and one without dates has nothing to be late against. Changing a row means changing
    // the expected lists of several tests.
    dir.exec(QStringLiteral("TblAlug"),
             QStringLiteral("INSERT INTO TblAlug (Socio, Data, DataPrev, DataDevol) VALUES "
                            "('ANA', '2026-03-01', '2026-03-02', '2026-03-02'),"   // returned
                            "('BRUNO', '2026-03-10', '2026-03-11', NULL),"         // overdue
                            "('CARLA', '2026-03-14', '2026-03-15', NULL),"         // due today
                            "('DIEGO', '2026-03-12', '2026-03-13', '2026-03-16')," // returned late
                            "('ELISA', NULL, NULL, NULL),"                         // blank dates
                            "('FABIO', '2026-03-15', '2026-03-20', NULL)"));       // pending
}

// Members, the six mixed rentals and one film with accents.
void addSmallShop(ProgramDir &dir, int members)
{
    // The rows go into otherwise empty tables, so codes start at 1 in each of them. members must
    // be at least 1, because addMembers writes a single INSERT with a tuple for each member.
    addMembers(dir, members);
    addMixedRentals(dir);
    dir.exec(QStringLiteral("TblFilme"),
             QStringLiteral("INSERT INTO TblFilme (Titulo, Categoria, Genero) VALUES "
                            "('O ÚLTIMO VOO', 'LANÇAMENTO', 'AÇÃO')"));
}

// Reads what the grid shows through its model, with the same strings a user sees. rowCount() may
// cover only the rows fetched so far, so a test that wants the whole query has to call this after
// something has walked to the end, such as printing.
QList<QStringList> gridRows(ui::DBGrid *grid)
{
    QList<QStringList> rows;
    QAbstractItemModel *m = grid->model();
    for (int r = 0; r < m->rowCount(); ++r) {
        QStringList row;
        for (int c = 0; c < m->columnCount(); ++c)
            row << m->data(m->index(r, c)).toString();
        rows << row;
    }
    return rows;
}

// A fixed moment keeps reports that print the time of printing the same from run to run; with the
// real clock the expected texts would differ each time. It falls on the day that init() sets as
// today.
const QDateTime printedAt(QDate(2026, 3, 15), QTime(18, 30));

// The report as a case names it, made from the kinds' table as zendra-print
// makes it: "socio", "filme", "aluguel", "recibo 80mm|A4 CONTROLE [PAGAMENTO]"
// or "caixa 80mm|A4 AAAA-MM-DD FUNDO", printed at a fixed moment. The money
// kinds read ledger and the shop of shopIni.
std::unique_ptr<printing::Report> reportOfKind(const QStringList &words,
                                               store::money::Ledger *ledger = nullptr,
                                               const QString &shopIni = QString())
{
    // value() gives an empty string for a word that is not there, so an empty list ends as an
    // unknown kind instead of an index error.
    const ReportKind *kind = findReportKind(words.value(0));
    // Null covers both an unknown name and a kind that has no band report to make. A caller that
    // may pass either has to check before it builds.
    if (!kind || !kind->make)
        return nullptr;
    ReportRequest request;
    request.printedAt = printedAt;
    // Only the money kinds look at the words after the first here. For these the second word must
    // be a known paper name, and ledger has to outlive the report the caller gets back.
    if (kind->readsMoney) {
        request.ledger = ledger;
        request.shop = core::ShopSettings::load(shopIni);
        request.paper = *core::receiptPaperFromName(words.value(1));
        // A receipt's words are paper, rental and, if wanted, one payment. "recibo 80mm 1" leaves
        // payment at its default, while "recibo 80mm 1 2" asks for payment 2 of rental 1.
        if (kind == &reportkind::recibo) {
            request.controle = words.value(2).toLongLong();
            if (words.size() > 3)
                request.payment = words[3].toLongLong();
        } else {
            // A closing's words are paper, day and opening float, so "caixa A4 2026-03-15 0" is
            // the closing of that day with an empty drawer at the start. A float left out reads as
            // 0, because an empty string converts to 0.
            request.day = QDate::fromString(words.value(2), Qt::ISODate);
            request.openingFloat = words.value(3).toLongLong();
        }
    }
    return kind->make(request);
}
// For the list kinds, which need nothing but their name. It passes no ledger and no settings path,
// so it does not serve the money kinds.
std::unique_ptr<printing::Report> reportOfKind(const QString &kind)
{
    return reportOfKind(QStringList{kind});
}

// The shop of the golden receipts: films, prices, three rentals and the
// payments of 12 and 15/03/2026 (reversals among them), with its [Loja]
// settings as the folder's ZendraII.ini.
void addMoneyShop(ProgramDir &dir, std::source_location where = std::source_location::current())
{
    // The data comes from the folder of a golden case, so the tests that call this and that case
    // share their rows. Changing those SQL files changes the codes and sums expected in the
    // receipt, closing and refusal tests too.
    const QDir golden(QFINDTESTDATA("golden/caixa-a4"));
    // Each file is named after the table it fills, and that base name is what exec() gets as its
    // table. The caller's position is passed along so that a failure is reported at the test that
    // asked for the shop, not in here.
    for (const QString &sql : golden.entryList({QStringLiteral("Tbl*.sql")}, QDir::Files)) {
        QFile f(golden.filePath(sql));
        if (!checkAt(f.open(QIODevice::ReadOnly), qPrintable(f.fileName()), where))
            return;
        dir.exec(QFileInfo(sql).baseName(), QString::fromUtf8(f.readAll()), where);
    }
    // The settings are copied only when the tables are files, since then the tool finds them in
    // the same folder. On a server there is no such folder for it to read, and the receipt test
    // takes the settings beside the tool instead.
    if (!dir.onServer())
        checkAt(QFile::copy(golden.filePath(QStringLiteral("loja.ini")),
                            dir.file(QStringLiteral("ZendraII.ini"))),
                "loja.ini copied", where);
}

// The directory of the built program comes from the environment, so the tests have to be started
// with ZENDRA_BIN_DIR set. Without it the path becomes /zendra-print and no run of the tool
// succeeds.
QString toolPath()
{
    return qEnvironmentVariable("ZENDRA_BIN_DIR") + QStringLiteral("/zendra-print");
}

// What one run of the tool left behind. An exitCode of -1 stands for a run that crashed, timed out
// or did not start, which keeps it apart from the statuses 0, 1 and 2 that the tests expect from
// the tool itself.
struct ToolRun
{
    int exitCode;
    QString out;
    QString err;
};

ToolRun runTool(const QStringList &args)
{
    // The tool is run without the platform and display variables of the test session, so a PDF or
    // CSV that comes out proves that it needs no screen. If they were inherited, a tool that had
    // come to depend on a display could still pass on a desktop.
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    p.setProcessEnvironment(env);
    p.start(toolPath(), args);
    // A minute is allowed for the run. A program that could not be started lands here as well,
    // because waitForFinished() then returns false too, so "timeout" in a failure message may also
    // mean a wrong path.
    if (!p.waitForFinished(60000))
        return {-1, {}, QStringLiteral("timeout")};
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
            QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}

// Runs an outside tool such as pdfinfo and gives its standard output, leaving exit code and error
// output aside. If the program is not installed the result is empty, so a failed search for an
// expected text can mean a missing tool rather than a wrong PDF.
QString runOutput(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(program, args);
    p.waitForFinished();
    return QString::fromUtf8(p.readAllStandardOutput());
}

// A word of pdftotext -bbox, in millimetres from the page's top-left corner.
struct PdfWord
{
    // Counts from 1, like the page argument of findText and pdfHasItem.
    int page;
    QString text;
    // There is no bottom edge, because items are placed by their top: y is compared with top, and
    // x with left, right or the middle between them, depending on the anchor.
    double left, top, right;
};

// Reads the tool's markup with one expression that matches either the start of a page or a whole
// word. Matches come in document order, so counting the page tags as they pass is enough to know
// which page each word belongs to.
QList<PdfWord> pdfWords(const QString &pdf)
{
    const QString html =
        runOutput(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
    static const QRegularExpression tag(QStringLiteral(
        R"re(<page |<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="[\d.]+">([^<]*)</word>)re"));
    QList<PdfWord> words;
    int page = 0;
    for (auto it = tag.globalMatch(html); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        if (m.captured(0).startsWith(QLatin1String("<page"))) {
            ++page;
            continue;
        }
        // PDF lengths are points, 72 to the inch, while the prepared pages use millimetres. The
        // 612 points of a Letter page's width become 215.9 mm.
        const double mm = 25.4 / 72;
        // The markup writes an ampersand as an entity, so it is turned back here; otherwise a text
        // holding one would not equal the item it came from.
        words.push_back({page, m.captured(4).replace(QLatin1String("&amp;"), QLatin1String("&")),
                         m.captured(1).toDouble() * mm, m.captured(2).toDouble() * mm,
                         m.captured(3).toDouble() * mm});
    }
    return words;
}

// Where the text of a left, centred or right item lies in the PDF: the
// span from its first word's left edge to its last word's right edge.
bool pdfHasItem(const QList<PdfWord> &words, int page, const PageItem &item, double tolerance)
{
    // The PDF side knows only single words, so the item's text is cut at blanks in the same way.
    // The item must hold at least one word, since parts.first() is used below; the caller passes
    // over blank texts for that reason.
    const QStringList parts = item.text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    // Slides a window of as many words as the item has over the list. A candidate must start and
    // end with the right words, on the right page and at the right height; the words between are
    // not compared.
    for (qsizetype i = 0; i + parts.size() <= words.size(); ++i) {
        const PdfWord &first = words[i];
        const PdfWord &last = words[i + parts.size() - 1];
        if (first.page != page || first.text != parts.first() || last.text != parts.last() ||
            qAbs(first.top - item.y) > tolerance)
            continue;
        // The anchor says which point of the text x describes. "Página 1" is anchored right at
        // 200.0, so it is the right edge of its "1" that must lie at 200 mm; a centred heading is
        // measured at the middle of its whole span.
        const double at = item.anchor == Anchor::Left    ? first.left
                          : item.anchor == Anchor::Right ? last.right
                                                         : (first.left + last.right) / 2;
        if (qAbs(at - item.x) <= tolerance)
            return true;
    }
    return false;
}

// A reader of CSV as spreadsheets write it (';' between fields, quoted fields
// with doubled quotes, CR LF or LF between records), independent of the writer.
QList<QStringList> readCsv(const QByteArray &bytes)
{
    // The byte-order mark belongs to the file, not to its first field. Left in place, it would
    // make the first header differ from "Código" without showing in a failure message.
    QString text = QString::fromUtf8(bytes);
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    QList<QStringList> records;
    QStringList record;
    QString field;
    bool quoted = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (quoted) {
            // Inside quotes a doubled quote stands for one quote and the second is skipped by ++i;
            // a single one ends the quoted part. So "a""b" in the file becomes a"b. Separators and
            // line breaks met in this state are plain text.
            if (c == QLatin1Char('"') && i + 1 < text.size() && text[i + 1] == QLatin1Char('"'))
                field += text[++i];
            else if (c == QLatin1Char('"'))
                quoted = false;
            else
                field += c;
        } else if (c == QLatin1Char('"')) {
            quoted = true;
        } else if (c == QLatin1Char(';')) {
            record << field;
            field.clear();
        } else if (c == QLatin1Char('\n') || c == QLatin1Char('\r')) {
            // CR LF is one record end, so the LF is stepped over. Otherwise each line of a file
            // written that way would be followed by a record with one empty field.
            if (c == QLatin1Char('\r') && i + 1 < text.size() && text[i + 1] == QLatin1Char('\n'))
                ++i;
            // The field being read has no separator after it at the end of a line, so it is added
            // here before the record is stored. An empty last column is kept this way, which the
            // tests with null dates depend on.
            records << (record << field);
            record.clear();
            field.clear();
        } else {
            field += c;
        }
    }
    // Keeps a last record that has no line break after it. When the file does end in a line break
    // both are empty here, and no extra record appears.
    if (!field.isEmpty() || !record.isEmpty())
        records << (record << field);
    return records;
}

// Gives the whole file as bytes, or an empty array when it cannot be opened, so a file that was
// not written fails the comparison that follows instead of needing its own check.
QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

// Each private slot is a test, run in the order declared, and a slot ending in _data supplies the
// rows for the one it is named after. init() and cleanup() run around every such row, so no test
// sees tables, a cursor or a date left by another. The tests compare three things with each other:
// pages built in this process, files written by zendra-print, and rows read straight from the
// tables.
class TestReports : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void goldenCases_data();
    void goldenCases();
    void cleanup();

    void memberListPositions_data();
    void memberListPositions();
    void rowsPerPage_data();
    void rowsPerPage();
    void emptyReport();
    void walkSettlesAndLeavesCursorOnLast();
    void captionsAndPapers();
    void rentalFieldsPrintDisplayText();
    void paperFromPrinterOrImposed();

    void queryWindowLayout();
    void rentalReportPrintsGridRows_data();
    void rentalReportPrintsGridRows();
    void queryRunsAgainOnShowing();
    void arrowKeysChooseFilter();

    void toolWritesPdf_data();
    void toolWritesPdf();
    void toolRefusesBadInput_data();
    void toolRefusesBadInput();
    void toolOnFullDisk();
    void savedPagesBoundAdmitsMillionMembers();
    void toolPdfMatchesPages_data();
    void toolPdfMatchesPages();
    void toolOpensOnlyTheTablesItPrints();
    void everyKindBuildsFromItsOwnDataSets_data();
    void everyKindBuildsFromItsOwnDataSets();
    void receiptToolPdf_data();
    void receiptToolPdf();
    void closingTotalsMatchTheTables_data();
    void closingTotalsMatchTheTables();
    void closingToolCsv();

    void csvKeepsAwkwardFieldsExactly_data();
    void csvKeepsAwkwardFieldsExactly();
    void csvHoldsTheReportsRows_data();
    void csvHoldsTheReportsRows();
    void csvOfOddStoredValuesAsTheRecordsShowThem_data();
    void csvOfOddStoredValuesAsTheRecordsShowThem();
    void previewExportsPdfOrCsv();

private:
    // The folder or server database of the row being run, made anew by init(). Modules, ledgers
    // and the tool all work on it, so anything that uses it must be finished before cleanup() lets
    // it go.
    std::unique_ptr<ProgramDir> m_dir;
};

// Gives each row fresh tables and a fixed day. Overdue means due before today, so with the real
// date the expected lists would change as time passes. The folder comes first, since nothing else
// makes sense if it could not be made.
void TestReports::init()
{
    m_dir = std::make_unique<ProgramDir>();
    QVERIFY(m_dir->ok());
    store::setToday(QDate(2026, 3, 15));
    // A message box would wait for somebody to press a button and hang the run. This handler
    // answers yes instead and logs the text; the warning alone does not fail a test, so it is
    // worth looking for when a later check fails.
    ui::setBoxHandler([](const ui::BoxRequest &r) {
        qWarning("unexpected box: %s", qPrintable(r.text));
        return true;
    });
}

// Runs even when the test failed. The date and the box handler are set for the whole process, so
// they are taken back here along with the folder; otherwise they would reach into whatever runs
// next.
void TestReports::cleanup()
{
    m_dir.reset();
    store::setToday(QDate());
    ui::setBoxHandler({});
}

// The numbers hang together. The title ends at 34.1 mm and captions sit 5.82 below the top of
// their band, hence 39.92; page 2 has no title, so the band starts at the 10 mm margin and its
// captions lie at 15.82. Rows follow every 5.3 mm: from 46.3 the 39th is at 46.3 + 38 * 5.3 =
// 247.7, and page 2 starts at 22.2.
void TestReports::memberListPositions_data()
{
    // The credit line and the firm's lines are put together from the settings in force, so these
    // rows test where the texts stand and how they are joined, whatever the names in the settings
    // are.
    const core::Settings &s = core::settings();
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("x");
    QTest::addColumn<double>("y");
    QTest::addColumn<int>("anchor");

    // Anchors travel through the test table as plain ints, and the item's anchor is converted in
    // the same way before the two are compared.
    const int left = int(Anchor::Left);
    QTest::newRow("heading") << 1 << "Relação de Clientes Cadastrados" << 110.54 << 20.58
                             << int(Anchor::Centre);
    QTest::newRow("credit line") << 1
                                 << QStringLiteral("Zendra II - Controle de vídeo locadora - ") +
                                        s.authorName + QLatin1Char(' ') + s.authorWebAddress
                                 << 10.0 << 10.0 << left;
    QTest::newRow("caption Código") << 1 << "Código" << 10.26 << 39.92 << left;
    QTest::newRow("caption Nome") << 1 << "Nome" << 24.29 << 39.92 << left;
    QTest::newRow("caption Data de Nasc.") << 1 << "Data de Nasc." << 111.60 << 39.92 << left;
    QTest::newRow("caption CPF") << 1 << "CPF" << 150.76 << 39.92 << left;
    QTest::newRow("first code") << 1 << "1" << 10.0 << 46.3 << left;
    QTest::newRow("first name") << 1 << "SOCIO 001" << 24.82 << 46.3 << left;
    QTest::newRow("first birth date") << 1 << "02/01/1980" << 112.39 << 46.3 << left;
    QTest::newRow("first CPF") << 1 << "123.456.789-01" << 150.49 << 46.3 << left;
    QTest::newRow("39th row, last of page 1") << 1 << "SOCIO 039" << 24.82 << 247.7 << left;
    QTest::newRow("page number 1") << 1 << "Página 1" << 200.0 << 253.7 << int(Anchor::Right);
    QTest::newRow("firm") << 1 << s.firmName + QStringLiteral(" Ltda") << 10.0 << 253.7 << left;
    QTest::newRow("firm address") << 1 << s.firmAddressLine << 10.0 << 256.61 << left;
    QTest::newRow("page 2 caption at the top margin") << 2 << "Nome" << 24.29 << 15.82 << left;
    QTest::newRow("40th row under it") << 2 << "SOCIO 040" << 24.82 << 22.2 << left;
    QTest::newRow("its code") << 2 << "40" << 10.0 << 22.2 << left;
    QTest::newRow("page number 2") << 2 << "Página 2" << 200.0 << 253.7 << int(Anchor::Right);
    QTest::newRow("page 2 firm") << 2 << s.firmName + QStringLiteral(" Ltda") << 10.0 << 253.7
                                 << left;
}

// Builds the member list with 45 members, enough for a second page with 6 rows, and looks up one
// text at a time. The search takes the first item with that text, so a new row in the table must
// name a text that stands only once on its page.
void TestReports::memberListPositions()
{
    QFETCH(int, page);
    QFETCH(QString, text);
    QFETCH(double, x);
    QFETCH(double, y);
    QFETCH(int, anchor);
    addMembers(*m_dir, 45);
    m_dir->openModule();
    TRltSocio report;
    const PreparedPages doc = ReportBuilder::build(report);
    QCOMPARE(doc.pages.size(), size_t(2));
    const PageItem *item = findText(doc, page, text);
    QVERIFY2(item, qPrintable(text));
    // Prints the position found when the check fails, since the macro by itself would only say
    // that near() was false.
    QVERIFY2(near(item->x, x), qPrintable(QString::number(item->x)));
    QVERIFY2(near(item->y, y), qPrintable(QString::number(item->y)));
    QCOMPARE(int(item->anchor), anchor);
}

// Each case sits on an edge: a page exactly full, then one record more. On A4 the footer starts at
// 253.7 mm; the 39th row ends near 253.0 and a 40th would pass it. Page 2 has no title and its
// rows start 24.1 mm higher, which makes room for four more, 43. On Letter the footer is 17.6 mm
// higher, the difference between 297 and 279.4, which costs four rows on page 1 and three on page
// 2.
void TestReports::rowsPerPage_data()
{
    QTest::addColumn<QString>("report");
    QTest::addColumn<int>("records");
    // The rows expected on each page in turn, so the length of the list also fixes the number of
    // pages: 82 members give 39 and 43, and no empty third page.
    QTest::addColumn<QList<int>>("rows");
    QTest::newRow("39 members fill page 1") << "socio" << 39 << QList<int>{39};
    QTest::newRow("the 40th member starts page 2") << "socio" << 40 << QList<int>{39, 1};
    QTest::newRow("43 members on page 2") << "socio" << 82 << QList<int>{39, 43};
    QTest::newRow("83 members: page 3") << "socio" << 83 << QList<int>{39, 43, 1};
    QTest::newRow("Letter: 35 rentals on page 1") << "aluguel" << 35 << QList<int>{35};
    QTest::newRow("Letter: the 36th starts page 2") << "aluguel" << 36 << QList<int>{35, 1};
    QTest::newRow("Letter: 40 on page 2") << "aluguel" << 75 << QList<int>{35, 40};
    QTest::newRow("Letter: 76 rentals") << "aluguel" << 76 << QList<int>{35, 40, 1};
}

// Counts the detail rows page by page and, on the way, checks that no page lacks its column header
// or its numbered footer. Comparing the whole list of counts at the end shows in one failure where
// the rows went.
void TestReports::rowsPerPage()
{
    QFETCH(QString, report);
    QFETCH(int, records);
    QFETCH(QList<int>, rows);
    if (report == QLatin1String("socio"))
        addMembers(*m_dir, records);
    else
        addRentals(*m_dir, records);
    m_dir->openModule();
    const std::unique_ptr<printing::Report> r = reportOfKind(report);
    const PreparedPages doc = ReportBuilder::build(*r);
    QList<int> counted;
    for (int p = 1; p <= int(doc.pages.size()); ++p) {
        counted << int(detailRows(doc, p).size());
        // Every page has its column header and its footer.
        const PageItem *caption = findText(doc, p, QStringLiteral("Código"));
        // The rental list names its first column differently, so the caption that proves the
        // header is there has to be chosen by report.
        if (report == QLatin1String("aluguel"))
            caption = findText(doc, p, QStringLiteral("Controle"));
        QVERIFY(caption);
        // The title band exists only on page 1 and pushes the header down to 34.1 mm; on later
        // pages the header starts at the 10 mm margin. Both then add the caption's 5.82 mm within
        // its band.
        QVERIFY(near(caption->y, (p == 1 ? 34.1 : 10.0) + 5.82));
        QVERIFY(findText(doc, p, QStringLiteral("Página %1").arg(p)));
    }
    QCOMPARE(counted, rows);
    // The last row of a full page ends above the footer.
    const double footerTop = report == QLatin1String("socio") ? 253.7 : 236.1;
    // The lowest item of page one between 200 and 236 mm; everything outside
    // ranks below all of those (a strict ordering: max_element needs one).
    const auto pageOne = doc.pages[0].items;
    // Items outside the window all get the same rank, -1, and so count as equal. The window ends
    // at 236 mm, just above the footer of the Letter page at 236.1, so that footer's own texts are
    // not taken for the last row.
    const auto rank = [](const PageItem &i) { return i.y >= 200 && i.y < 236 ? i.y : -1.0; };
    const auto lower = [&rank](const PageItem &a, const PageItem &b) { return rank(a) < rank(b); };
    const double lastY = std::max_element(pageOne.begin(), pageOne.end(), lower)->y;
    // 5.29 mm is allowed for the height of a row below its y position, so the test is on the row's
    // bottom edge and not on its top.
    QVERIFY(lastY + 5.29 <= footerTop);
}

// With no films the report still makes one page: the title, one detail band and the footer. The
// column header and its lines are left out, so the band moves up to where the header would have
// started.
void TestReports::emptyReport()
{
    m_dir->openModule();
    TRltFilme report;
    const PreparedPages doc = ReportBuilder::build(report);
    QCOMPARE(doc.pages.size(), size_t(1));
    QVERIFY(findText(doc, 1, QStringLiteral("Relação de Filmes")));
    QVERIFY(!findText(doc, 1, QStringLiteral("Título"))); // no column header
    for (const PageItem &item : doc.pages[0].items)
        QVERIFY(item.kind != ItemKind::Line);
    // One detail band with empty fields, directly under the title.
    const QList<QStringList> rows = detailRows(doc, 1);
    // The single band consists of four text items with empty strings. They count as a row because
    // detailRows goes by font and colour, not by content.
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows[0], QStringList(4, QString()));
    // The empty band must start at 34.1 mm, the end of the title, and at the left margin. At 46.3
    // mm it would mean that room was still kept for the header that is not printed.
    bool atTitleEnd = false;
    for (const PageItem &item : doc.pages[0].items)
        atTitleEnd |= item.text.isEmpty() && near(item.y, 34.1) && near(item.x, 10.0);
    QVERIFY(atTitleEnd);
    QVERIFY(findText(doc, 1, QStringLiteral("Página 1")));
}

// The report walks the same data set that the screens use, so building it has effects on the
// cursor. This pins them down: an edit in progress is stored first, and afterwards the cursor
// stands on the last record, in browse state.
void TestReports::walkSettlesAndLeavesCursorOnLast()
{
    m_dir->exec(QStringLiteral("TblFilme"),
                QStringLiteral("INSERT INTO TblFilme (Titulo, Categoria, Genero) VALUES "
                               "('ALFA', 'COMUM', 'DRAMA'), ('BETA', 'PROMOÇÃO', 'AÇÃO'),"
                               "('GAMA', 'LANÇAMENTO', 'COMÉDIA')"));
    TDTModulo &module = m_dir->openModule();
    // The edit is left open on purpose, with no post(). Moving off a record posts it, and the
    // builder's move to the start of the table is such a move.
    module.TblFilme1.first();
    // A pending change is posted by the walk's first move.
    module.TblFilme1.edit();
    module.TblFilme1.fieldByName(QStringLiteral("Titulo")).setAsString(QStringLiteral("ALFA 2"));
    TRltFilme report;
    const PreparedPages doc = ReportBuilder::build(report);
    QCOMPARE(module.TblFilme1.state(), store::DataSetState::Browse);
    // recNo() counts from 0, so 2 is the third and last film.
    QCOMPARE(module.TblFilme1.recNo(), 2);
    QCOMPARE(module.TblFilme1.fieldByName(QStringLiteral("Titulo")).asString(),
             QStringLiteral("GAMA"));
    // Reads the table itself rather than the module's data set, which proves that the new title
    // was stored and not merely held in the record buffer. Column 1 is the title, after the code.
    QCOMPARE(m_dir->rows(QStringLiteral("TblFilme"), QStringLiteral("Codigo"))[0][1].toString(),
             QStringLiteral("ALFA 2"));
    const QList<QStringList> rows = detailRows(doc, 1);
    QCOMPARE(rows.size(), 3);
    QCOMPARE(rows[0], (QStringList{"1", "ALFA 2", "COMUM", "DRAMA"}));
    QCOMPARE(rows[1], (QStringList{"2", "BETA", "PROMOÇÃO", "AÇÃO"}));
}

// The rental list has no caption of its own, so its layout gives an empty one and the preview
// falls back to its standard title. The other two carry theirs. Papers are in millimetres, and the
// rental list's 215.9 x 279.4 is Letter.
void TestReports::captionsAndPapers()
{
    m_dir->openModule();
    TRltSocio socio;
    TRltFilme filme;
    TRltConsAlug aluguel;
    QCOMPARE(socio.effectiveLayout().caption, QStringLiteral("Zendra II - Relatório de Sócio"));
    QCOMPARE(filme.effectiveLayout().caption, QStringLiteral("Zendra II - Relação de Filmes"));
    QCOMPARE(aluguel.effectiveLayout().caption, QString());
    QCOMPARE(socio.effectiveLayout().paper, QSizeF(210, 297));
    QCOMPARE(aluguel.effectiveLayout().paper, QSizeF(215.9, 279.4));
    // The rental list's preview keeps the engine's own caption.
    RltConsAlug = &aluguel;
    QString title;
    // The steps to take once the window is up have to be arranged beforehand, because Preview()
    // gives control back only after the window is closed. The second function reads the title and
    // closes it; without that close the test would not go on.
    whenShown([&] { return printing::ReportPreview::of(aluguel).previewWindow(); },
              [&] {
                  printing::PreviewWindow *w = printing::ReportPreview::of(aluguel).previewWindow();
                  title = w->windowTitle();
                  w->close();
              });
    printing::ReportPreview::of(aluguel).Preview();
    RltConsAlug = nullptr;
    QCOMPARE(title, QStringLiteral("Print Preview"));

    const PreparedPages doc = ReportBuilder::build(socio);
    const PageItem *heading = findText(doc, 1, QStringLiteral("Relação de Clientes Cadastrados"));
    QVERIFY(heading);
    // The heading is 13 point Times New Roman, bold and italic.
    QCOMPARE(doc.fonts[heading->font],
             (printing::FontSpec{QStringLiteral("Times New Roman"), 13, true, true}));
    // The colour is an opaque dark blue, in the order alpha, red, green, blue. Being neither black
    // nor in the detail font, the heading stays out of the rows that detailRows collects.
    QCOMPARE(heading->color, QRgb(0xff000080));
}

// Fields print the text the data set displays, so a date stored as 2026-03-01 appears as
// 01/03/2026. A null date prints as an empty text, not as nothing: ELISA's row still has five
// fields, and the columns keep their places.
void TestReports::rentalFieldsPrintDisplayText()
{
    addMixedRentals(*m_dir);
    m_dir->openModule();
    TRltConsAlug report;
    const QList<QStringList> rows = allDetailRows(ReportBuilder::build(report));
    QCOMPARE(rows.size(), 6);
    QCOMPARE(rows[0], (QStringList{"1", "ANA", "01/03/2026", "02/03/2026", "02/03/2026"}));
    QCOMPARE(rows[1], (QStringList{"2", "BRUNO", "10/03/2026", "11/03/2026", ""}));
    QCOMPARE(rows[4], (QStringList{"5", "ELISA", "", "", ""}));
}

// The member list takes the printer's current paper; the rental list imposes Letter.
void TestReports::paperFromPrinterOrImposed()
{
    // Forty records of each kind are more than one Letter page of 35 holds, so a wrong paper shows
    // up in the row and page counts and not only in the size.
    addMembers(*m_dir, 40);
    addRentals(*m_dir, 40);
    m_dir->openModule();
    TRltSocio socio;
    printing::ReportPreview::of(socio).printer().setPageSize(QPageSize(QPageSize::Letter));
    // The layout is asked for after the printer was changed, and the member list follows it.
    // toSize() rounds 215.9 x 279.4 to 216 x 279.
    QCOMPARE(socio.effectiveLayout().paper.toSize(), QSize(216, 279));
    QCOMPARE(detailRows(ReportBuilder::build(socio), 1).size(), 35); // Letter's figure

    TRltConsAlug aluguel;
    // The printer is set to A4 against the report's own paper, and the layout must not take it
    // over.
    printing::ReportPreview::of(aluguel).printer().setPageSize(QPageSize(QPageSize::A4));
    QCOMPARE(aluguel.effectiveLayout().paper, QSizeF(215.9, 279.4));
    printing::PreviewWindow *w = printing::ReportPreview::of(aluguel).openPreview();
    // Building may already be over when the preview opens. Waiting without this check would then
    // be for a signal that has gone by, and the loop would not end.
    if (!w->isComplete()) {
        QEventLoop loop;
        connect(w, &printing::PreviewWindow::buildFinished, &loop, &QEventLoop::quit);
        loop.exec();
    }
    QTemporaryDir tmp;
    const QString path = tmp.filePath(QStringLiteral("alugueis.pdf"));
    // The output is turned to a file before print() is called, so the pages end up in a PDF that
    // pdfinfo can examine and no printer is needed.
    printing::ReportPreview::of(aluguel).printer().setOutputFormat(QPrinter::PdfFormat);
    printing::ReportPreview::of(aluguel).printer().setOutputFileName(path);
    w->print();
    w->close();
    const QString info = runOutput(QStringLiteral("pdfinfo"), {path});
    // Letter is 8.5 x 11 inches, which is 612 x 792 points. This shows that the imposed paper
    // reached the printed output, although the printer had been set to A4.
    QVERIFY2(info.contains(QStringLiteral("612 x 792 pts (letter)")), qPrintable(info));
    // Forty rentals at 35 on the first Letter page leave 5 for a second one.
    QVERIFY2(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+2\\n"))), qPrintable(info));
    // The rental list has an empty caption, so the PDF should have no title. pdfinfo may then
    // leave the line out or print it blank, and both are accepted.
    QVERIFY(!info.contains(QStringLiteral("Title:")) ||
            info.contains(QRegularExpression(QStringLiteral("Title:\\s*\\n"))));
}

// Fixes the window's geometry in pixels, its texts, its columns and its tab order. Positions are
// absolute, so moving or resizing one control means changing its line here.
void TestReports::queryWindowLayout()
{
    m_dir->openModule();
    TFrmQryConsult w;
    QCOMPARE(w.size(), QSize(515 - 8, 441 - 27));
    QCOMPARE(w.windowTitle(), QStringLiteral("ZendraII - Consultas por ") +
                                  core::settings().authorSignature + QLatin1Char(' ') +
                                  core::settings().authorWebAddress);
    QCOMPARE(w.RadioGroup1->geometry(), QRect(8, 8, 161, 89));
    QCOMPARE(w.RadioGroup1->title(), QStringLiteral("Alugueis"));
    const QStringList items{"Todos", "Devolvidos", "Pendentes", "Atrassados"};
    // The order of the buttons matters beyond their look: the index of the chosen one is what
    // itemIndex() returns, and the other tests choose a filter by that number. The captions are
    // compared letter by letter as they appear on screen.
    for (int i = 0; i < 4; ++i)
        QCOMPARE(w.RadioGroup1Items[i]->text(), items[i]);
    QCOMPARE(w.itemIndex(), 0);
    QCOMPARE(w.Panel1->geometry(), QRect(178, 13, 321, 33));
    QCOMPARE(w.Panel1->text(), QStringLiteral("Consulta Dinâmica de Alugueis"));
    QCOMPARE(w.SpeedButton1->geometry(), QRect(178, 67, 113, 30));
    QCOMPARE(w.SpeedButton1->text(), QStringLiteral("&Imprimir"));
    QVERIFY(!w.SpeedButton1->icon().isNull());
    QCOMPARE(w.DBGrid1->geometry(), QRect(8, 104, 491, 297));
    const QStringList titles{"Controle", "Sócio", "Data do Aluguel", "Data Prevista",
                             "Data da Dev"};
    const QList<int> widths{46, 169, 85, 81, 71};
    QCOMPARE(w.DBGrid1->model()->columnCount(), 5);
    for (int c = 0; c < 5; ++c) {
        QCOMPARE(w.DBGrid1->model()->headerData(c, Qt::Horizontal).toString(), titles[c]);
        QCOMPARE(w.DBGrid1->horizontalHeader()->sectionSize(c), widths[c]);
    }
    // Neither the minimise nor the maximise bit may be set, so the two masked together must give
    // no flags at all.
    QCOMPARE(w.windowFlags() & Qt::WindowMinMaxButtonsHint, Qt::WindowFlags());
    QVERIFY(w.windowFlags() & Qt::WindowCloseButtonHint);

    // Tab goes from the radio group to the grid and back; the panel and the
    // flat button take no focus.
    w.show();
    // Key events go to the widget with the focus, and there is none until the window is active.
    // Only waiting for the window to be shown would leave focusWidget() null on a slow desktop.
    QVERIFY(QTest::qWaitForWindowActive(&w));
    w.RadioGroup1Items[0]->setFocus(Qt::TabFocusReason);
    QStringList visited;
    // Notes who has the focus and then presses Tab, three times. A grid normally uses Tab to go
    // from cell to cell; here one press has to leave it, so the third name is the radio group
    // again.
    for (int i = 0; i < 3; ++i) {
        visited << QApplication::focusWidget()->objectName();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    QCOMPARE(visited, (QStringList{"RadioGroup1Item0", "DBGrid1", "RadioGroup1Item0"}));
    // Ctrl+Tab and Ctrl+Shift+Tab leave the grid as well.
    for (const Qt::KeyboardModifiers modifiers :
         {Qt::KeyboardModifiers(Qt::ControlModifier), Qt::ControlModifier | Qt::ShiftModifier}) {
        // With only two stops in the window, going forward from the grid wraps round to the radio
        // group and going back leads there directly, so both key combinations must end on the same
        // button.
        w.DBGrid1->setFocus(Qt::TabFocusReason);
        QTest::keyClick(w.DBGrid1, Qt::Key_Tab, modifiers);
        QCOMPARE(QApplication::focusWidget(), w.RadioGroup1Items[0]);
    }
}

// choice is the index of the radio button, and controls are the codes expected for it. Late return
// does not matter: rental 4 came back after its due date and still counts as returned, not as
// overdue.
void TestReports::rentalReportPrintsGridRows_data()
{
    QTest::addColumn<int>("choice");
    QTest::addColumn<int>("overdue"); // rentals added after the six, all overdue
    QTest::addColumn<QStringList>("controls");
    QTest::newRow("Todos") << 0 << 0 << QStringList{"1", "2", "3", "4", "5", "6"};
    QTest::newRow("Devolvidos") << 1 << 0 << QStringList{"1", "4"};
    QTest::newRow("Pendentes") << 2 << 0 << QStringList{"2", "3", "5", "6"};
    QTest::newRow("Atrassados") << 3 << 0 << QStringList{"2"};
    // More rows than the grid counts at first: the walk reads the rest.
    QStringList many{"2"};
    for (int i = 7; i <= 306; ++i)
        many << QString::number(i);
    QTest::newRow("Atrassados, beyond the rows read at first") << 3 << 300 << many;
    QTest::newRow("Todos, beyond the rows read at first")
        << 0 << 300 << (QStringList{"1", "3", "4", "5", "6"} + many);
}

// Follows the user's path: choose a filter, press the print button, look at the preview. The rows
// in the preview must equal those of the grid, field by field and in the same order, because both
// read the same query.
void TestReports::rentalReportPrintsGridRows()
{
    QFETCH(int, choice);
    QFETCH(int, overdue);
    QFETCH(QStringList, controls);
    addMixedRentals(*m_dir);
    // Nothing is inserted for 0, since addRentals needs at least one row to write.
    if (overdue > 0)
        addRentals(*m_dir, overdue);
    // The expected codes are put together out of order in the data, so they are sorted here, by
    // number: as text, "10" would come before "2".
    std::sort(controls.begin(), controls.end(),
              [](const QString &a, const QString &b) { return a.toInt() < b.toInt(); });
    TDTModulo &module = m_dir->openModule();
    TRltConsAlug report;
    // The button previews the report this global pointer names, so it has to be set before the
    // click. It is cleared as soon as the click returns, as the report is a local object.
    RltConsAlug = &report;
    TFrmQryConsult w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // The first button is already chosen when the window opens, so only the other choices need a
    // click. The point is near the left edge, on the button's mark, not somewhere in the empty
    // part of the widget.
    if (choice != 0)
        QTest::mouseClick(w.RadioGroup1Items[choice], Qt::LeftButton, {}, QPoint(6, 8));
    QCOMPARE(w.itemIndex(), choice);
    auto controlsOf = [](const QList<QStringList> &rows) {
        QStringList controls;
        for (const QStringList &row : rows)
            controls << row[0];
        return controls;
    };
    // The grid may count only the first rows yet; printing asks for every one.
    const QStringList shownFirst = controlsOf(gridRows(w.DBGrid1));
    // The grid may know only the start of a long result at this moment, so what it shows is
    // compared with that many expected codes. The full comparison comes after printing.
    QCOMPARE(shownFirst, controls.mid(0, shownFirst.size()));

    // "&Imprimir" previews the rental list; it prints the grid's rows in its order.
    PreparedPages printed;
    whenShown([&] { return printing::ReportPreview::of(report).previewWindow(); },
              [&] {
                  printing::PreviewWindow *p = printing::ReportPreview::of(report).previewWindow();
                  // The spy is set up before asking whether the build is complete, so the signal
                  // cannot slip through between the question and the wait.
                  QSignalSpy built(p, &printing::PreviewWindow::buildFinished);
                  QVERIFY(p->isComplete() || built.wait(10000));
                  // The pages are taken out before the window is closed, because they belong to
                  // it, and are compared after the click has returned.
                  printed = p->document();
                  p->close();
              });
    QTest::mouseClick(w.SpeedButton1, Qt::LeftButton);
    RltConsAlug = nullptr;
    // Read a second time, now that printing has walked the query to its end: the 301 overdue
    // rentals are all counted here even if the first reading saw fewer.
    const QList<QStringList> grid = gridRows(w.DBGrid1);
    QCOMPARE(controlsOf(grid), controls);
    QCOMPARE(allDetailRows(printed), grid);
    // The grid followed the walk and is left on the last rental.
    QCOMPARE(module.QryAluguel.recNo(), int(grid.size()) - 1);
    QCOMPARE(w.DBGrid1->currentIndex().row(), int(grid.size()) - 1);
}

// Showing the window runs the query again only when something has been stored since the last time.
// The test covers a change made in this program, no change at all, and a change made from outside.
void TestReports::queryRunsAgainOnShowing()
{
    addMixedRentals(*m_dir);
    TDTModulo &module = m_dir->openModule();
    TFrmQryConsult w;
    w.show();
    QCOMPARE(w.DBGrid1->model()->rowCount(), 6);
    w.hide();
    // The rental goes in through the module's own table while the window is hidden, so only the
    // next showing can bring it into the grid, as the seventh row.
    module.TblAlug1.insert();
    module.TblAlug1.fieldByName(QStringLiteral("Socio")).setAsString(QStringLiteral("GIL"));
    module.TblAlug1.post();
    w.show();
    QCOMPARE(w.DBGrid1->model()->rowCount(), 7);
    QCOMPARE(gridRows(w.DBGrid1).last()[1], QStringLiteral("GIL"));

    // Nothing stored since: the query is not run again and keeps its cursor.
    module.QryAluguel.moveTo(3);
    w.hide();
    w.show();
    QCOMPARE(module.QryAluguel.recNo(), 3);
    // Another copy of the program stores a rental: it shows at the next showing.
    w.hide();
    // This INSERT goes straight to the table and not through the module, as a change by another
    // running program would. The module therefore has to notice it by itself.
    m_dir->exec(QStringLiteral("TblAlug"),
                QStringLiteral("INSERT INTO TblAlug (Socio) VALUES ('HUGO')"));
    w.show();
    QCOMPARE(w.DBGrid1->model()->rowCount(), 8);
    QCOMPARE(gridRows(w.DBGrid1).last()[1], QStringLiteral("HUGO"));
}

// Moving with the arrow keys chooses the button and applies its filter at once, without Enter or
// the space bar. Each key goes to the button chosen by the one before: down once gives Devolvidos
// with 2 rows, twice more passes Pendentes and ends on Atrassados with 1.
void TestReports::arrowKeysChooseFilter()
{
    addMixedRentals(*m_dir);
    m_dir->openModule();
    TFrmQryConsult w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    w.RadioGroup1Items[0]->setFocus();
    QTest::keyClick(w.RadioGroup1Items[0], Qt::Key_Down);
    QCOMPARE(w.itemIndex(), 1);
    QCOMPARE(w.DBGrid1->model()->rowCount(), 2); // returned rentals
    QTest::keyClick(w.RadioGroup1Items[1], Qt::Key_Down);
    QTest::keyClick(w.RadioGroup1Items[2], Qt::Key_Down);
    QCOMPARE(w.itemIndex(), 3);
    QCOMPARE(gridRows(w.DBGrid1),
             (QList<QStringList>{{"2", "BRUNO", "10/03/2026", "11/03/2026", ""}}));
}

// args holds what stands before the folder and the output file, which the test adds itself. The
// papers are written as pdfinfo words them. Fifty members need two pages, 39 and 11, so "Página 3"
// must not occur; the absent texts of the pending choice are the two members who returned their
// films.
void TestReports::toolWritesPdf_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("pages");
    QTest::addColumn<QString>("paper");
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<QStringList>("absent");
    QTest::newRow("member list") << QStringList{"socio"} << "2"
                                 << "595.276 x 841.89 pts (A4)"
                                 << QStringList{"Relação de Clientes Cadastrados",
                                                "Código",
                                                "Nome",
                                                "Data de Nasc.",
                                                "CPF",
                                                "SOCIO 001",
                                                "SOCIO 050",
                                                "Página 1",
                                                "Página 2",
                                                "Zendra Sistemas Ltda"}
                                 << QStringList{"Página 3"};
    QTest::newRow("film list") << QStringList{"filme"} << "1"
                               << "595.276 x 841.89 pts (A4)"
                               << QStringList{"Relação de Filmes", "Título",
                                              "Categoria",         "Gênero",
                                              "O ÚLTIMO VOO",      "LANÇAMENTO",
                                              "Página 1"}
                               << QStringList{"Página 2"};
    QTest::newRow("rentals, pending") << QStringList{"aluguel", "--filtro", "pendentes"} << "1"
                                      << "612 x 792 pts (letter)"
                                      << QStringList{"Consulta Dinâmica de Aluguel",
                                                     "Controle",
                                                     "Sócio",
                                                     "Data Aluguel",
                                                     "Data Prev. Dev.",
                                                     "Data da Devolução",
                                                     "BRUNO",
                                                     "FABIO"}
                                      << QStringList{"ANA", "DIEGO"};
    QTest::newRow("rentals, all") << QStringList{"aluguel"} << "1"
                                  << "612 x 792 pts (letter)"
                                  << QStringList{"ANA", "DIEGO", "02/03/2026"} << QStringList{};
}

// Runs the real program on the test's tables and judges the PDF with outside tools: pdfinfo for
// pages and paper, pdftotext for the texts. Nothing is taken from the classes of this process, so
// it checks the whole path from command line to file.
void TestReports::toolWritesPdf()
{
    QFETCH(QStringList, args);
    QFETCH(QString, pages);
    QFETCH(QString, paper);
    QFETCH(QStringList, texts);
    QFETCH(QStringList, absent);
    addSmallShop(*m_dir, 50);
    QTemporaryDir out;
    const QString pdf = out.filePath(QStringLiteral("relatorio.pdf"));
    // The order on the command line is kind and options, then where the tables are, then the
    // output file. QFETCH made args a local copy, so adding to it leaves the test table as it was.
    const ToolRun run = runTool(args << m_dir->toolLocation() << pdf);
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    QVERIFY(run.out.contains(QStringLiteral("Relatório gravado")));
    const QString info = runOutput(QStringLiteral("pdfinfo"), {pdf});
    QVERIFY2(info.contains(
                 QRegularExpression(QStringLiteral("Pages:\\s+") + pages + QStringLiteral("\\n"))),
             qPrintable(info));
    QVERIFY2(info.contains(QStringLiteral("Page size:       ") + paper), qPrintable(info));
    // The -layout option keeps the words of a line side by side, so captions of several words such
    // as "Data Prev. Dev." can be found as one string.
    const QString text = runOutput(QStringLiteral("pdftotext"),
                                   {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    for (const QString &t : texts)
        QVERIFY2(text.contains(t), qPrintable(t));
    for (const QString &t : absent)
        QVERIFY2(!text.contains(t), qPrintable(t));
}

// A full disk: a clear message, exit status 1, and no file (nor a temporary one) left.
void TestReports::receiptToolPdf_data()
{
    // Options are given in both forms, "--papel 80mm" and "--papel=A4", so both ways of reading
    // them are covered. The rental's code must stay the last word of args, because the test reads
    // it from there. amounts leaves out the "R$ " in front, and withQr says whether something
    // remains to be paid, and with it a code to scan.
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QStringList>("amounts");
    QTest::addColumn<bool>("withQr");
    QTest::newRow("80 mm roll") << QStringList{"recibo", "--papel", "80mm", "1"}
                                << QStringList{"8,50",     "5,00",      "13,50", "9,00",
                                               "22,50",    "10,00",     "20,00", "4,00",
                                               "1.234,56", "-1.234,56", "14,00"}
                                << true;
    QTest::newRow("A4") << QStringList{"recibo", "--papel=A4", "1"}
                        << QStringList{"8,50", "22,50", "1.234,56", "14,00"} << true;
    QTest::newRow("one payment, paper of the settings")
        << QStringList{"recibo", "--pagamento", "1", "1"} << QStringList{"10,00", "20,00", "8,50"}
        << true;
    // Rental 2 has 0,00 left to pay. A code for nothing would be of no use, so the receipt must
    // carry none.
    QTest::newRow("a rental paid whole: no code")
        << QStringList{"recibo", "2"} << QStringList{"5,00", "0,00"} << false;
}

// The receipt in PDF: its paper (80 mm wide and as long as its content, or
// A4), every amount as pdftotext reads it, and its QR code as zbarimg reads it.
void TestReports::receiptToolPdf()
{
    // Runs the tool and also builds the same receipt in this process, since a roll has no standard
    // length: the size the PDF must have is taken from the pages built here. The amounts and the
    // QR code are then read back from the PDF itself.
    QFETCH(QStringList, args);
    QFETCH(QStringList, amounts);
    QFETCH(bool, withQr);
    addMoneyShop(*m_dir);
    QTemporaryDir out;
    const QString pdf = out.filePath(QStringLiteral("recibo.pdf"));
    const ToolRun run = runTool(QStringList(args) << m_dir->toolLocation() << pdf);
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));

    // The same receipt built here gives the paper.
    m_dir->openModule();
    auto ledger = m_dir->ledger();
    // The folder's settings; on the server, those beside the tool.
    const core::ShopSettings shop = core::ShopSettings::load(
        m_dir->onServer() ? qEnvironmentVariable("ZENDRA_BIN_DIR") + QStringLiteral("/ZendraII.ini")
                          : QFINDTESTDATA("golden/caixa-a4/loja.ini"));
    TRltRecibo::Options o;
    // These options repeat by hand what the tool reads from args. With no paper named the tool
    // goes by the settings, which the test expects to be the 80 mm roll.
    o.controle = args.last().toLongLong();
    o.paper = args.contains(QLatin1String("--papel=A4")) ? core::ReceiptPaper::A4
                                                         : core::ReceiptPaper::Roll80mm;
    if (args.contains(QLatin1String("--pagamento")))
        o.payment = 1;
    const PreparedPages doc = ReportBuilder::build(TRltRecibo(*ledger, shop, o));
    // A receipt is one page, whatever its length; a roll has no page breaks.
    QCOMPARE(int(doc.pages.size()), 1);
    const QString info = runOutput(QStringLiteral("pdfinfo"), {pdf});
    static const QRegularExpression size(QStringLiteral("Page size:\\s+([\\d.]+) x ([\\d.]+) pts"));
    const QRegularExpressionMatch m = size.match(info);
    QVERIFY2(m.hasMatch(), qPrintable(info));
    const double mm = 25.4 / 72;
    // pdfinfo gives points and the document millimetres, so the size is converted, and a hundredth
    // of a millimetre is left for the rounding in its output.
    QVERIFY2(qAbs(m.captured(1).toDouble() * mm - doc.paper.width()) < 0.01, qPrintable(info));
    QVERIFY2(qAbs(m.captured(2).toDouble() * mm - doc.paper.height()) < 0.01, qPrintable(info));
    if (o.paper == core::ReceiptPaper::Roll80mm) {
        QCOMPARE(doc.paper.width(), 80.0);
        // As long as its content: the last line, its margin, nothing more.
        double lowest = 0;
        for (const PageItem &item : doc.pages[0].items)
            lowest = std::max(lowest, item.kind == ItemKind::QrCode ? item.y2 : item.y);
        QVERIFY2(doc.paper.height() - lowest < 10, qPrintable(QString::number(lowest)));
    } else {
        QCOMPARE(doc.paper, QSizeF(210, 297));
    }

    // Amounts may be set with a no-break space, so that a line does not end between "R$" and the
    // number. It is turned into a plain blank, to let the search below use ordinary strings.
    const QString text = runOutput(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")})
                             .replace(QChar(0x00A0), QLatin1Char(' '));
    // The sign of a reversal stands after the currency, so the text looked for is "R$ -1.234,56".
    // The whole text is printed on failure, as the missing amount alone would say little.
    for (const QString &a : std::as_const(amounts))
        QVERIFY2(text.contains(QStringLiteral("R$ ") + a), qPrintable(a + "\n" + text));
    QVERIFY(text.contains(QStringLiteral("Não é documento fiscal")));

    // The files carry the shop's settings; the server's tool reads its own.
    if (m_dir->onServer())
        return;
    QVERIFY(text.contains(QStringLiteral("Vídeo Estação Três Corações")));
    QProcess render;
    // The page is drawn as a picture because zbarimg reads images and not PDF. At 200 dots per
    // inch the code has enough pixels to be read, and -singlefile gives the plain name page.png
    // with no page number in it.
    render.start(QStringLiteral("pdftoppm"),
                 {QStringLiteral("-r"), QStringLiteral("200"), QStringLiteral("-png"),
                  QStringLiteral("-singlefile"), pdf, out.filePath(QStringLiteral("page"))});
    QVERIFY(render.waitForFinished());
    const QString read =
        runOutput(QStringLiteral("zbarimg"), {QStringLiteral("--raw"), QStringLiteral("-q"),
                                              out.filePath(QStringLiteral("page.png"))})
            .trimmed();
    // With nothing left to pay the scan must find no code at all, and the rest of the test, which
    // compares the payload, does not apply.
    if (!withQr) {
        QVERIFY2(read.isEmpty(), qPrintable(read));
        return;
    }
    // The expected payload is made from the same shop settings as the receipt. The amount is in
    // centavos: 22,50 less the 14,00 on the receipt leaves 8,50, so 850. The identifier ends in
    // the rental's number, and each case that gets this far is for rental 1.
    core::PixCharge charge;
    charge.key = *shop.pixKey;
    charge.centavos = 850;
    charge.merchantName = shop.name;
    charge.merchantCity = shop.city;
    charge.transactionId = QStringLiteral("ALUG1");
    QCOMPARE(read, core::brCodePayload(charge));
    QVERIFY(text.contains(QStringLiteral("Pix Copia e Cola")));
}

void TestReports::closingTotalsMatchTheTables_data()
{
    // The day without payments is there for the empty sums: each method must still be listed, with
    // zero, and the drawer must hold just the opening float.
    QTest::addColumn<QDate>("day");
    QTest::newRow("a day with reversals") << QDate(2026, 3, 15);
    QTest::newRow("a day with none") << QDate(2026, 3, 12);
    QTest::newRow("a day without payments") << QDate(2026, 3, 13);
}

// The closing's sums against the payments table read straight, on either engine.
void TestReports::closingTotalsMatchTheTables()
{
    // Adds the payments up a second time from raw rows, in the simplest way possible, and compares
    // that with the report's totals. As it goes through the tables and not through the ledger, a
    // mistake in the ledger's queries is not repeated here.
    QFETCH(QDate, day);
    addMoneyShop(*m_dir);
    m_dir->openModule();
    auto ledger = m_dir->ledger();
    // The opening float is 2500 centavos, R$ 25,00. The sums do not depend on the shop, so empty
    // settings do.
    const TRltCaixa closing(*ledger, core::ShopSettings(),
                            TRltCaixa::Options{day, 2500, core::ReceiptPaper::A4, printedAt});
    const TRltCaixa::Totals t = closing.totals();

    QMap<QString, qint64> perMethod;
    qint64 all = 0, cashIn = 0, cashOut = 0;
    // Payments store date and time in one text, so the day is matched by its start, with the blank
    // after it: "2026-03-15 " and then the time.
    const QString prefix = day.toString(Qt::ISODate) + QLatin1Char(' ');
    for (const QVariantList &row : m_dir->rows(QStringLiteral("TblPagamento"))) {
        if (!row.at(2).toString().startsWith(prefix))
            continue;
        const qint64 valor = row.at(3).toLongLong();
        // The amounts are signed, so a reversal lowers the sum of its method and of the day by
        // itself.
        perMethod[row.at(4).toString()] += valor;
        all += valor;
        // For cash both directions are kept apart, because the drawer report shows what went in
        // and what came out. A reversed payment of 850 adds 850 to each, and does not cancel to
        // nothing as it does in the sum.
        if (row.at(4).toString() == QLatin1String("Dinheiro"))
            (valor >= 0 ? cashIn : cashOut) += qAbs(valor);
    }
    QCOMPARE(t.day, all);
    // The four methods are listed even on a day when some were not used. value() gives 0 for a
    // method that no row had, so those are compared with zero.
    QCOMPARE(int(t.perMethod.size()), 4);
    for (const auto &[method, sum] : t.perMethod)
        QCOMPARE(sum, perMethod.value(method));
    QCOMPARE(t.cashIn, cashIn);
    QCOMPARE(t.cashOut, cashOut);
    QCOMPARE(t.expectedInDrawer, 2500 + cashIn - cashOut);

    int rentals = 0, returns = 0;
    for (const QVariantList &row : m_dir->rows(QStringLiteral("TblAlug"))) {
        // Column 2 is the day the rental was made and column 4 the day it came back. One rental
        // may count in both, and a null date equals no day.
        rentals += row.at(2).toDate() == day ? 1 : 0;
        returns += row.at(4).toDate() == day ? 1 : 0;
    }
    QCOMPARE(t.rentals, rentals);
    QCOMPARE(t.returns, returns);
    // Plain figures for one day, in case both sides went wrong in the same way, for instance by
    // reading no rows. The day's six payments add up to 8,50 - 8,50 + 4,00 + 5,00 + 1.234,56 -
    // 1.234,56 = 9,00, so 900; cash is 8,50 + 5,00 in and 8,50 out, which leaves 3000 in the
    // drawer.
    if (day == QDate(2026, 3, 15)) {
        QCOMPARE(t.day, 900);
        QCOMPARE(t.expectedInDrawer, 2500 + 1350 - 850);
    }
}

// The day's payments as a spreadsheet, in time order, amounts as typed.
void TestReports::closingToolCsv()
{
    // The same command that writes a PDF writes a spreadsheet here, because the output name ends
    // in .csv.
    addMoneyShop(*m_dir);
    QTemporaryDir out;
    const QString csv = out.filePath(QStringLiteral("caixa.csv"));
    const ToolRun run = runTool(QStringList{"caixa", "--fundo", "100,00", "2026-03-15"}
                                << m_dir->toolLocation() << csv);
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    const QList<QStringList> rows = readCsv(readFile(csv));
    // The header and the six payments of the day.
    QCOMPARE(rows.size(), 7);
    QCOMPARE(rows[0].first(), QStringLiteral("Código"));
    QStringList codes, amounts;
    for (const QStringList &r : rows.mid(1)) {
        codes << r[0];
        amounts << r[5];
    }
    // Payments 6 and 7 come first although their codes are higher: the order is that of the time
    // of payment, not of the code.
    QCOMPARE(codes, (QStringList{"6", "7", "2", "3", "4", "5"}));
    QCOMPARE(amounts, (QStringList{"8,50", "-8,50", "4,00", "5,00", "1.234,56", "-1.234,56"}));
    // The third line is payment 7, the reversal. It names the payment it takes back, 6, and next
    // to it the reason that was typed.
    QCOMPARE(rows[2][8], QStringLiteral("6"));
    QCOMPARE(rows[2][9], QStringLiteral("DESISTIU"));
}

void TestReports::toolOnFullDisk()
{
    // The PDF of 2000 members, 47 pages, has to be too large for this 64 KB disk; a much shorter
    // list might fit and the test would lose its point. The tables stay in their usual folder, so
    // only the writing of the output can fail.
    FullDisk disk(QStringLiteral("64k"));
    FULL_DISK(disk);
    addMembers(*m_dir, 2000);
    const QString pdf = disk.filePath(QStringLiteral("socios.pdf"));
    const ToolRun run =
        runTool(QStringList{QStringLiteral("socio")} << m_dir->toolLocation() << pdf);
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.err.contains(QStringLiteral("Não foi possível gravar o arquivo PDF \"%1\": não há "
                                             "mais espaço livre no disco.")
                                  .arg(pdf)),
             qPrintable(run.err));
    QVERIFY(!run.out.contains(QStringLiteral("Relatório gravado")));
    // Neither a half-written PDF nor a temporary file may stay behind, so the disk must be as
    // empty as before the run.
    QCOMPARE(disk.entries(), QStringList());
}

// The loader's memory bound admits the largest saved pages the program
// makes: the member list of a million members, 23,256 pages of full-length
// names (a full page counted as the loader counts it).
void TestReports::savedPagesBoundAdmitsMillionMembers()
{
    // Names of 40 characters make the pages as heavy as the list can have them. A hundred members
    // fill page 1 with 39 and page 2 with 43, and leave 18 for a third, so page 2 is sure to be
    // full.
    insertRows(*m_dir, QStringLiteral("TblSocio"), QStringLiteral("Nome, Data, CPF"), 100,
               [](int i) {
                   return QStringLiteral("('%1', '1980-01-01', '123.456.789-01')")
                       .arg(QString(40, QLatin1Char('A' + i % 26)));
               });
    m_dir->openModule();
    TRltSocio report;
    PreparedPages doc = ReportBuilder::build(report);
    QVERIFY(doc.pages.size() >= 3);
    // Copied before the list is cleared, since a reference would be left pointing at nothing.
    const printing::PreparedPage full = doc.pages[1];
    doc.pages.clear();
    // What the document costs without any page, measured first so that subtracting it leaves the
    // cost of the page alone. Multiplying the whole figure by the page count would count the fonts
    // and the rest thousands of times.
    const qint64 header = printing::pagesfile::loadedBytes(doc);
    doc.pages = {full};
    const qint64 perPage = printing::pagesfile::loadedBytes(doc) - header;
    // Page 1 takes 39 members and each later one 43, so a million need 1 + 999,961 / 43 rounded
    // up, which is 23,256 pages. The test works the size out from one page instead of building
    // them all.
    QVERIFY(header + 23256 * perPage < printing::pagesfile::maxLoadedBytes);
}

// The display list as text: a line per page and per item, positions in millimetres.
QString displayList(const PreparedPages &doc)
{
    // This wording is the format of each expected.txt, so a change to a word, a blank or the
    // number of decimals here makes all the golden cases fail until they are written again.
    QString out;
    QTextStream t(&out);
    t << "paper " << doc.paper.width() << " x " << doc.paper.height() << " \"" << doc.title
      << "\"\n";
    for (size_t p = 0; p < doc.pages.size(); ++p) {
        t << "page " << p + 1 << '\n';
        for (const PageItem &item : doc.pages[p].items) {
            // Two fixed decimals keep differences far below what a printer can show out of the
            // comparison, and make 10 read as 10.00 in each file.
            const auto mm = [](double v) { return QString::number(v, 'f', 2); };
            // Lines and QR codes are dealt with before the font is looked up, because the font
            // index has a meaning only for texts.
            if (item.kind == ItemKind::Line) {
                t << "  line " << mm(item.x) << ' ' << mm(item.y) << ' ' << mm(item.x2) << ' '
                  << mm(item.y2) << " width " << mm(item.lineWidth) << '\n';
                continue;
            }
            if (item.kind == ItemKind::QrCode) {
                t << "  qrcode " << mm(item.x) << ' ' << mm(item.y) << ' ' << mm(item.x2) << ' '
                  << mm(item.y2) << " \"" << item.text << "\"\n";
                continue;
            }
            const printing::FontSpec &f = doc.fonts.at(item.font);
            // The stream keeps its number base, so it is set back to decimal right after the
            // colour; otherwise later page numbers and font sizes would come out in hexadecimal.
            t << "  text " << mm(item.x) << ' ' << mm(item.y) << " anchor " << int(item.anchor)
              << " font " << f.family << ' ' << f.pointSize << (f.bold ? " bold" : "")
              << (f.italic ? " italic" : "") << " colour " << Qt::hex << item.color << Qt::dec
              << " \"" << item.text << "\"\n";
        }
    }
    return out;
}

void TestReports::goldenCases_data()
{
    QTest::addColumn<QString>("folder");
    // The cases are whatever folders lie under golden, so a new one is picked up without touching
    // this code. The folder's name becomes the name of the case.
    const QDir golden(QFINDTESTDATA("golden"));
    for (const QString &name : golden.entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        QTest::newRow(qPrintable(name)) << golden.filePath(name);
}

// Rows in, the expected display list out: one folder per case.
void TestReports::goldenCases()
{
    // A folder holds the words of the report in the file "report", the rows as SQL files named
    // after their tables, the expected list and, for the money kinds, loja.ini. The case fills the
    // tables, builds the report and compares its display list with the stored one.
    QFETCH(QString, folder);
    const QDir dir(folder);
    // A file that is missing reads as an empty string. For "report" that ends in the check for an
    // unknown kind, and for expected.txt in a check of its own below.
    auto read = [&dir](const QString &name) {
        QFile f(dir.filePath(name));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    };
    const QStringList report = read(QStringLiteral("report")).trimmed().split(QLatin1Char(' '));
    const ReportKind *kind = findReportKind(report[0]);
    QVERIFY2(kind && kind->make, qPrintable(report[0]));
    const bool money = kind->readsMoney;
    for (const QString &sql : dir.entryList({QStringLiteral("Tbl*.sql")}, QDir::Files))
        m_dir->exec(QFileInfo(sql).baseName(), read(sql));
    m_dir->openModule();
    // Declared before the report, so that it is destroyed after it: the report reads from the
    // ledger it was given.
    std::unique_ptr<store::money::Ledger> ledger;
    if (money)
        ledger = m_dir->ledger();
    const std::unique_ptr<printing::Report> r =
        reportOfKind(report, ledger.get(), dir.filePath(QStringLiteral("loja.ini")));
    // For the rental list the second word is a filter, not a paper. It has to be put on the query
    // before the build, which prints whatever rows the query then holds.
    if (!money && report.size() > 1) {
        const auto filter = rentalFilterFromName(report[1].trimmed());
        QVERIFY(filter);
        applyRentalFilter(DTModulo->QryAluguel, *filter);
    }
    const QString built = displayList(ReportBuilder::build(*r));
    // With ZENDRA_UPDATE_GOLDEN set to 1 the case stores what it built and compares nothing. The
    // new files then have to be looked through by hand, as a run in this mode passes whatever the
    // report looks like.
    if (qgetenv("ZENDRA_UPDATE_GOLDEN") == "1") {
        QFile out(dir.filePath(QStringLiteral("expected.txt")));
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(built.toUtf8());
        return;
    }
    const QString expected = read(QStringLiteral("expected.txt"));
    // Without this, a new folder with no expected file would fail with a long comparison against
    // nothing instead of saying what is missing.
    QVERIFY2(!expected.isEmpty(), "no expected.txt");
    // Compared as lists of lines, so that a failure names the first line that differs and not two
    // long texts.
    QCOMPARE(built.split(QLatin1Char('\n')), expected.split(QLatin1Char('\n')));
}

// Words that start with @ are replaced by the test: @DIR by the tables, @MONEY by the tables with
// the money shop in them, @EMPTY by a folder with nothing in it and @OUT by the output file. Exit
// status 2 stands for a command line that makes no sense, 1 for a sound one whose work could not
// be done.
void TestReports::toolRefusesBadInput_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("message");
    QTest::newRow("no arguments") << QStringList{} << 2 << "Uso: zendra-print";
    QTest::newRow("unknown report")
        << QStringList{"clientes", "@DIR", "@OUT"} << 2 << "Relatório desconhecido: \"clientes\"";
    QTest::newRow("unknown filter") << QStringList{"aluguel", "--filtro", "velhos", "@DIR", "@OUT"}
                                    << 2 << "Filtro desconhecido: \"velhos\"";
    QTest::newRow("filter on members") << QStringList{"socio", "--filtro", "todos", "@DIR", "@OUT"}
                                       << 2 << "só vale para o relatório \"aluguel\"";
    // The option stands last with nothing after it, so there is no next word that could be taken
    // for its value by mistake.
    QTest::newRow("filter without value")
        << QStringList{"aluguel", "@DIR", "@OUT", "--filtro"} << 2 << "Falta o valor de --filtro";
    QTest::newRow("too few arguments")
        << QStringList{"socio"} << 2 << "Número de argumentos errado";
    QTest::newRow("missing directory") << QStringList{"socio", "/nonexistent/zendra", "@OUT"} << 1
                                       << "A pasta \"/nonexistent/zendra\" não existe";
    QTest::newRow("directory without tables")
        << QStringList{"socio", "@EMPTY", "@OUT"} << 1 << "Não foi possível abrir as tabelas";
    QTest::newRow("output cannot be written")
        << QStringList{"socio", "@DIR", "/nonexistent/dir/x.pdf"} << 1
        << "Não foi possível criar o arquivo PDF";
    QTest::newRow("receipt of a rental that does not exist")
        << QStringList{"recibo", "99", "@MONEY", "@OUT"} << 1 << "O aluguel nº 99 não existe";
    // The payment has to belong to the rental named beside it; otherwise one member's receipt
    // could show another's payment.
    QTest::newRow("receipt of another rental's payment")
        << QStringList{"recibo", "--pagamento", "3", "1", "@MONEY", "@OUT"} << 1
        << "O pagamento nº 3 não é do aluguel nº 1";
    QTest::newRow("receipt from a folder without tables")
        << QStringList{"recibo", "1", "@EMPTY", "@OUT"} << 1 << "Não foi possível abrir as tabelas";
    QTest::newRow("closing from a folder without tables")
        << QStringList{"caixa", "2026-03-15", "@EMPTY", "@OUT"} << 1
        << "Não foi possível abrir as tabelas";
    // Written in the right form, but February has no 30th. The next case is a real day in the
    // wrong form, so the two together cover both ways a date can be refused.
    QTest::newRow("closing of no such day") << QStringList{"caixa", "2026-02-30", "@MONEY", "@OUT"}
                                            << 2 << "Data inválida: \"2026-02-30\"";
    QTest::newRow("closing of a day typed dd/mm")
        << QStringList{"caixa", "15/03/2026", "@MONEY", "@OUT"} << 2 << "use AAAA-MM-DD";
    QTest::newRow("receipt of a rental not a number")
        << QStringList{"recibo", "1a", "@MONEY", "@OUT"} << 2 << "Número de aluguel inválido";
    QTest::newRow("receipt without its rental nor folder")
        << QStringList{"recibo", "@OUT"} << 2 << "Número de argumentos errado";
    QTest::newRow("unknown paper") << QStringList{"recibo", "--papel", "A5", "1", "@MONEY", "@OUT"}
                                   << 2 << "Papel desconhecido: \"A5\"";
    QTest::newRow("paper without value") << QStringList{"recibo", "1", "@MONEY", "@OUT", "--papel"}
                                         << 2 << "Falta o valor de --papel";
    QTest::newRow("float on a receipt")
        << QStringList{"recibo", "--fundo", "10,00", "1", "@MONEY", "@OUT"} << 2
        << "só vale para \"caixa\"";
    QTest::newRow("payment on a closing")
        << QStringList{"caixa", "--pagamento", "1", "2026-03-15", "@MONEY", "@OUT"} << 2
        << "só vale para \"recibo\"";
    QTest::newRow("paper on the member list")
        << QStringList{"socio", "--papel", "A4", "@DIR", "@OUT"} << 2
        << "só vale para \"recibo\" e \"caixa\"";
    // The thousands points are not in groups of three, so this is not an amount, and the tool must
    // not guess one from it.
    QTest::newRow("float not an amount")
        << QStringList{"caixa", "--fundo", "1.2.3", "2026-03-15", "@MONEY", "@OUT"} << 2
        << "Fundo de caixa inválido";
    QTest::newRow("payment code not a number")
        << QStringList{"recibo", "--pagamento", "-2", "1", "@MONEY", "@OUT"} << 2
        << "Código de pagamento inválido";
}

// Builds the real command line from the case, runs it, and checks both the status and the message,
// since a refusal for the wrong reason would give the same status.
void TestReports::toolRefusesBadInput()
{
    QFETCH(QStringList, args);
    QFETCH(int, exitCode);
    QFETCH(QString, message);
    QTemporaryDir empty;
    QTemporaryDir out;
    QStringList given;
    // Only cases that mention @MONEY pay for filling the shop. It has to be done before the tool
    // runs, and its rental 1 and payment 3 are what the receipt cases refer to.
    if (args.contains(QLatin1String("@MONEY")))
        addMoneyShop(*m_dir);
    for (const QString &a : std::as_const(args)) {
        if (a == QLatin1String("@DIR") || a == QLatin1String("@MONEY"))
            given << m_dir->toolLocation();
        else if (a == QLatin1String("@EMPTY"))
            given << empty.path();
        else if (a == QLatin1String("@OUT"))
            given << out.filePath(QStringLiteral("x.pdf"));
        else
            given << a;
    }
    const ToolRun run = runTool(given);
    QCOMPARE(run.exitCode, exitCode);
    QVERIFY2(run.err.contains(message), qPrintable(run.err));
    // A refused run must leave no output file, not even an empty one that somebody could take for
    // the report.
    QVERIFY(!QFile::exists(out.filePath(QStringLiteral("x.pdf"))));
}

// The companion program's PDF file is sound, embeds its fonts, keeps every
// text with its accents (and an emoji) and puts each text where the pages have it.
void TestReports::toolPdfMatchesPages_data()
{
    // The three lists with their papers. The kind is used twice, to build the pages here and as
    // the first word for the tool.
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("paper");
    QTest::newRow("member list") << "socio"
                                 << "595.276 x 841.89 pts (A4)";
    QTest::newRow("film list") << "filme"
                               << "595.276 x 841.89 pts (A4)";
    QTest::newRow("rental list") << "aluguel"
                                 << "612 x 792 pts (letter)";
}

void TestReports::toolPdfMatchesPages()
{
    QFETCH(QString, kind);
    QFETCH(QString, paper);
    // The emoji lies outside the first 65,536 characters of Unicode, so it takes two units in a
    // QString and as a rule a second font. It tests that such a text is neither cut in the middle
    // nor lost when it is copied from the PDF.
    const QString name = QStringLiteral("JOSÉ 😀 CONCEIÇÃO");
    addMembers(*m_dir, 45);
    m_dir->exec(QStringLiteral("TblSocio"),
                QStringLiteral("INSERT INTO TblSocio (Nome) VALUES ('%1')").arg(name));
    m_dir->exec(QStringLiteral("TblFilme"),
                QStringLiteral("INSERT INTO TblFilme (Titulo, Categoria, Genero) VALUES "
                               "('O ÚLTIMO VOO', 'LANÇAMENTO', 'AÇÃO')"));
    m_dir->exec(
        QStringLiteral("TblAlug"),
        QStringLiteral("INSERT INTO TblAlug (Socio, Data) VALUES ('%1', '2026-03-01')").arg(name));
    addMixedRentals(*m_dir);
    m_dir->openModule();
    const std::unique_ptr<printing::Report> report = reportOfKind(kind);
    // The pages built in this process are the reference. The tool reads the same tables, so each
    // text in its PDF should lie where these pages have it.
    const PreparedPages doc = ReportBuilder::build(*report);

    QTemporaryDir out;
    const QString pdf = out.filePath(QStringLiteral("relatorio.pdf"));
    const ToolRun run = runTool(QStringList{kind} << m_dir->toolLocation() << pdf);
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));

    QProcess check;
    // Checks the structure of the file itself, which a viewer that repairs small faults while
    // reading might not show.
    check.start(QStringLiteral("qpdf"), {QStringLiteral("--check"), pdf});
    QVERIFY(check.waitForFinished());
    QVERIFY2(check.exitCode() == 0, check.readAllStandardOutput().constData());
    const QString info = runOutput(QStringLiteral("pdfinfo"), {pdf});
    QVERIFY2(info.contains(QStringLiteral("Page size:       ") + paper), qPrintable(info));

    // Every font embedded, as a subset, with its map back to Unicode.
    const QStringList fonts =
        runOutput(QStringLiteral("pdffonts"), {pdf}).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // The first two lines of pdffonts are its heading and a rule, so at least four lines mean at
    // least two fonts.
    QVERIFY2(fonts.size() >= 4, qPrintable(fonts.join(QLatin1Char('\n'))));
    // The three words are the columns for embedded, subset and Unicode map. Without the first the
    // page could look different on another computer; without the last the text could not be
    // searched or copied.
    for (const QString &line : fonts.mid(2))
        QVERIFY2(line.contains(QRegularExpression(QStringLiteral("yes\\s+yes\\s+yes"))),
                 qPrintable(line));

    const QString text = runOutput(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    if (kind != QLatin1String("filme"))
        QVERIFY2(text.contains(name), qPrintable(text));
    else
        QVERIFY(text.contains(QStringLiteral("O ÚLTIMO VOO")));

    // Goes through the texts of every page and looks for each in the PDF within a tenth of a
    // millimetre. Blank texts are passed over, as they leave no word to find and pdfHasItem needs
    // at least one.
    const QList<PdfWord> words = pdfWords(pdf);
    for (int p = 1; p <= int(doc.pages.size()); ++p)
        for (const PageItem &item : doc.pages[size_t(p - 1)].items)
            if (item.kind == ItemKind::Text && !item.text.trimmed().isEmpty())
                QVERIFY2(pdfHasItem(words, p, item, 0.1),
                         qPrintable(QStringLiteral("page %1: \"%2\" at %3, %4")
                                        .arg(p)
                                        .arg(item.text)
                                        .arg(item.x)
                                        .arg(item.y)));
}

void TestReports::csvKeepsAwkwardFieldsExactly_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("written"); // what a spreadsheet reads back
    // For names that must come back from the file unchanged, however much quoting they need on the
    // way.
    auto same = [](const char *tag, const QString &name) { QTest::newRow(tag) << name << name; };
    same("plain", QStringLiteral("ANA"));
    same("semicolon", QStringLiteral("SILVA; FILHOS"));
    same("quotes", QStringLiteral("O \"BAIXINHO\" DA \"VILA\""));
    same("starts with a quote", QStringLiteral("\"ANA"));
    same("line break", QStringLiteral("LINHA 1\nLINHA 2"));
    same("CR LF", QStringLiteral("A\r\nB"));
    same("accents and emoji", QStringLiteral("JOÃO ÇÉU 🎬🍿"));
    same("blank around", QStringLiteral("  ANA  "));
    // A leading minus is allowed as long as the whole field is a number, so that negative amounts
    // remain numbers in the spreadsheet. The three forms are a whole number, decimals with a
    // comma, and thousands with points.
    same("plain negative number", QStringLiteral("-12"));
    same("negative with decimals", QStringLiteral("-12,50"));
    same("negative amount with thousands", QStringLiteral("-1.234,56"));
    same("hyphen inside", QStringLiteral("ANA-MARIA"));
    // A field a spreadsheet would run as a formula is written as text.
    auto text = [](const char *tag, const QString &name) {
        // Here an apostrophe is expected in front, which makes a spreadsheet take the field as
        // text. Only the field's start decides, so a hyphen or an equals sign further in does not
        // bring one.
        QTest::newRow(tag) << name << QLatin1Char('\'') + name;
    };
    text("hyperlink formula", QStringLiteral("=HYPERLINK(\"http://x\";\"clique\")"));
    text("command with plus", QStringLiteral("+cmd|' /C calc'!A0"));
    text("at sign", QStringLiteral("@SUM(1+1)"));
    text("minus formula", QStringLiteral("-2+3+cmd|' /C calc'!A0"));
    // It begins like a number, but the points do not part groups of three digits, so it is not
    // accepted as an amount and gets the apostrophe.
    text("minus and dots not in threes", QStringLiteral("-1.23.4"));
    text("leading tab", QStringLiteral("\t=1+1"));
    text("leading carriage return", QStringLiteral("\r=1+1"));
}

void TestReports::csvKeepsAwkwardFieldsExactly()
{
    QFETCH(QString, name);
    QFETCH(QString, written);
    QString literal = name;
    // Within an SQL text an apostrophe is written twice. Several of the names hold one, and the
    // INSERT would end early without this.
    literal.replace(QLatin1Char('\''), QStringLiteral("''"));
    m_dir->exec(QStringLiteral("TblSocio"),
                QStringLiteral("INSERT INTO TblSocio (Nome, Data, CPF) VALUES ('%1', '1980-02-01', "
                               "'123.456.789-01'), ('BETO', NULL, NULL)")
                    .arg(literal));
    m_dir->openModule();
    TRltSocio report;
    QTemporaryDir out;
    const QString csv = out.filePath(QStringLiteral("socios.csv"));
    // The export returns the number of records and does not count the header line.
    QCOMPARE(report.exportCsv(csv), 2);
    const QByteArray bytes = readFile(csv);
    // The literal is cut into pieces because a hexadecimal escape takes in every hexadecimal digit
    // that follows it: the C after \xBF and the d of "digo" after \xB3 would otherwise become part
    // of the number. The file must start with the byte-order mark and end its lines in CR LF.
    QVERIFY2(bytes.startsWith("\xEF\xBB\xBF"
                              "C\xC3\xB3"
                              "digo;Nome;Data de Nasc.;CPF\r\n"),
             bytes.left(40).constData());
    // The second member has no date and no CPF; both must come out as empty fields, so that the
    // record still has four columns.
    const QList<QStringList> expected{{"Código", "Nome", "Data de Nasc.", "CPF"},
                                      {"1", written, "01/02/1980", "123.456.789-01"},
                                      {"2", "BETO", "", ""}};
    QCOMPARE(readCsv(bytes), expected);
}

// The file takes the engine's texts without a value per field where it can:
// whatever the bytes stored (another program may have written them), each
// line is exactly the record's display texts written as a CSV line.
void TestReports::csvOfOddStoredValuesAsTheRecordsShowThem_data()
{
    // The values are pieces of SQL and not plain texts, so each brings its own quotes. This allows
    // numbers, NULL, blobs and byte sequences that are not valid UTF-8, none of which could be
    // typed into the program's own forms.
    QTest::addColumn<QString>("name"); // SQL expressions, as stored
    QTest::addColumn<QString>("date");
    QTest::newRow("plain") << "'ANA'" << "'1980-02-01'";
    QTest::newRow("year 999") << "'ANA'" << "'0999-12-31'";
    QTest::newRow("year 1") << "'ANA'" << "'0001-01-01'";
    QTest::newRow("year zero") << "'ANA'" << "'0000-01-01'";
    QTest::newRow("no such day") << "'ANA'" << "'2023-02-29'";
    QTest::newRow("date with a time") << "'ANA'" << "'2024-03-01T10:30:00'";
    QTest::newRow("date as a number") << "'ANA'" << "20240301";
    QTest::newRow("date as a word") << "'ANA'" << "'amanhã'";
    QTest::newRow("blank date") << "'ANA'" << "''";
    QTest::newRow("null date") << "'ANA'" << "NULL";
    QTest::newRow("accents") << "'JOÃO ÇÉU'" << "NULL";
    QTest::newRow("bad UTF-8") << "CAST(X'41C3' AS TEXT)" << "NULL";
    QTest::newRow("overlong UTF-8") << "CAST(X'C1BF' AS TEXT)" << "NULL";
    QTest::newRow("encoded surrogate") << "CAST(X'EDA080' AS TEXT)" << "NULL";
    QTest::newRow("byte-order mark") << "CAST(X'EFBBBF41' AS TEXT)" << "NULL";
    QTest::newRow("right-to-left override") << "CAST(X'41E280AE42' AS TEXT)" << "NULL";
    QTest::newRow("isolate") << "CAST(X'41E281A742' AS TEXT)" << "NULL";
    QTest::newRow("control") << "'A' || char(7) || 'B'" << "NULL";
    QTest::newRow("DEL") << "'A' || char(127)" << "NULL";
    QTest::newRow("a number as name") << "-42" << "NULL";
    QTest::newRow("formula") << "'=1+1'" << "NULL";
    QTest::newRow("blob") << "X'4142'" << "NULL";
}

void TestReports::csvOfOddStoredValuesAsTheRecordsShowThem()
{
    QFETCH(QString, name);
    QFETCH(QString, date);
    FILES_ONLY(*m_dir);
    // The two expressions go into the statement as they are. BETO follows as an ordinary record,
    // which shows that an odd value does not disturb the line after it.
    m_dir->exec(QStringLiteral("TblSocio"),
                QStringLiteral("INSERT INTO TblSocio (Nome, Data, CPF) VALUES "
                               "(%1, %2, '123.456.789-01'), ('BETO', '1990-05-06', NULL)")
                    .arg(name, date));
    TDTModulo &module = m_dir->openModule();
    // The expected file is put together here by the slow road: each record is visited, its fields
    // are asked for their display text, and csvLine() writes them. The literal is cut so that the
    // d of "digo" is not read as part of the escape.
    QByteArray walked = QByteArray("\xEF\xBB\xBF") + "C\xC3\xB3" "digo;Nome;Data de Nasc.;CPF\r\n";
    store::DataSet &members = module.TblSocio1;
    // The walk leaves the cursor past the last record. The export still has to give both records,
    // so it cannot depend on where it finds the cursor.
    for (members.first(); !members.eof(); members.next()) {
        QStringList texts;
        for (const char *field : {"Codigo", "Nome", "Data", "CPF"})
            texts << members.fieldByName(QLatin1String(field)).displayText();
        walked += printing::csvLine(texts);
    }
    TRltSocio report;
    QTemporaryDir out;
    const QString csv = out.filePath(QStringLiteral("socios.csv"));
    QCOMPARE(report.exportCsv(csv), 2);
    // Compared byte by byte and not through readCsv, so that quoting, line ends and replaced
    // characters must agree as well.
    QCOMPARE(readFile(csv), walked);
}

void TestReports::csvHoldsTheReportsRows_data()
{
    // The filter matters only for the rental list; the other two carry a 0 that is not used.
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("filter");
    QTest::addColumn<QStringList>("header");
    const QStringList rentals{"Controle", "Sócio", "Data Aluguel", "Data Prev. Dev.",
                              "Data da Devolução"};
    QTest::newRow("members") << "socio" << 0
                             << QStringList{"Código", "Nome", "Data de Nasc.", "CPF"};
    QTest::newRow("films") << "filme" << 0
                           << QStringList{"Código", "Título", "Categoria", "Gênero"};
    QTest::newRow("rentals, all") << "aluguel" << int(RentalFilter::All) << rentals;
    QTest::newRow("rentals, returned") << "aluguel" << int(RentalFilter::Returned) << rentals;
    QTest::newRow("rentals, pending") << "aluguel" << int(RentalFilter::Pending) << rentals;
    QTest::newRow("rentals, overdue") << "aluguel" << int(RentalFilter::Overdue) << rentals;
}

void TestReports::csvHoldsTheReportsRows()
{
    QFETCH(QString, kind);
    QFETCH(int, filter);
    QFETCH(QStringList, header);
    addSmallShop(*m_dir, 45);
    // A title with the separator in it and a category left null, so that the film list tests
    // quoting and an empty field in one record.
    m_dir->exec(QStringLiteral("TblFilme"),
                QStringLiteral("INSERT INTO TblFilme (Titulo, Genero) VALUES ('A; B', 'X')"));
    TDTModulo &module = m_dir->openModule();
    std::unique_ptr<printing::Report> report;
    if (kind == QLatin1String("socio"))
        report = std::make_unique<TRltSocio>();
    else if (kind == QLatin1String("filme"))
        report = std::make_unique<TRltFilme>();
    else {
        report = std::make_unique<TRltConsAlug>();
        // Set on the shared query before anything reads it, so the export and the printed pages
        // below both see the same choice.
        applyRentalFilter(module.QryAluguel, RentalFilter(filter));
    }
    QTemporaryDir out;
    const QString csv = out.filePath(QStringLiteral("lista.csv"));
    report->exportCsv(csv);
    QList<QStringList> rows = readCsv(readFile(csv));
    QCOMPARE(rows.takeFirst(), header);
    // The rows of the file must be those of the printed list, text for text. Building the pages
    // after the export also shows that the export leaves the report fit to be used again.
    QCOMPARE(rows, allDetailRows(ReportBuilder::build(*report)));
    if (kind == QLatin1String("aluguel") && filter == int(RentalFilter::All)) {
        QCOMPARE(rows.first(), (QStringList{"1", "ANA", "01/03/2026", "02/03/2026", "02/03/2026"}));
        QCOMPARE(rows.at(4), (QStringList{"5", "ELISA", "", "", ""}));
    }

    // The companion program writes the same file when the name ends in .csv
    // (today's date plays no part outside the overdue choice).
    if (filter == int(RentalFilter::Overdue))
        return;
    QStringList args{kind};
    // The words are picked by the number of the filter, so their order here has to follow the
    // values of RentalFilter.
    if (kind == QLatin1String("aluguel"))
        args << QStringLiteral("--filtro")
             << QStringList{"todos", "devolvidos", "pendentes", "atrasados"}.at(filter);
    // The name is in capitals on purpose: the ending that chooses a spreadsheet must be recognised
    // in either case.
    const QString fromTool = out.filePath(QStringLiteral("LISTA.CSV"));
    const ToolRun run = runTool(args << m_dir->toolLocation() << fromTool);
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    QVERIFY2(run.out.contains(QStringLiteral("Planilha gravada")), qPrintable(run.out));
    QCOMPARE(readFile(fromTool), readFile(csv));
}

// The preview offers PDF and CSV, in that order, and the test takes the second by its position.
// Its write function is called directly with a path, which does without the file dialog a user
// would see.
void TestReports::previewExportsPdfOrCsv()
{
    m_dir->exec(QStringLiteral("TblFilme"),
                QStringLiteral("INSERT INTO TblFilme (Titulo) VALUES ('A'), ('B'), ('C')"));
    m_dir->openModule();
    TRltFilme report;
    printing::PreviewWindow *preview = printing::ReportPreview::of(report).openPreview();
    QStringList suffixes;
    for (const printing::ExportType &t : preview->exportTypes())
        suffixes << t.suffix;
    QCOMPARE(suffixes, (QStringList{"pdf", "csv"}));
    QTemporaryDir out;
    const QString csv = out.filePath(QStringLiteral("filmes.csv"));
    preview->exportTypes().at(1).write(csv);
    // The header and three films.
    QCOMPARE(readCsv(readFile(csv)).size(), 4);
    preview->close();
}

// The film list needs neither the member nor the rental files, nor settings among the tables.
void TestReports::toolOpensOnlyTheTablesItPrints()
{
    // The tables the film list has no need of are removed, so the tool can succeed only if it does
    // not ask for them. It must also work on the folder named on the command line, whatever the
    // settings file in it says.
    FILES_ONLY(*m_dir);
    m_dir->exec(QStringLiteral("TblFilme"),
                QStringLiteral("INSERT INTO TblFilme (Titulo) VALUES ('O ÚLTIMO VOO')"));
    m_dir->dropTable(QStringLiteral("TblSocio"));
    m_dir->dropTable(QStringLiteral("TblAlugFilme"));
    {
        // PASTA is where the tables are: settings among them naming a server are not read.
        QFile ini(m_dir->file(QStringLiteral("ZendraII.ini")));
        // The file is written within its own block, so it is closed and its content on disk before
        // the tool starts.
        QVERIFY(ini.open(QIODevice::WriteOnly));
        ini.write("[Banco]\nServidor=host=localhost dbname=locadora password=x\n");
    }
    QTemporaryDir out;
    const QString pdf = out.filePath(QStringLiteral("filmes.pdf"));
    const ToolRun run =
        runTool(QStringList{QStringLiteral("filme")} << m_dir->toolLocation() << pdf);
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    QVERIFY(runOutput(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")})
                .contains(QStringLiteral("O ÚLTIMO VOO")));
    // The counterpart: the member list does need one of the removed tables and must say so with
    // status 1. Without this the success above could also mean that missing tables are simply
    // ignored.
    const ToolRun members =
        runTool(QStringList{QStringLiteral("socio")} << m_dir->toolLocation() << pdf);
    QCOMPARE(members.exitCode, 1);
    QVERIFY2(members.err.contains(QStringLiteral("Não foi possível abrir as tabelas")),
             qPrintable(members.err));
}

void TestReports::everyKindBuildsFromItsOwnDataSets_data()
{
    QTest::addColumn<QStringList>("words");
    // Goes through the table of kinds itself, so a new kind is tested as soon as it is listed
    // there. One that needs words beyond its name has to be given them here.
    for (const ReportKind *kind : reportKinds()) {
        QStringList words{QLatin1String(kind->name)};
        if (kind == &reportkind::recibo)
            words << QStringLiteral("A4") << QStringLiteral("1");
        else if (kind == &reportkind::caixa)
            words << QStringLiteral("A4") << QStringLiteral("2026-03-15") << QStringLiteral("0");
        QTest::newRow(kind->name) << words;
    }
}

// A kind's data sets are all a tool opens for it: its report builds from them
// alone, on a module that opened nothing else.
void TestReports::everyKindBuildsFromItsOwnDataSets()
{
    // Opens a module by hand instead of through openModule(), because it must open just the data
    // sets that the kind names. If the list is too short, the build has nothing to read from a set
    // that was left closed.
    QFETCH(QStringList, words);
    const ReportKind &kind = *findReportKind(words[0]);
    // Some kinds have no maker, so there are no pages to build for them.
    if (!kind.make)
        QSKIP("written without a band report");
    addSmallShop(*m_dir, 3);
    TDTModulo module;
    // The reports find their data through this global pointer, which here leads to a local module.
    // The guard takes it back on every way out, a failed check included.
    DTModulo = &module;
    auto gone = qScopeGuard([] { DTModulo = nullptr; });
    QStringList errors;
    // Set before the module opens its tables, so that errors during opening end up in the list and
    // are compared below.
    module.onError = [&errors](const QString &e) { errors << e; };
    const std::vector<store::DataSet *> sets = kind.dataSets(module);
    // The choice of data sets and the server must both be known before DataModuleCreate(), which
    // does the opening.
    module.openOnly(sets);
    if (m_dir->onServer())
        module.setServer(m_dir->server());
    module.DataModuleCreate(m_dir->path());
    QCOMPARE(errors, QStringList());
    // Each set has to be open exactly when the kind lists it. Checking the closed ones too finds a
    // kind that opens more than it says. The casts give the list one common type.
    for (store::DataSet *set : {static_cast<store::DataSet *>(&module.TblSocio1),
                                static_cast<store::DataSet *>(&module.TblFilme1),
                                static_cast<store::DataSet *>(&module.TblAlug1),
                                static_cast<store::DataSet *>(&module.TblAlugFilm1),
                                static_cast<store::DataSet *>(&module.QryAluguel)})
        QCOMPARE(set->active(), std::find(sets.begin(), sets.end(), set) != sets.end());
    std::unique_ptr<store::money::Ledger> ledger;
    if (kind.readsMoney)
        ledger = m_dir->ledger();
    // The small shop contains rental 1, which the receipt's words ask for. The money kinds get a
    // ledger and the folder's settings path, the lists an empty pointer they do not use.
    const std::unique_ptr<printing::Report> report =
        reportOfKind(words, ledger.get(), m_dir->file(QStringLiteral("ZendraII.ini")));
    QVERIFY(report);
    const PreparedPages pages = ReportBuilder::build(*report);
    QVERIFY(!pages.pages.empty());
}

// Makes a main() with a QApplication, which the windows in these tests need. The class is declared
// in a source file and not in a header, so the code moc makes for it has to be included after it.
QTEST_MAIN(TestReports)
#include "tst_reports.moc"
