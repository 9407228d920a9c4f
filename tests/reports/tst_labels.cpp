// Film labels and member cards: sheet types, where every label and card
// lies (from the PDF's own coordinates), bar codes read back by zbarimg from
// the PDF drawn at 300 dpi and from the pages drawn as the screen and the
// printer draw them, saved pages, and zendra-print's refusals.

#include "ProgramDir.h"
#include "core/BarCode.h"
#include "printing/PageRenderer.h"
#include "printing/PageStore.h"
#include "printing/PagesFile.h"
#include "printing/PdfWriter.h"
#include "printing/PrintError.h"
#include "reports/LabelData.h"
#include "reports/LabelPages.h"
#include "reports/SheetType.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using printing::ItemKind;
using printing::PageItem;
using printing::PreparedPages;

namespace {

// PDF coordinates are in points, 72 to the inch, while the sheet measures here are in millimetres:
// 72 pt becomes 25.4 mm, 1 pt about 0.353 mm.
constexpr double mmPerPt = 25.4 / 72;
// Slack allowed at each edge, so that rounding in the PDF's numbers or in pdftotext's boxes is not
// taken for a misplaced label.
constexpr double tolerance = 0.2; // mm
// Tests depend on three things in this text: its length, which titleCutToFit checks, the leading
// "A", by which labelsInsideTheirCuts tells a title from a code, and being too wide for a label,
// so that it must be cut.
const QString fortyChars = QStringLiteral("A VERDADEIRA HISTÓRIA DO VIDEOCASSETE AZ");

// What a finished program left behind. An exit code of -1 means that it gave none of its own: it
// crashed, or run() got no finish from it.
struct Run
{
    int exitCode;
    QString out;
    QString err;
};

// Runs a program to its end and collects both outputs. The display variables are taken out of its
// environment so that zendra-print has to work with no screen, as it would from a script or a
// server.
Run run(const QString &program, const QStringList &args)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    p.setProcessEnvironment(env);
    p.start(program, args);
    // Two minutes at most. A program that could not be started also comes back through here, since
    // waitForFinished() returns false for it too.
    if (!p.waitForFinished(120000))
        return {-1, {}, QStringLiteral("timeout")};
    // After a crash exitCode() means nothing, so -1 stands in and no test can take it for success.
    // The text is read as UTF-8 because the messages compared have accents.
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
            QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}

// The codes zbarimg reads from every page of the PDF drawn at 300 dpi, sorted.
QStringList decodedCodes(const QString &pdf)
{
    // Holds the page images and is deleted with them on return, so every call starts from an empty
    // folder.
    QTemporaryDir dir;
    const Run draw = run(QStringLiteral("pdftoppm"),
                         {QStringLiteral("-r"), QStringLiteral("300"), QStringLiteral("-gray"),
                          QStringLiteral("-png"), pdf, dir.filePath(QStringLiteral("p"))});
    // The reason travels as the only "code" in the list, so the caller's QCOMPARE fails and shows
    // it.
    if (draw.exitCode != 0)
        return {QStringLiteral("pdftoppm failed: ") + draw.err};
    QStringList pages;
    for (const QString &f : QDir(dir.path()).entryList({QStringLiteral("*.png")}, QDir::Files))
        pages << dir.filePath(f);
    // With --raw each line is just the code's text, without the name of its symbology. The exit
    // code is not looked at: a code that was not read is missing from the list, and the caller's
    // comparison shows that.
    const Run read = run(QStringLiteral("zbarimg"),
                         QStringList{QStringLiteral("-q"), QStringLiteral("--raw")} << pages);
    QStringList codes = read.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // Sorted as text, so F10 comes before F2. The expected list must go through sorted() as well,
    // or equal sets would compare as different.
    codes.sort();
    return codes;
}

QStringList sorted(QStringList l)
{
    l.sort();
    return l;
}

// A rectangle in millimetres from the page's top-left corner.
struct Box
{
    double left, top, right, bottom;
    // The edges themselves count as inside, and each may be passed by the tolerance: with an outer
    // left edge of 4.8 mm, a box starting at 4.65 is inside and one at 4.5 is not.
    bool inside(const Box &outer) const
    {
        return left >= outer.left - tolerance && right <= outer.right + tolerance &&
               top >= outer.top - tolerance && bottom <= outer.bottom + tolerance;
    }
};

// What the PDF itself says: every filled rectangle ("re") of each page's
// content, read from the uncompressed file qpdf makes, and every word with
// its box from pdftotext.
struct PdfContent
{
    // Filled from qpdf's output while words comes from pdftotext's, so the two lists share page
    // indexes only if both tools saw the same pages. outOfPlace checks that first.
    QList<QList<Box>> rects; // per page
    QList<QList<std::pair<QString, Box>>> words;
};

// Gathers bars and words by two separate tools and brings both to millimetres from the top-left
// corner, the system labelBox and cardBox use. pageHeight is the paper's height in millimetres,
// needed because PDF content measures y upwards from the bottom.
PdfContent readPdf(const QString &pdf, double pageHeight)
{
    PdfContent c;
    QTemporaryDir dir;
    const QString plain = dir.filePath(QStringLiteral("plain.pdf"));
    // In its QDF form qpdf writes the content streams uncompressed and puts a "%% Contents for
    // page" comment before each page's content. The split below relies on those comments.
    run(QStringLiteral("qpdf"), {QStringLiteral("--qdf"), QStringLiteral("--object-streams=disable"),
                                 pdf, plain});
    QFile f(plain);
    // Without the plain file the result has no pages, and outOfPlace then reports that none of the
    // expected codes was found.
    if (!f.open(QIODevice::ReadOnly))
        return c;
    // Latin-1 turns each byte into one character, so binary data in the file, such as an embedded
    // font, cannot upset the decoding of the rest.
    const QString text = QString::fromLatin1(f.readAll());
    // Takes x, y, width and height as they stand before the operator. This is right only while
    // rectangles are written directly in page points, with no scaling or shift set before them.
    static const QRegularExpression re(
        QStringLiteral(R"(([-\d.]+) ([-\d.]+) ([-\d.]+) ([-\d.]+) re\n)"));
    // The piece before the first marker is the file's header and objects, not a page, so mid(1)
    // drops it.
    for (const QString &page : text.split(QStringLiteral("%% Contents for page ")).mid(1)) {
        QList<Box> boxes;
        for (auto it = re.globalMatch(page); it.hasNext();) {
            const auto m = it.next();
            const double x = m.captured(1).toDouble(), y = m.captured(2).toDouble();
            const double w = m.captured(3).toDouble(), h = m.captured(4).toDouble();
            // The rectangle's upper edge is y + h, which becomes the smaller distance from the
            // top. On a 279.4 mm page, y = 700 and h = 20 give a top of 279.4 - 254.0 = 25.4 mm
            // and a bottom of about 32.5 mm.
            boxes.push_back({x * mmPerPt, pageHeight - (y + h) * mmPerPt, (x + w) * mmPerPt,
                             pageHeight - y * mmPerPt});
        }
        // Added even when the page has no rectangles, so that the page indexes stay in step with
        // words.
        c.rects << boxes;
    }
    // The -bbox output lists each page's words with their boxes in points, already measured from
    // the top-left corner, so these need scaling but no turning over.
    const QString html =
        run(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")}).out;
    // The raw string has its own delimiter because the pattern contains a parenthesis followed by
    // a quote, which would end a plain raw string early.
    static const QRegularExpression tag(QStringLiteral(
        R"re(<page |<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>)re"));
    for (auto it = tag.globalMatch(html); it.hasNext();) {
        const auto m = it.next();
        // A page tag opens a new list and the words after it go there. The last() below counts on
        // a page tag having come before the first word.
        if (m.captured(0).startsWith(QLatin1String("<page"))) {
            c.words.push_back({});
            continue;
        }
        c.words.last().push_back(
            {m.captured(5),
             {m.captured(1).toDouble() * mmPerPt, m.captured(2).toDouble() * mmPerPt,
              m.captured(3).toDouble() * mmPerPt, m.captured(4).toDouble() * mmPerPt}});
    }
    return c;
}

// Slots count from 0, left to right and then down, while the tool's --inicio counts from 1. Label
// 17 of the 6180 is slot 16: column 16 % 3 = 1, row 16 / 3 = 5, so its left edge is 4.8 + 69.85 =
// 74.65 mm and its top 12.7 + 5 × 25.4 = 139.7 mm.
Box labelBox(const SheetType &s, int slot)
{
    const double left = s.leftMargin + (slot % s.columns) * s.pitchAcross;
    const double top = s.topMargin + (slot / s.columns) * s.pitchDown;
    return {left, top, left + s.labelWidth, top + s.labelHeight};
}

// Cards touch each other, so the step from one to the next is the card's own size, with no
// separate pitch as on label sheets.
Box cardBox(int slot)
{
    const double left = labels::cardsLeft() + (slot % labels::cardColumns) * labels::cardWidth;
    const double top = labels::cardsTop() + (slot / labels::cardColumns) * labels::cardHeight;
    return {left, top, left + labels::cardWidth, top + labels::cardHeight};
}

// The slot whose box holds b, or -1.
template <typename BoxOf> int slotOf(const Box &b, int places, BoxOf boxOf)
{
    // With the tolerance, a thin box lying on the edge shared by two cards fits both; the lower
    // slot is then returned.
    for (int i = 0; i < places; ++i)
        if (b.inside(boxOf(i)))
            return i;
    return -1;
}

// What is out of place on the pages, empty when nothing is: every bar and
// word of each page must lie inside a label, its bars clear of the label's
// edges by the quiet zone, and each code's word on the slot expected. Checked
// by the test with QVERIFY2, at its own line.
template <typename BoxOf>
QString outOfPlace(const PdfContent &pdf, int places, BoxOf boxOf, const QStringList &expectedCodes,
                   int firstSlot)
{
    // The quiet zone is counted in modules, the width of the narrowest bar, so this turns it into
    // millimetres.
    const double quiet = core::BarCode::quietZone * labels::moduleWidth;
    // Runs on over all the pages and is not set back at a new one, as the expected codes are one
    // sequence for the whole document.
    int codeIndex = 0;
    // Must come before the loop, which uses one page index for both lists.
    if (pdf.rects.size() != pdf.words.size())
        return QStringLiteral("%1 pages of bars, %2 of words")
            .arg(pdf.rects.size())
            .arg(pdf.words.size());
    for (qsizetype page = 0; page < pdf.words.size(); ++page) {
        if (pdf.rects[page].size() <= 10) // the bars of at least one code
            return QStringLiteral("page %1: %2 bars only")
                .arg(page + 1)
                .arg(pdf.rects[page].size());
        for (const Box &bar : pdf.rects.value(page)) {
            const int slot = slotOf(bar, places, boxOf);
            if (slot < 0)
                return QStringLiteral("a bar outside every cut at %1, %2 mm")
                    .arg(bar.left)
                    .arg(bar.top);
            const Box cut = boxOf(slot);
            // A bar may be well inside the cut and still too near its side for a reader, so left
            // and right are tested again with the quiet zone taken off. Top and bottom need no
            // such space.
            if (bar.left < cut.left + quiet - tolerance ||
                bar.right > cut.right - quiet + tolerance)
                return QStringLiteral("a bar at %1..%2 mm in the quiet zone of cut %3")
                    .arg(bar.left)
                    .arg(bar.right)
                    .arg(slot);
        }
        // pdftotext splits at spaces, so a title arrives as several words, and each has to lie in
        // a cut by itself.
        for (const auto &[word, box] : pdf.words[page]) {
            const int slot = slotOf(box, places, boxOf);
            if (slot < 0)
                return QStringLiteral("\"%1\" outside every cut").arg(word);
            // Only the next code awaited is compared, so the words must come in printing order.
            // Title words do not match and pass with the position check alone.
            if (codeIndex < expectedCodes.size() && word == expectedCodes[codeIndex]) {
                // Starting at slot 16 of 30, F1 (index 0) belongs on slot 16, F14 on slot 29, and
                // F15 on (16 + 14) % 30 = 0, the first label of the next sheet.
                const int expectedSlot = (firstSlot + codeIndex) % places;
                if (slot != expectedSlot)
                    return QStringLiteral("\"%1\" on slot %2, not %3")
                        .arg(word)
                        .arg(slot)
                        .arg(expectedSlot);
                ++codeIndex;
            }
        }
    }
    // A code that is missing or comes too early holds the index where it is, so the count tells
    // how far the sequence was good.
    if (codeIndex != expectedCodes.size())
        return QStringLiteral("%1 of the %2 codes found in order")
            .arg(codeIndex)
            .arg(expectedCodes.size());
    return QString();
}

// Adds the rows in a single statement. The tests count on the table numbering them from 1 in the
// order given, so the first title is film F1. Titles go into the SQL text as they are and must
// contain no apostrophe.
void addFilms(ProgramDir &dir, const QStringList &titles)
{
    QStringList values;
    for (const QString &t : titles)
        values << QStringLiteral("('%1')").arg(t);
    dir.exec(QStringLiteral("TblFilme"),
             QStringLiteral("INSERT INTO TblFilme (Titulo) VALUES ") + values.join(QLatin1Char(',')));
}

// The number in each name equals the code expected for the row, S1 to S12 for twelve members, and
// the accents go all the way through to the PDF.
void addMembers(ProgramDir &dir, int count)
{
    QStringList values;
    for (int i = 1; i <= count; ++i)
        values << QStringLiteral("('SÓCIO NÚMERO %1 DA SILVA')").arg(i);
    dir.exec(QStringLiteral("TblSocio"),
             QStringLiteral("INSERT INTO TblSocio (Nome) VALUES ") + values.join(QLatin1Char(',')));
}

// Both ends are included: 1 to 20 gives twenty codes, in number order, as outOfPlace wants them.
// For decodedCodes they must be sorted first.
QStringList codes(const QString &prefix, int from, int to)
{
    QStringList l;
    for (int i = from; i <= to; ++i)
        l << prefix + QString::number(i);
    return l;
}

// The tool copied beside a settings file of the test's own, since it reads
// ZendraII.ini from its own folder.
struct ToolWithIni
{
    // Keeps the copied tool and its ini on disk for as long as the object lives, so a test must
    // hold on to it until its last run.
    QTemporaryDir dir;
    QString program;

    explicit ToolWithIni(const QByteArray &ini)
    {
        program = dir.filePath(QStringLiteral("zendra-print"));
        // The copy keeps the file's permissions and so can be executed. If ZENDRA_BIN_DIR is not
        // set there is nothing to copy, and the run that follows fails.
        QFile::copy(qEnvironmentVariable("ZENDRA_BIN_DIR") + QStringLiteral("/zendra-print"),
                    program);
        // The file is closed, and its bytes written out, when f goes at the end of the
        // constructor, before any test can start the tool.
        QFile f(dir.filePath(QStringLiteral("ZendraII.ini")));
        if (f.open(QIODevice::WriteOnly))
            f.write(ini);
    }
};

// A sheet of 2 × 8 = 16 labels that fits A4: across 4.65 + 101.6 + 99.1 = 205.35 of 210 mm, down
// 12.9 + 8 × 33.9 = 284.1 of 297 mm. The measures have decimal commas and the shop's name has a
// comma too, which toolCards expects to find whole on the card.
const QByteArray ownIni = "[Loja]\nNome=Locadora Estrela, Filial Centro\n\n"
                          "[Folha Minha]\nPapel=A4\nColunas=2\nLinhas=8\nLargura=99,1\n"
                          "Altura=33,9\nPassoHorizontal=101,6\nPassoVertical=33,9\n"
                          "MargemSuperior=12,9\nMargemEsquerda=4,65\n";

} // namespace

// Tests at two levels: the first group calls the label code directly, and those named tool... run
// zendra-print as a separate process. The latter need ZENDRA_BIN_DIR set, and pdftoppm, zbarimg,
// qpdf and pdftotext on the path.
class TestLabels : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test calls init and cleanup around each test function, and around each row of those with
    // data, so films added for one row are not there for the next.
    void init();
    void cleanup();

    void sheetTypesFromIni_data();
    void sheetTypesFromIni();
    void labelsInsideTheirCuts_data();
    void labelsInsideTheirCuts();
    void titleCutToFit();
    void cardsInsideTheirCutsWithMarksOutside();
    void barCodeDrawnForScreenAndPrinter();
    void savedPagesKeepBarCodes();
    void entriesFollowCodesAndKeepCursor();

    void toolSheetFromLabel17();
    void toolCards();
    void toolSheetOfTheIni();
    void toolRefusesBadInput_data();
    void toolRefusesBadInput();

private:
    // Made anew for every row, unlike m_out, which lasts for the whole run. Files in m_out stay
    // from one test to the next, so a test that checks for a file's absence needs a name no other
    // test writes.
    std::unique_ptr<ProgramDir> m_dir;
    QTemporaryDir m_out;
};

void TestLabels::init()
{
    m_dir = std::make_unique<ProgramDir>();
    QVERIFY(m_dir->ok());
}

void TestLabels::cleanup()
{
    m_dir.reset();
}

void TestLabels::sheetTypesFromIni_data()
{
    // A row with a problem expects the sheet to be refused with a message containing that text;
    // its pitchAcross is not looked at, hence the 0.0.
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<QString>("name");
    QTest::addColumn<double>("pitchAcross");
    QTest::addColumn<QString>("problem"); // empty: the sheet is usable

    QTest::newRow("shipped 6180") << QByteArray() << "6180" << 69.85 << "";
    // Asked for as "minha" though the section says "Minha": names are found whatever their case.
    QTest::newRow("added, comma decimals") << ownIni << "minha" << 101.6 << "";
    // The paper is given by its measures, not by name. With one column and one row there is no
    // next label, so a pitch of 0 is accepted.
    QTest::newRow("added, dot decimals and paper in mm")
        << QByteArray("[Folha Rolo]\nLarguraPapel=100\nAlturaPapel=40.5\nColunas=1\nLinhas=1\n"
                      "Largura=90\nAltura=30\nPassoHorizontal=0\nPassoVertical=0\n"
                      "MargemSuperior=5\nMargemEsquerda=5\n")
        << "Rolo" << 0.0 << "";
    // The pitch of 70 instead of 69.85 is what shows that the ini's sheet was found and not the
    // shipped one. It still fits: 4 + 2 × 70 + 66.7 = 210.7 of 215.9 mm.
    QTest::newRow("replaces a shipped one")
        << QByteArray("[Folha 6180]\nPapel=Carta\nColunas=3\nLinhas=10\nLargura=66,7\n"
                      "Altura=25,4\nPassoHorizontal=70\nPassoVertical=25,4\nMargemSuperior=12,7\n"
                      "MargemEsquerda=4\n")
        << "6180" << 70.0 << "";
    // A step of 60 mm is less than the label's 66.7, so each label would cover 6.7 mm of the one
    // before.
    QTest::newRow("labels overlap")
        << QByteArray("[Folha X]\nPapel=A4\nColunas=3\nLinhas=10\nLargura=66,7\nAltura=25,4\n"
                      "PassoHorizontal=60\nPassoVertical=25,4\nMargemSuperior=10\nMargemEsquerda=4\n")
        << "X" << 0.0 << "se sobrepõem";
    // The eleventh row ends at 12.7 + 11 × 25.4 = 292.1 mm, past the 279.4 mm of the paper.
    QTest::newRow("past the paper")
        << QByteArray("[Folha X]\nPapel=Carta\nColunas=3\nLinhas=11\nLargura=66,7\nAltura=25,4\n"
                      "PassoHorizontal=69,85\nPassoVertical=25,4\nMargemSuperior=12,7\n"
                      "MargemEsquerda=4,8\n")
        << "X" << 0.0 << "passam da borda do papel";
    // Several measures are missing, yet only one problem is expected, for the first of them.
    QTest::newRow("a measure missing")
        << QByteArray("[Folha X]\nPapel=A4\nColunas=3\nLinhas=10\nLargura=66,7\n")
        << "X" << 0.0 << "falta o valor de Altura";
    QTest::newRow("unknown paper")
        << QByteArray("[Folha X]\nPapel=Ofício\nColunas=1\nLinhas=1\nLargura=50\nAltura=20\n"
                      "PassoHorizontal=0\nPassoVertical=0\nMargemSuperior=0\nMargemEsquerda=0\n")
        << "X" << 0.0 << "Papel (Carta ou A4)";
    QTest::newRow("too small for a bar code")
        << QByteArray("[Folha X]\nPapel=A4\nColunas=1\nLinhas=1\nLargura=20\nAltura=10\n"
                      "PassoHorizontal=0\nPassoVertical=0\nMargemSuperior=0\nMargemEsquerda=0\n")
        << "X" << 0.0 << "pelo menos 30 × 15 mm";
}

void TestLabels::sheetTypesFromIni()
{
    QFETCH(QByteArray, ini);
    QFETCH(QString, name);
    QFETCH(double, pitchAcross);
    QFETCH(QString, problem);
    const QString path = m_out.filePath(QStringLiteral("ZendraII.ini"));
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(ini);
    // Closed before loading, since the written text may still be in the buffer and load() opens
    // the file by its path.
    f.close();
    const SheetTypes types = SheetTypes::load(path);
    const std::optional<SheetType> sheet = types.find(name);
    if (problem.isEmpty()) {
        QVERIFY2(types.problems().isEmpty(), qPrintable(types.problems().join(QLatin1Char('\n'))));
        QVERIFY(sheet);
        QCOMPARE(sheet->pitchAcross, pitchAcross);
        QCOMPARE(sheet->problem(), QString());
    } else {
        // A sheet with a problem is left out of the types instead of being kept half usable. Its
        // one message has to quote the section's name, which is why every faulty row calls its
        // sheet X.
        QVERIFY(!sheet);
        QCOMPARE(types.problems().size(), 1);
        QVERIFY2(types.problems().first().contains(problem), qPrintable(types.problems().first()));
        QVERIFY(types.problems().first().contains(QStringLiteral("\"X\"")));
    }
    // The shipped ones stay whatever the ini adds.
    QVERIFY(types.find(QStringLiteral("A4356")));
    // Pins the measures of the first shipped sheet. A wrong digit there would shift every print,
    // and the position tests could not notice, as they take their boxes from the same values.
    const SheetType pimaco = *SheetTypes().builtIn().begin();
    QCOMPARE(pimaco.name, QStringLiteral("6180"));
    QCOMPARE(pimaco.paper, QSizeF(215.9, 279.4));
    QCOMPARE(pimaco.labelWidth, 66.7);
    QCOMPARE(pimaco.labelHeight, 25.4);
    QCOMPARE(pimaco.pitchDown, 25.4);
    QCOMPARE(pimaco.topMargin, 12.7);
    QCOMPARE(pimaco.leftMargin, 4.8);
    QCOMPARE(pimaco.labelsPerSheet(), 30);
}

// On the prepared pages: each label's bar code (with its quiet zones) and
// texts inside its own label, from the label asked for, onto the next sheet.
void TestLabels::labelsInsideTheirCuts_data()
{
    QTest::addColumn<QString>("sheet");
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("films");

    // Two cases for each shipped sheet: exactly full, which must not begin a second page, and
    // three films from the last label, which puts one on the first sheet and two on the next.
    for (const SheetType &s : SheetTypes::builtIn()) {
        QTest::addRow("%s from 1", qPrintable(s.name)) << s.name << 1 << s.labelsPerSheet();
        QTest::addRow("%s from the last, onto a second sheet", qPrintable(s.name))
            << s.name << s.labelsPerSheet() << 3;
    }
    // Fourteen labels fill places 17 to 30 and six go onto the second sheet.
    QTest::newRow("6180 from 17") << "6180" << 17 << 20;
}

void TestLabels::labelsInsideTheirCuts()
{
    QFETCH(QString, sheet);
    QFETCH(int, first);
    QFETCH(int, films);
    const SheetType s = *SheetTypes::load(QString()).find(sheet);
    std::vector<LabelEntry> entries;
    for (int i = 1; i <= films; ++i)
        entries.push_back({filmLabelCode(i * 4321), fortyChars});
    const PreparedPages doc = labels::filmLabels(s, first, entries);
    QCOMPARE(doc.paper, s.paper);
    const int places = s.labelsPerSheet();
    // Rounds up, with the skipped labels counted as used: from 17 with 20 films on 30 places, (16
    // + 20 + 29) / 30 = 2 pages.
    QCOMPARE(int(doc.pages.size()), (first - 1 + films + places - 1) / places);
    const double quiet = core::BarCode::quietZone * labels::moduleWidth;
    // Labels finished so far, over all pages. Both the slot and the entry expected for an item
    // come from it, so the items must stay grouped by label with the title last.
    int n = 0;
    for (size_t page = 0; page < doc.pages.size(); ++page) {
        for (const PageItem &item : doc.pages[page].items) {
            const int slot = (first - 1 + n) % places;
            const Box cut = labelBox(s, slot);
            Box b{item.x, item.y, item.x2, item.y2};
            // The item's box covers the bars alone. The quiet zones are added on both sides so
            // that the blank space, too, must fit within the label.
            if (item.kind == ItemKind::BarCode) {
                QCOMPARE(item.text, entries[size_t(n)].code);
                b.left -= quiet;
                b.right += quiet;
            } else {
                // A text item is placed by its middle and its top, so its box is worked out from
                // the measured width and a line height of 1.15 times the type size: 9 pt gives
                // about 3.65 mm.
                const double w = labels::textWidth(doc.fonts[item.font], item.text);
                const double h = doc.fonts[item.font].pointSize * mmPerPt * 1.15;
                b = {item.x - w / 2, item.y, item.x + w / 2, item.y + h};
                QCOMPARE(item.anchor, printing::Anchor::Centre);
            }
            QVERIFY2(b.inside(cut), qPrintable(QStringLiteral("label %1: \"%2\"")
                                                   .arg(slot + 1)
                                                   .arg(item.text)));
            // Codes start with F and titles with A, even when cut, so this counts each label once,
            // after its last item.
            if (item.text.startsWith(QLatin1Char('A'))) // the title closes a label
                ++n;
        }
    }
    QCOMPARE(n, films);
}

void TestLabels::titleCutToFit()
{
    const printing::FontSpec font{QStringLiteral("Arial"), 9, true, false};
    QCOMPARE(fortyChars.size(), 40);
    const QString cut = labels::fitText(fortyChars, font, 60);
    QVERIFY(cut.endsWith(QChar(0x2026)));
    // Without the ellipsis, what is left must be an unchanged beginning of the title.
    QVERIFY(fortyChars.startsWith(cut.chopped(1)));
    QVERIFY(labels::textWidth(font, cut) <= 60);
    // One more letter would not have fitted.
    QVERIFY(labels::textWidth(font, fortyChars.left(cut.size()) + QChar(0x2026)) > 60);
    QCOMPARE(labels::fitText(QStringLiteral("TUBARÃO"), font, 60), QStringLiteral("TUBARÃO"));
    // Shows that widths come from the font's letters and not from a count of characters.
    QVERIFY(labels::textWidth(font, QStringLiteral("WWW")) > labels::textWidth(font, QStringLiteral("iii")));
}

void TestLabels::cardsInsideTheirCutsWithMarksOutside()
{
    std::vector<LabelEntry> members;
    // Twelve members at ten cards a page leave two on the second page, so a page only partly
    // filled is tried as well.
    for (int i = 1; i <= 12; ++i)
        members.push_back({memberLabelCode(i), fortyChars});
    // The shop's name is doubled to 80 characters, so it has to be made to fit just as the
    // members' names are.
    const PreparedPages doc = labels::memberCards(fortyChars + fortyChars, members);
    QCOMPARE(doc.paper, QSizeF(210, 297));
    QCOMPARE(int(doc.pages.size()), 2);
    const Box all{labels::cardsLeft(), labels::cardsTop(),
                  labels::cardsLeft() + 2 * labels::cardWidth,
                  labels::cardsTop() + 5 * labels::cardHeight};
    // Keeps at least 5 mm of A4 free on every side, room for the cut marks and for the edge many
    // printers cannot reach: 205 = 210 - 5 and 292 = 297 - 5.
    QVERIFY(all.left > 5 && all.top > 5 && all.right < 205 && all.bottom < 292);
    int barCodes = 0, marks = 0;
    for (const auto &page : doc.pages) {
        for (const PageItem &item : page.items) {
            // A cut mark is a line lying wholly on one side of the block of cards. A line within
            // the block belongs to a card and is checked like the card's other items.
            const bool mark = item.kind == ItemKind::Line &&
                              (item.y2 < all.top || item.y > all.bottom || item.x2 < all.left ||
                               item.x > all.right);
            if (mark) {
                ++marks;
                // Along a cut: x on a column's edge or y on a row's edge.
                const double col = (item.x - all.left) / labels::cardWidth;
                const double row = (item.y - all.top) / labels::cardHeight;
                QVERIFY(qAbs(col - std::round(col)) < 1e-9 || qAbs(row - std::round(row)) < 1e-9);
                continue;
            }
            Box b{item.x, item.y, item.x2, item.y2};
            if (item.kind == ItemKind::BarCode)
                ++barCodes;
            if (item.kind == ItemKind::Text) {
                const double w = labels::textWidth(doc.fonts[item.font], item.text);
                // Cards mix left-aligned and centred texts, so x is either the left edge or the
                // middle.
                const double left = item.anchor == printing::Anchor::Left ? item.x : item.x - w / 2;
                b = {left, item.y, left + w, item.y + doc.fonts[item.font].pointSize * mmPerPt * 1.15};
            }
            QVERIFY2(slotOf(b, 10, cardBox) >= 0, qPrintable(item.text));
        }
    }
    QCOMPARE(barCodes, 12);
    // Two pages, two ends to each cut, and 3 column edges plus 6 row edges make 36. The second
    // page has the full set although it holds only two cards.
    QCOMPARE(marks, 2 * 2 * (3 + 6));
}

// The screen's and the printer's path: the pages drawn by PageRenderer into
// an image at 300 dpi, read back by zbarimg.
void TestLabels::barCodeDrawnForScreenAndPrinter()
{
    // A short and a long code, as bars scale to whole pixels differently along a longer code.
    const PreparedPages doc = labels::filmLabels(*SheetTypes::load(QString()).find(QStringLiteral("6180")), 1,
                                                 {{QStringLiteral("F45"), fortyChars},
                                                  {QStringLiteral("F123456"), QStringLiteral("X")}});
    // Pixels per millimetre, about 11.8, used for both the image's size and the renderer's scale.
    // The two must agree or the page would not fill the image; it comes to about 2550 × 3300
    // pixels.
    const double dpmm = 300 / 25.4;
    QImage image(QSize(int(doc.paper.width() * dpmm), int(doc.paper.height() * dpmm)),
                 QImage::Format_RGB32);
    // A new QImage holds undefined pixels, and zbarimg needs light space around the bars.
    image.fill(Qt::white);
    {
        // The inner block ends the painter before the image is saved, so all drawing is finished
        // by then.
        QPainter painter(&image);
        printing::PageRenderer renderer(painter, doc, dpmm);
        renderer.drawPage(doc.pages.front());
    }
    const QString png = m_out.filePath(QStringLiteral("drawn.png"));
    QVERIFY(image.save(png));
    const Run read = run(QStringLiteral("zbarimg"), {QStringLiteral("-q"), QStringLiteral("--raw"), png});
    // zbarimg's order follows where it finds the codes, so both sides are sorted.
    QCOMPARE(sorted(read.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts)),
             sorted({QStringLiteral("F45"), QStringLiteral("F123456")}));
}

void TestLabels::savedPagesKeepBarCodes()
{
    std::vector<LabelEntry> members{{QStringLiteral("S1"), QStringLiteral("ANA")},
                                    {QStringLiteral("S77"), QStringLiteral("JOÃO")}};
    const PreparedPages doc = labels::memberCards(QStringLiteral("Loja"), members);
    printing::PageStore store;
    store.reset(doc);
    QCOMPARE(store.document(), doc);
    const QString path = m_out.filePath(QStringLiteral("cards.zpg"));
    printing::pagesfile::save(store, path);
    const printing::PageStore loaded = printing::pagesfile::load(path);
    // Compares the whole document, so a field that is lost or rounded in the file shows up here.
    QCOMPARE(loaded.document(), doc);
    // The equality above would also hold for two documents without bar codes, so their number is
    // checked separately.
    int barCodes = 0;
    for (const PageItem &item : loaded.page(0).items)
        barCodes += item.kind == ItemKind::BarCode;
    QCOMPARE(barCodes, 2);
}

// Chosen codes in the order given (twice gives two), every row when none,
// missing codes named together, and the shared cursor where it was.
void TestLabels::entriesFollowCodesAndKeepCursor()
{
    addFilms(*m_dir, {QStringLiteral("UM"), QStringLiteral("DOIS"), QStringLiteral("TRÊS")});
    TDTModulo &module = m_dir->openModule();
    store::DataSet &films = module.TblFilme1;
    // Rows count from 0, so this stands on the film of code 2. It is neither the first row nor the
    // last, where a cursor that had been moved might end up by chance.
    films.moveTo(1);
    auto titles = [](const std::vector<LabelEntry> &e) {
        QStringList l;
        for (const LabelEntry &x : e)
            l << x.code + QLatin1Char(' ') + x.text;
        return l;
    };
    QCOMPARE(titles(filmEntries(films, {})),
             (QStringList{QStringLiteral("F1 UM"), QStringLiteral("F2 DOIS"), QStringLiteral("F3 TRÊS")}));
    QCOMPARE(titles(filmEntries(films, {3, 1, 3})),
             (QStringList{QStringLiteral("F3 TRÊS"), QStringLiteral("F1 UM"), QStringLiteral("F3 TRÊS")}));
    // The calls above went through the whole table and through chosen rows, and neither may leave
    // the shared cursor elsewhere.
    QCOMPARE(films.fieldByName(QStringLiteral("Codigo")).value().toInt(), 2);
    try {
        // Code 2 exists and must not be named in the message, which lists just the other two.
        filmEntries(films, {2, 9, 11});
        QFAIL("missing films were accepted");
    } catch (const printing::PrintError &e) {
        QCOMPARE(e.message(), QStringLiteral("Não existem filmes com os códigos 9, 11."));
    }
    // The cursor must be back in place after an exception too, not only after a normal return.
    QCOMPARE(films.fieldByName(QStringLiteral("Codigo")).value().toInt(), 2);
    try {
        // No members were added. Asking for all of them is an error instead of a document with no
        // pages.
        memberEntries(module.TblSocio1, {});
        QFAIL("an empty table gave cards");
    } catch (const printing::PrintError &e) {
        QCOMPARE(e.message(), QStringLiteral("Não há sócios cadastrados para imprimir cartões."));
    }
}

// The sheet a shop buys, started at label 17 of a used one, a 40-character
// title among the films: every code read back at 300 dpi, every word and
// bar inside its label in the PDF's own coordinates.
void TestLabels::toolSheetFromLabel17()
{
    QStringList titles;
    // The long title is given to film 2, which lands on label 18 when printing starts at 17.
    for (int i = 1; i <= 20; ++i)
        titles << (i == 2 ? fortyChars : QStringLiteral("FILME %1").arg(i));
    addFilms(*m_dir, titles);
    const QString pdf = m_out.filePath(QStringLiteral("etiquetas.pdf"));
    // No --folha is given, so this also checks that 6180 is the sheet used by default.
    const Run r = run(qEnvironmentVariable("ZENDRA_BIN_DIR") + QStringLiteral("/zendra-print"),
                      QStringList{QStringLiteral("etiquetas"), QStringLiteral("--inicio"),
                                  QStringLiteral("17")}
                          << m_dir->toolLocation() << pdf);
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    QVERIFY2(r.out.contains(QStringLiteral("2 página(s)")), qPrintable(r.out));
    QCOMPARE(decodedCodes(pdf), sorted(codes(QStringLiteral("F"), 1, 20)));
    const SheetType s = *SheetTypes::load(QString()).find(QStringLiteral("6180"));
    const PdfContent content = readPdf(pdf, s.paper.height());
    QCOMPARE(content.words.size(), 2);
    // The 16 is --inicio 17 counted from 0. The codes are passed in number order here, not sorted
    // as text, because this check follows the order of printing.
    const QString misplaced = outOfPlace(
        content, 30, [&](int slot) { return labelBox(s, slot); }, codes(QStringLiteral("F"), 1, 20),
        16);
    QVERIFY2(misplaced.isEmpty(), qPrintable(misplaced));
    // The long title is cut, never wrapped onto another line or label.
    bool cutTitle = false;
    // Slot 17 is label 18, where film 2 goes. The ellipsis has to be in that same label on the
    // first page.
    for (const auto &[word, box] : content.words[0])
        cutTitle |= word.endsWith(QChar(0x2026)) && box.inside(labelBox(s, 17));
    QVERIFY(cutTitle);
}

void TestLabels::toolCards()
{
    addMembers(*m_dir, 12);
    // The shipped sheets would do for cards; the ini is needed for the shop's name printed on
    // them.
    ToolWithIni tool(ownIni);
    const QString pdf = m_out.filePath(QStringLiteral("cartoes.pdf"));
    const Run r = run(tool.program, QStringList{QStringLiteral("cartoes")} << m_dir->toolLocation() << pdf);
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    QCOMPARE(decodedCodes(pdf), sorted(codes(QStringLiteral("S"), 1, 12)));
#ifdef Q_OS_UNIX
    // Members' names: readable by the shop's account only, as the tables are.
    QCOMPARE(QFileInfo(pdf).permissions() & (QFile::ReadGroup | QFile::WriteGroup |
                                             QFile::ReadOther | QFile::WriteOther),
             QFile::Permissions());
#endif
    const PdfContent content = readPdf(pdf, 297);
    // Bars inside the cards; the cut marks are lines, not filled boxes.
    QList<QString> shop;
    // Only words within the first card are gathered, as the shop's name is repeated on each card
    // and would otherwise mix with its neighbours.
    for (const auto &[word, box] : content.words[0])
        if (box.inside(cardBox(0)))
            shop << word;
    QVERIFY2(shop.join(QLatin1Char(' ')).startsWith(QStringLiteral("Locadora Estrela, Filial Centro")),
             qPrintable(shop.join(QLatin1Char(' '))));
    // Ten cards a page from slot 0, so S11 is expected on 10 % 10 = 0, the first card of the
    // second page.
    const QString misplaced =
        outOfPlace(content, 10, cardBox, codes(QStringLiteral("S"), 1, 12), 0);
    QVERIFY2(misplaced.isEmpty(), qPrintable(misplaced));
    // Written over the same file, so finding S7 alone also shows that nothing of the first
    // document remains.
    const Run one = run(tool.program, QStringList{QStringLiteral("cartoes"), QStringLiteral("--socio"),
                                                  QStringLiteral("7")}
                                          << m_dir->toolLocation() << pdf);
    QVERIFY2(one.exitCode == 0, qPrintable(one.err));
    QCOMPARE(decodedCodes(pdf), QStringList{QStringLiteral("S7")});
}

void TestLabels::toolSheetOfTheIni()
{
    addFilms(*m_dir, {QStringLiteral("UM"), QStringLiteral("DOIS"), QStringLiteral("TRÊS")});
    ToolWithIni tool(ownIni);
    const QString pdf = m_out.filePath(QStringLiteral("minha.pdf"));
    // The films are asked for as 3 and then 1, to show that the order given is kept and not put
    // back into code order.
    const Run r = run(tool.program, QStringList{QStringLiteral("etiquetas"), QStringLiteral("--folha"),
                                                QStringLiteral("Minha"), QStringLiteral("--inicio"),
                                                QStringLiteral("16"), QStringLiteral("--filme"),
                                                QStringLiteral("3"), QStringLiteral("--filme"),
                                                QStringLiteral("1")}
                                        << m_dir->toolLocation() << pdf);
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    // Sorting hides the order of the two codes, so it is left to outOfPlace below to check.
    QCOMPARE(decodedCodes(pdf), sorted({QStringLiteral("F1"), QStringLiteral("F3")}));
    // Read from the ini beside the copied tool, so the boxes expected come from the same measures
    // the tool used.
    const SheetType s = *SheetTypes::load(tool.dir.filePath(QStringLiteral("ZendraII.ini")))
                             .find(QStringLiteral("Minha"));
    const PdfContent content = readPdf(pdf, 297);
    QCOMPARE(content.words.size(), 2);
    // Label 16 is the last of this sheet: F3 there, F1 first on the next.
    const QString misplaced = outOfPlace(
        content, 16, [&](int slot) { return labelBox(s, slot); },
        {QStringLiteral("F3"), QStringLiteral("F1")}, 15);
    QVERIFY2(misplaced.isEmpty(), qPrintable(misplaced));
}

void TestLabels::toolRefusesBadInput_data()
{
    QTest::addColumn<QStringList>("args"); // PASTA and SAIDA.pdf follow
    // In these rows 2 stands for arguments that are wrong in themselves, such as a code that is
    // not a number, and 1 for well-formed ones that the sheets or the tables cannot meet.
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("message");

    // The message lists every known sheet, so a sheet added to the shipped ones changes this text,
    // as would an ini beside the tool that defines more.
    QTest::newRow("sheet not defined")
        << QStringList{QStringLiteral("etiquetas"), QStringLiteral("--folha"), QStringLiteral("9999")}
        << 1 << "Tipo de folha desconhecido: \"9999\". Os conhecidos: 6180, A4356, L7160.";
    QTest::newRow("--inicio 0")
        << QStringList{QStringLiteral("etiquetas"), QStringLiteral("--inicio"), QStringLiteral("0")}
        << 2 << "--inicio deve ser o número de uma etiqueta, contado de 1: \"0\".";
    // One past the last of 30 labels, the nearest value that must be refused.
    QTest::newRow("--inicio past the sheet")
        << QStringList{QStringLiteral("etiquetas"), QStringLiteral("--inicio"), QStringLiteral("31")}
        << 1 << "--inicio 31 passa da folha \"6180\", que tem 30 etiquetas.";
    // Film 1 is there and only 99 is named: one missing code is enough to refuse the whole
    // request.
    QTest::newRow("film that does not exist")
        << QStringList{QStringLiteral("etiquetas"), QStringLiteral("--filme"), QStringLiteral("1"),
                       QStringLiteral("--filme"), QStringLiteral("99")}
        << 1 << "Não existe filme de código 99.";
    QTest::newRow("film code not a number")
        << QStringList{QStringLiteral("etiquetas"), QStringLiteral("--filme"), QStringLiteral("F1")}
        << 2 << "Código inválido em --filme: \"F1\" (use o número do cadastro).";
    // The member table is empty here, but as a code was asked for, the message is about that code
    // and not about there being no members.
    QTest::newRow("member that does not exist")
        << QStringList{QStringLiteral("cartoes"), QStringLiteral("--socio"), QStringLiteral("5")}
        << 1 << "Não existe sócio de código 5.";
    // The option is a valid one for etiquetas, and cartoes must still refuse it instead of
    // ignoring it.
    QTest::newRow("sheet option on cards")
        << QStringList{QStringLiteral("cartoes"), QStringLiteral("--folha"), QStringLiteral("6180")}
        << 2 << "Opção desconhecida: \"--folha\".";
}

void TestLabels::toolRefusesBadInput()
{
    QFETCH(QStringList, args);
    QFETCH(int, exitCode);
    QFETCH(QString, message);
    // With one film present, etiquetas would have something to print, so a refusal can only come
    // from the arguments.
    addFilms(*m_dir, {QStringLiteral("UM")});
    const QString pdf = m_out.filePath(QStringLiteral("nada.pdf"));
    const Run r = run(qEnvironmentVariable("ZENDRA_BIN_DIR") + QStringLiteral("/zendra-print"),
                      args << m_dir->toolLocation() << pdf);
    QCOMPARE(r.exitCode, exitCode);
    QVERIFY2(r.err.contains(message), qPrintable(r.err));
    // A refusal speaks on the error output alone and leaves no PDF, not even an empty one. No
    // other test writes nada.pdf, so its absence can be trusted.
    QVERIFY(r.out.isEmpty());
    QVERIFY(!QFile::exists(pdf));
}

// Creates the application object before the tests run, which Qt needs for measuring text with
// fonts and for painting it.
QTEST_MAIN(TestLabels)
#include "tst_labels.moc"
