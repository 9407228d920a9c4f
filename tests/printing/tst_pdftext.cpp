// Any stored text reaches a PDF or a spreadsheet without bringing the program
// down: scripts no font on the machine covers, control characters, and saved
// pages whose sizes the program never writes.

#include "printing/CsvExport.h"
#include "printing/PagesFile.h"
#include "printing/PdfWriter.h"
#include "printing/PrintError.h"

#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace printing;

namespace {

PreparedPages oneLine(const QString &text, double pointSize = 10)
{
    PreparedPages doc;
    doc.paper = QSizeF(210, 297);
    doc.fonts.push_back({QStringLiteral("Arial"), pointSize, false, false});
    PageItem item;
    item.x = 24.82;
    item.y = 50;
    item.text = text;
    doc.pages.push_back({{item}});
    return doc;
}

// What poppler reads from a PDF: its text, or empty with ok false when the
// file is no valid PDF.
QString pdfText(const QString &path, bool *ok)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-q"), path, QStringLiteral("-")});
    p.waitForFinished();
    *ok = p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

} // namespace

class TestPdfText : public QObject
{
    Q_OBJECT

private slots:
    void scriptsWithoutFontGiveValidPdf_data();
    void scriptsWithoutFontGiveValidPdf();
    void controlCharactersLeaveAsReplacement_data();
    void controlCharactersLeaveAsReplacement();
    void tinyTypeNeverCrashes_data();
    void tinyTypeNeverCrashes();
    void pagesOutsideWhatWeWriteRefused_data();
    void pagesOutsideWhatWeWriteRefused();
};

void TestPdfText::scriptsWithoutFontGiveValidPdf_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("Devanagari") << QStringLiteral("राम");
    QTest::newRow("Bengali") << QStringLiteral("রাম");
    QTest::newRow("Tamil") << QStringLiteral("ராம்");
    QTest::newRow("Gujarati") << QStringLiteral("રામ");
    QTest::newRow("Telugu") << QStringLiteral("రామ్");
    QTest::newRow("Kannada") << QStringLiteral("ರಾಮ್");
    QTest::newRow("Malayalam") << QStringLiteral("രാമൻ");
    QTest::newRow("Sinhala") << QStringLiteral("රාම්");
    QTest::newRow("Khmer") << QStringLiteral("រាម");
    QTest::newRow("Gurmukhi") << QStringLiteral("ਰਾਮ");
    QTest::newRow("Oriya") << QStringLiteral("ରାମ");
    QTest::newRow("mixed with Latin") << QStringLiteral("JOSÉ राम SILVA");
}

// Drawn as missing-glyph boxes where no font has the script, marked with
// the characters, so the text still reads whole.
void TestPdfText::scriptsWithoutFontGiveValidPdf()
{
    QFETCH(QString, name);
    QTemporaryDir tmp;
    const QString path = tmp.filePath(QStringLiteral("socios.pdf"));
    writePdf(oneLine(name), path);
    bool ok = false;
    const QString text = pdfText(path, &ok);
    QVERIFY(ok);
    QCOMPARE(text, name);
}

void TestPdfText::controlCharactersLeaveAsReplacement_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("written");
    const QString r(QChar::ReplacementCharacter);
    QTest::newRow("C0 and DEL") << QStringLiteral("A\x01" "B\x1f" "C\x7f" "D")
                                << "A" + r + "B" + r + "C" + r + "D";
    QTest::newRow("line break") << QStringLiteral("RUA A\nFUNDOS") << "RUA A" + r + "FUNDOS";
    QTest::newRow("overrides") << QStringLiteral("ANA\u202eSOUZA\u202a\u202b\u202c\u202d")
                               << "ANA" + r + "SOUZA" + r + r + r + r;
    QTest::newRow("isolates") << QStringLiteral("\u2066JOSE\u2067\u2068\u2069")
                              << r + "JOSE" + r + r + r;
    QTest::newRow("plain kept") << QStringLiteral("JOÃO D'ÁVILA") << QStringLiteral("JOÃO D'ÁVILA");
}

void TestPdfText::controlCharactersLeaveAsReplacement()
{
    QFETCH(QString, stored);
    QFETCH(QString, written);
    QTemporaryDir tmp;
    const QString path = tmp.filePath(QStringLiteral("lista.pdf"));
    writePdf(oneLine(stored), path);
    bool ok = false;
    QCOMPARE(pdfText(path, &ok), written);
    QVERIFY(ok);
    // A spreadsheet's quoted field keeps its line breaks.
    const QString inCsv = stored.contains(QLatin1Char('\n')) ? '"' + stored + '"' : written;
    QCOMPARE(QString::fromUtf8(csvLine({stored, QStringLiteral("x")})),
             inCsv + QStringLiteral(";x\r\n"));
}

void TestPdfText::tinyTypeNeverCrashes_data()
{
    QTest::addColumn<double>("pointSize");
    QTest::newRow("0.01 pt") << 0.01;
    QTest::newRow("0.1 pt") << 0.1;
    QTest::newRow("0.5 pt") << 0.5;
}

// Saved pages with such sizes are refused with a message; written straight
// to PDF they still give a valid file.
void TestPdfText::tinyTypeNeverCrashes()
{
    QFETCH(double, pointSize);
    const PreparedPages doc = oneLine(QStringLiteral("ANA राम"), pointSize);
    try {
        pagesfile::decode(pagesfile::encode(doc), QStringLiteral("socios.zpg"));
        QFAIL("pages with that size were read");
    } catch (const PrintError &e) {
        QCOMPARE(e.message(), QStringLiteral("O arquivo de páginas \"socios.zpg\" está "
                                             "incompleto ou danificado."));
    }
    QTemporaryDir tmp;
    const QString path = tmp.filePath(QStringLiteral("socios.pdf"));
    writePdf(doc, path);
    bool ok = false;
    pdfText(path, &ok);
    QVERIFY(ok);
}

void TestPdfText::pagesOutsideWhatWeWriteRefused_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("read");
    QTest::newRow("as written") << "" << true;
    QTest::newRow("1 pt type") << "size 1" << true;
    QTest::newRow("200 pt type") << "size 200" << true;
    QTest::newRow("201 pt type") << "size 201" << false;
    QTest::newRow("negative x") << "x -1" << false;
    QTest::newRow("x beyond any paper") << "x 1501" << false;
    QTest::newRow("negative y") << "y -0.5" << false;
    QTest::newRow("paper of 40 mm") << "paper 40" << false;
    QTest::newRow("paper of 2 m") << "paper 2000" << false;
    QTest::newRow("line of 6 mm") << "line 6" << false;
}

void TestPdfText::pagesOutsideWhatWeWriteRefused()
{
    QFETCH(QString, change);
    QFETCH(bool, read);
    PreparedPages doc = oneLine(QStringLiteral("ANA"));
    PageItem line;
    line.kind = ItemKind::Line;
    line.x = 10;
    line.x2 = 200;
    line.y = line.y2 = 60;
    line.lineWidth = 0.35;
    doc.pages[0].items.push_back(line);
    const QStringList words = change.split(QLatin1Char(' '));
    const double v = words.value(1).toDouble();
    if (words[0] == QLatin1String("size"))
        doc.fonts[0].pointSize = v;
    else if (words[0] == QLatin1String("x"))
        doc.pages[0].items[0].x = v;
    else if (words[0] == QLatin1String("y"))
        doc.pages[0].items[1].y2 = v;
    else if (words[0] == QLatin1String("paper"))
        doc.paper = QSizeF(v, 297);
    else if (words[0] == QLatin1String("line"))
        doc.pages[0].items[1].lineWidth = v;
    const QByteArray bytes = pagesfile::encode(doc);
    if (read)
        QVERIFY(pagesfile::decode(bytes, QStringLiteral("p.zpg")) == doc);
    else
        QVERIFY_THROWS_EXCEPTION(PrintError, pagesfile::decode(bytes, QStringLiteral("p.zpg")));
}

QTEST_MAIN(TestPdfText)
#include "tst_pdftext.moc"
