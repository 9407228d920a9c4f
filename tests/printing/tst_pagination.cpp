// The report engine's pure parts: how the builder pages a report, the saved-pages
// file and its damage, and drawing a prepared page.

#include "printing/PageRenderer.h"
#include "printing/PdfWriter.h"
#include "printing/PageStore.h"
#include "printing/PagesFile.h"
#include "printing/Pagination.h"
#include "printing/PrintError.h"
#include "printing/ReportBuilder.h"
#include "reports/ListReport.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

using namespace printing;

namespace {
constexpr double titleHeight = 24.08;
constexpr double headerHeight = 12.17;
constexpr double detailHeight = 5.29;
constexpr double footerHeight = 33.34;

// A picture whose left half is vermilion and right half blue.
QImage halves()
{
    QImage image(40, 20, QImage::Format_RGB32);
    image.fill(QColor(0x00, 0x72, 0xB2));
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x)
            image.setPixelColor(x, y, QColor(0xD5, 0x5E, 0x00));
    return image;
}

PreparedPages sampleDocument()
{
    PreparedPages doc;
    doc.paper = QSizeF(210, 297);
    doc.title = QStringLiteral("Zendra II - Relatório de Sócio");
    const quint16 times = doc.fontIndex({QStringLiteral("Times New Roman"), 13, true, true});
    const quint16 arial = doc.fontIndex({QStringLiteral("Arial"), 10, false, false});
    for (int p = 0; p < 3; ++p) {
        PreparedPage page;
        PageItem heading;
        heading.anchor = Anchor::Centre;
        heading.font = times;
        heading.color = 0xff000080;
        heading.x = 110.54;
        heading.y = 20.58;
        heading.text = QStringLiteral("Relação de Clientes Cadastrados");
        page.items.push_back(heading);
        PageItem line;
        line.kind = ItemKind::Line;
        line.x = 10.26;
        line.x2 = 23.75;
        line.y = line.y2 = 44.42;
        line.lineWidth = mmPerPoint;
        page.items.push_back(line);
        PageItem number;
        number.anchor = Anchor::Right;
        number.font = arial;
        number.x = 200;
        number.y = 253.7;
        number.text = QStringLiteral("Página %1").arg(p + 1);
        page.items.push_back(number);
        doc.pages.push_back(page);
    }
    PageItem qr;
    qr.kind = ItemKind::QrCode;
    qr.x = 20;
    qr.y = 200;
    qr.x2 = qr.y2 = 60;
    qr.text = QStringLiteral("00020126330014br.gov.bcb.pix");
    doc.pages.back().items.push_back(qr);
    doc.pages.back().items.push_back(pictureItem(halves(), 20, 100, 100, 140));
    return doc;
}

// A report of `rows` rows the program works out, each printing its number:
// a title, a detail of detailLines lines of 5 mm, a summary and a footer.
ReportLayout rowsLayout(int rows, double paperLength, int detailLines = 1)
{
    ReportLayout l;
    l.paper = QSizeF(80, paperLength);
    l.leftMargin = l.rightMargin = l.topMargin = l.bottomMargin = 4;
    const FontSpec font{QStringLiteral("Arial"), 8, false, false};
    auto current = std::make_shared<int>(-1);
    l.needData = [current, rows](int row) {
        *current = row;
        return row < rows;
    };
    l.title.height = 10;
    l.title.controls.push_back(
        label(QStringLiteral("TÍTULO"), 40, 0, font, 0xff000000, Anchor::Centre));
    l.detail.height = 5;
    l.detail.controls.push_back(computedText(
        [current, detailLines] {
            QStringList lines;
            for (int i = 0; i < detailLines; ++i)
                lines << QStringLiteral("linha %1.%2").arg(*current).arg(i);
            return lines.join(QLatin1Char('\n'));
        },
        4, 0, font, 0xff000000, Anchor::Left, 5));
    l.summary.height = 8;
    l.summary.controls.push_back(
        computedText([current] { return QStringLiteral("Total: %1").arg(*current); }, 76, 0, font,
                     0xff000000, Anchor::Right));
    l.pageFooter.height = 6;
    l.pageFooter.controls.push_back(pageNumber(QStringLiteral("Página "), 0, font, 0xff000000));
    return l;
}

PreparedPages buildRows(const ReportLayout &layout)
{
    std::vector<PreparedPage> pages;
    ReportBuilder b(layout, nullptr, [&pages](PreparedPage &&p) { pages.push_back(std::move(p)); });
    b.run();
    PreparedPages doc = b.document();
    doc.pages = std::move(pages);
    return doc;
}

// Rows on each page of one of the program's lists of `records` rows, as the
// builder lays them out; -1 for a page whose rows are out of order.
QList<int> rowsPerPage(double paperLength, int records)
{
    ReportLayout l = listLayout({QStringLiteral("Lista"), 105, {}, QSizeF(210, paperLength), {}});
    auto current = std::make_shared<int>(-1);
    l.needData = [current, records](int row) {
        *current = row;
        return row < records;
    };
    l.detail.controls.push_back(
        computedText([current] { return QStringLiteral("linha %1").arg(*current); }, 10, 0,
                     FontSpec{QStringLiteral("Arial"), 10, false, false}, 0xff000000));
    QList<int> rows;
    int next = 0;
    for (const PreparedPage &page : buildRows(l).pages) {
        rows << 0;
        for (const PageItem &item : page.items) {
            if (!item.text.startsWith(QStringLiteral("linha ")))
                continue;
            rows.last() = item.text == QStringLiteral("linha %1").arg(next++) && rows.last() >= 0
                              ? rows.last() + 1
                              : -1;
        }
    }
    return rows;
}

// Page (from 1) and item of the first text starting with prefix; page 0 if none.
std::pair<int, PageItem> findItem(const PreparedPages &doc, const QString &prefix)
{
    for (size_t p = 0; p < doc.pages.size(); ++p)
        for (const PageItem &item : doc.pages[p].items)
            if (item.text.startsWith(prefix))
                return {int(p) + 1, item};
    return {0, PageItem()};
}

// Darkest pixel of a region of an image, 0 black .. 255 white.
int darkest(const QImage &image, const QRect &region)
{
    int d = 255;
    for (int y = region.top(); y <= region.bottom(); ++y)
        for (int x = region.left(); x <= region.right(); ++x)
            d = std::min(d, qGray(image.pixel(x, y)));
    return d;
}
} // namespace

class TestPagination : public QObject
{
    Q_OBJECT
private slots:
    void rowsPerPage_data();
    void rowsPerPage();
    void fitTestInTenths_data();
    void fitTestInTenths();
    void advancesByRoundedHeights();
    void footerTop_data();
    void footerTop();

    void pagesFileRoundTrip();
    void pagesFileStreamed();
    void pagesFileMemoryBound();
    void pagesFileRefusesBadInput_data();
    void pagesFileRefusesBadInput();
    void pagesFileRefusesEveryTruncation();
    void pagesFileSurvivesRandomDamage();
    void pagesFileNamesMissingFile();
    void pagesFileReadsVersionOne();
    void picturesDrawnOnPaperAndInPdf();
    void pageStoreGivesPagesBackExactly_data();
    void pageStoreGivesPagesBackExactly();

    void summaryAfterTheLastRow_data();
    void summaryAfterTheLastRow();
    void computedLinesStretchTheBand();
    void rollAsLongAsItsContent_data();
    void rollAsLongAsItsContent();
    void rendererAnchorsText();
    void rendererDrawsCaptionLine();
    void rendererFallsBackForMissingGlyphs();
};

void TestPagination::rowsPerPage_data()
{
    QTest::addColumn<double>("paperLength");
    QTest::addColumn<int>("records");
    QTest::addColumn<QList<int>>("expected");
    QTest::newRow("A4: 39 rows fill page 1") << 297.0 << 39 << QList<int>{39};
    QTest::newRow("A4: the 40th row starts page 2") << 297.0 << 40 << QList<int>{39, 1};
    QTest::newRow("A4: 43 rows on page 2") << 297.0 << 82 << QList<int>{39, 43};
    QTest::newRow("A4: and on page 3") << 297.0 << 126 << QList<int>{39, 43, 43, 1};
    QTest::newRow("Letter: 35 rows on page 1") << 279.4 << 35 << QList<int>{35};
    QTest::newRow("Letter: the 36th starts page 2") << 279.4 << 36 << QList<int>{35, 1};
    QTest::newRow("Letter: 40 on later pages") << 279.4 << 116 << QList<int>{35, 40, 40, 1};
}

void TestPagination::rowsPerPage()
{
    QFETCH(double, paperLength);
    QFETCH(int, records);
    QFETCH(QList<int>, expected);
    QCOMPARE(::rowsPerPage(paperLength, records), expected);
}

void TestPagination::fitTestInTenths_data()
{
    // Limit on A4: 297 - 10 - 33.34 = 253.66, i.e. 2536.6 tenths.
    QTest::addColumn<double>("y");
    QTest::addColumn<double>("height");
    QTest::addColumn<bool>("fits");
    QTest::newRow("room to spare") << 200.0 << 5.29 << true;
    QTest::newRow("exactly the room, rounded up") << 248.4 << 5.29 << true; // 52.6 -> 53 >= 53
    QTest::newRow("a tenth short") << 248.5 << 5.29 << false;               // 51.6 -> 52 < 53
    QTest::newRow("height rounds down") << 248.4 << 5.34 << true;           // 53 >= 53
    QTest::newRow("height rounds up") << 248.4 << 5.35 << false;            // 53 < 54
    QTest::newRow("nothing left") << 253.7 << 0.1 << false;
}

void TestPagination::fitTestInTenths()
{
    QFETCH(double, y);
    QFETCH(double, height);
    QFETCH(bool, fits);
    Pagination p(297, 0, 10, footerHeight);
    p.place(y);
    QCOMPARE(p.fits(height), fits);
}

void TestPagination::advancesByRoundedHeights()
{
    Pagination p(297, 10, 10, footerHeight);
    QCOMPARE(p.place(titleHeight), 10.0);
    QCOMPARE(p.place(headerHeight), 34.1);
    QCOMPARE(p.place(detailHeight), 46.3);
    QCOMPARE(p.place(detailHeight), 51.6);
    QCOMPARE(p.page(), 1);
    p.newPage();
    QCOMPARE(p.page(), 2);
    QCOMPARE(p.place(headerHeight), 10.0);
    QCOMPARE(p.y(), 22.2);
}

void TestPagination::footerTop_data()
{
    QTest::addColumn<double>("paperLength");
    QTest::addColumn<double>("top");
    QTest::newRow("A4") << 297.0 << 253.7;
    QTest::newRow("Letter") << 279.4 << 236.1;
}

void TestPagination::footerTop()
{
    QFETCH(double, paperLength);
    QFETCH(double, top);
    QCOMPARE(Pagination(paperLength, 10, 10, footerHeight).footerTop(), top);
}

// The preview keeps its pages packed; unpacked they must be the very pages built.
// The title ends at 14, each row takes 5, the footer starts at 100 - 4 - 6 =
// 90: page 1 holds 15 rows, and the summary of 8 fits after 13 of them.
void TestPagination::summaryAfterTheLastRow_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("summaryPage");
    QTest::addColumn<double>("summaryTop");
    QTest::addColumn<QString>("total");
    QTest::newRow("no rows: under the blank detail") << 0 << 1 << 19.0 << "Total: 0";
    QTest::newRow("one row") << 1 << 1 << 19.0 << "Total: 1";
    QTest::newRow("room left for it") << 13 << 1 << 79.0 << "Total: 13";
    QTest::newRow("no room: on a new page") << 14 << 2 << 4.0 << "Total: 14";
    QTest::newRow("the page full: on a new page") << 15 << 2 << 4.0 << "Total: 15";
    QTest::newRow("under the rows of page 2") << 16 << 2 << 9.0 << "Total: 16";
}

void TestPagination::summaryAfterTheLastRow()
{
    QFETCH(int, rows);
    QFETCH(int, summaryPage);
    QFETCH(double, summaryTop);
    QFETCH(QString, total);
    const PreparedPages doc = buildRows(rowsLayout(rows, 100));
    const auto [page, item] = findItem(doc, QStringLiteral("Total: "));
    QCOMPARE(item.text, total); // worked out after the last row
    QCOMPARE(page, summaryPage);
    QCOMPARE(item.y, summaryTop);
    QCOMPARE(int(doc.pages.size()), summaryPage);
    // Every row once, in order, and the footer on every page.
    for (int r = 0; r < rows; ++r)
        QVERIFY(findItem(doc, QStringLiteral("linha %1.0").arg(r)).first > 0);
    QCOMPARE(findItem(doc, QStringLiteral("Página %1").arg(summaryPage)).first, summaryPage);
}

void TestPagination::computedLinesStretchTheBand()
{
    const PreparedPages doc = buildRows(rowsLayout(3, 297, 3));
    QCOMPARE(findItem(doc, QStringLiteral("linha 0.0")).second.y, 14.0);
    QCOMPARE(findItem(doc, QStringLiteral("linha 0.2")).second.y, 24.0);
    QCOMPARE(findItem(doc, QStringLiteral("linha 1.0")).second.y, 29.0);
    QCOMPARE(findItem(doc, QStringLiteral("Total: 3")).second.y, 59.0);
    // A band too tall for what is left goes whole to the next page.
    const PreparedPages paged = buildRows(rowsLayout(6, 100, 3));
    QCOMPARE(findItem(paged, QStringLiteral("linha 4.0")).first, 1);
    QCOMPARE(findItem(paged, QStringLiteral("linha 5.0")).first, 2);
    QCOMPARE(findItem(paged, QStringLiteral("linha 5.0")).second.y, 4.0);
}

void TestPagination::rollAsLongAsItsContent_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("lines");
    QTest::newRow("no rows") << 0 << 1;
    QTest::newRow("one row") << 1 << 1;
    QTest::newRow("longer than A4") << 80 << 1;
    QTest::newRow("rows of three lines") << 7 << 3;
}

void TestPagination::rollAsLongAsItsContent()
{
    QFETCH(int, rows);
    QFETCH(int, lines);
    ReportLayout l = rowsLayout(rows, 0, lines);
    l.lengthFromContent = true;
    const PreparedPages doc = buildRows(l);
    QCOMPARE(int(doc.pages.size()), 1);
    // Margin, title, rows (the blank one of an empty report), summary, footer, margin.
    const double length = 4 + 10 + std::max(rows, 1) * 5 * lines + 8 + 6 + 4;
    QCOMPARE(doc.paper, QSizeF(80, length));
    QCOMPARE(findItem(doc, QStringLiteral("Página 1")).second.y, length - 4 - 6);
    QCOMPARE(findItem(doc, QStringLiteral("Total: ")).second.y, length - 4 - 6 - 8);
}

// Pages are kept undeflated up to a budget, deflated beyond it: either way,
// and mixed, each comes back as it went in.
void TestPagination::pageStoreGivesPagesBackExactly_data()
{
    QTest::addColumn<qsizetype>("undeflatedBytes");
    QTest::addColumn<int>("copies"); // of the sample's pages, one after another
    QTest::newRow("none deflated") << PageStore::defaultUndeflatedBytes << 1;
    QTest::newRow("all deflated") << qsizetype(0) << 1;
    QTest::newRow("the first kept, the rest deflated") << qsizetype(1) << 1;
    // The packer is woken for a few pages at a time: the last few are packed
    // once the store is asked to wait for them.
    QTest::newRow("pages beyond a whole number of wakes") << qsizetype(1) << 15;
}

void TestPagination::pageStoreGivesPagesBackExactly()
{
    QFETCH(qsizetype, undeflatedBytes);
    PreparedPages doc = sampleDocument();
    PreparedPage odd;
    PageItem text;
    text.text = QStringLiteral("JOSÉ 😀 ") + QChar(0xd800); // a lone half survives too
    text.x = 0.1 + 0.2;
    text.y = -1e-9;
    text.font = 3;
    text.color = 0x80123456;
    text.anchor = Anchor::Right;
    text.lineWidth = 0.35; // not drawn for a text, but kept
    odd.items.push_back(text);
    odd.items.push_back(PageItem()); // empty text at the origin
    for (int i = 0; i < 500; ++i) {
        PageItem line;
        line.kind = ItemKind::Line;
        line.x = i / 7.0;
        line.x2 = line.x + 1e-7;
        line.y = line.y2 = 297 - i / 3.0;
        line.lineWidth = 0.1 * i;
        odd.items.push_back(line);
    }
    doc.pages.push_back(odd);
    doc.pages.push_back(PreparedPage());
    QFETCH(int, copies);
    const std::vector<PreparedPage> once = doc.pages;
    for (int i = 1; i < copies; ++i)
        doc.pages.insert(doc.pages.end(), once.begin(), once.end());

    PageStore store(undeflatedBytes);
    store.reset(doc);
    QCOMPARE(store.size(), int(doc.pages.size()));
    QVERIFY(store.document() == doc); // some perhaps not packed yet
    store.waitUntilPacked();
    for (int i = 0; i < store.size(); ++i)
        QVERIFY2(store.page(i) == doc.pages[size_t(i)], qPrintable(QString::number(i)));
    QVERIFY(store.document() == doc);
    store.append(doc.pages[0]);
    QVERIFY(store.page(store.size() - 1) == doc.pages[0]);
    QVERIFY(store.page(store.size()) == PreparedPage());
}

void TestPagination::pagesFileRoundTrip()
{
    const PreparedPages doc = sampleDocument();
    const QByteArray bytes = pagesfile::encode(doc);
    const PreparedPages back = pagesfile::decode(bytes, QStringLiteral("x.zpg"));
    QVERIFY(back == doc);
    QCOMPARE(back.pages.size(), size_t(3));
    QCOMPARE(back.pages[2].items[2].text, QStringLiteral("Página 3"));

    PreparedPages empty;
    empty.paper = QSizeF(215.9, 279.4);
    QVERIFY(pagesfile::decode(pagesfile::encode(empty), QStringLiteral("e")) == empty);
}

// Saved from the preview's packed pages and read back a chunk at a time, a
// file of several chunks (texts cut at every chunk edge) is byte for byte
// the file written whole, with Qt's checksum, and loads equal to the pages.
void TestPagination::pagesFileStreamed()
{
    PreparedPages doc = sampleDocument();
    const PreparedPage first = doc.pages[0];
    for (int p = 0; p < 70; ++p) {
        PreparedPage page = first;
        page.items[0].text = QString(5000 + 380 * p, QChar(0xe9 + p % 2 * 0x100)); // é, ǩ
        doc.pages.push_back(page);
    }
    PageStore store;
    store.reset(doc);
    QTemporaryDir tmp;
    const QString path = tmp.filePath(QStringLiteral("paginas.zpg"));
    pagesfile::save(store, path);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    QVERIFY(bytes.size() > 8 * 256 * 1024);
    QVERIFY(bytes == pagesfile::encode(doc));
    QCOMPARE(qFromLittleEndian<quint16>(bytes.constData() + bytes.size() - 2),
             qChecksum(QByteArrayView(bytes).chopped(2)));
    QVERIFY(pagesfile::load(path).document() == doc);
}

// The loader counts the memory a file would take as it reads its counts, and
// refuses the file before making what would not fit.
void TestPagination::pagesFileMemoryBound()
{
    PreparedPages doc = sampleDocument();
    doc.pages.resize(2000); // many empty pages: cheap on disk, not in memory
    const QByteArray bytes = pagesfile::encode(doc);
    const qint64 needed = pagesfile::loadedBytes(doc);
    QVERIFY(needed > qint64(doc.pages.size()) * qint64(sizeof(PreparedPage)));
    QVERIFY(pagesfile::decode(bytes, QStringLiteral("x.zpg"), needed) == doc);
    try {
        pagesfile::decode(bytes, QStringLiteral("x.zpg"), needed - 1);
        QFAIL("a file needing more memory than allowed was loaded");
    } catch (const PrintError &e) {
        QVERIFY2(e.message().startsWith(QStringLiteral(
                     "O arquivo de páginas \"x.zpg\" é grande demais para ser aberto")),
                 qPrintable(e.message()));
    }
    QVERIFY(pagesfile::decode(bytes, QStringLiteral("x.zpg")) == doc);
}

void TestPagination::pagesFileRefusesBadInput_data()
{
    const QByteArray good = pagesfile::encode(sampleDocument());
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("message");

    QTest::newRow("empty file") << QByteArray() << "não é um arquivo de páginas";
    QTest::newRow("garbage") << QByteArray("\x7f"
                                           "ELF\x02\x01\x01 garbage bytes here",
                                           24)
                             << "não é um arquivo de páginas";
    QByteArray otherVersion = good;
    otherVersion[8] = 3;
    QTest::newRow("other version") << otherVersion << "versão 3";
    // Version 1 had no pictures.
    QByteArray olderWithPicture = good;
    olderWithPicture[8] = 1;
    qToLittleEndian(qChecksum(QByteArrayView(olderWithPicture).chopped(2)),
                    olderWithPicture.data() + olderWithPicture.size() - 2);
    QTest::newRow("picture in a version 1 file")
        << olderWithPicture << "incompleto ou danificado";
    QTest::newRow("magic only") << good.left(8) << "incompleto ou danificado";
    QTest::newRow("cut in the middle") << good.left(good.size() / 2) << "incompleto ou danificado";
    QTest::newRow("one byte short") << good.left(good.size() - 1) << "incompleto ou danificado";
    QTest::newRow("trailing bytes") << good + QByteArray("xx") << "incompleto ou danificado";
    QByteArray flipped = good;
    flipped[40] = char(flipped[40] ^ 0x55);
    QTest::newRow("damaged byte") << flipped << "incompleto ou danificado";
}

void TestPagination::pagesFileRefusesBadInput()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, message);
    try {
        pagesfile::decode(bytes, QStringLiteral("pages.zpg"));
        QFAIL("bad input was accepted");
    } catch (const PrintError &e) {
        QVERIFY2(e.message().contains(message), qPrintable(e.message()));
        QVERIFY(e.message().contains(QStringLiteral("pages.zpg")));
    }
}

void TestPagination::pagesFileRefusesEveryTruncation()
{
    const QByteArray good = pagesfile::encode(sampleDocument());
    for (qsizetype n = 0; n < good.size(); ++n)
        QVERIFY_THROWS_EXCEPTION(PrintError, pagesfile::decode(good.left(n), QStringLiteral("t")));
}

// Counts and lengths are checked before use, so damage (with the checksum
// made to match) is refused or read, but never crashes or allocates wildly.
void TestPagination::pagesFileSurvivesRandomDamage()
{
    const QByteArray good = pagesfile::encode(sampleDocument());
    QRandomGenerator random(20261220);
    for (int round = 0; round < 2000; ++round) {
        QByteArray bad = good;
        const int flips = 1 + int(random.bounded(4));
        for (int i = 0; i < flips; ++i) {
            const int at = 12 + int(random.bounded(int(bad.size()) - 14));
            bad[at] = char(random.bounded(256));
        }
        const quint16 sum = qChecksum(QByteArrayView(bad.constData(), bad.size() - 2));
        bad[bad.size() - 2] = char(sum & 0xff);
        bad[bad.size() - 1] = char(sum >> 8);
        try {
            pagesfile::decode(bad, QStringLiteral("r"));
        } catch (const PrintError &) {
        }
    }
}

void TestPagination::pagesFileNamesMissingFile()
{
    try {
        pagesfile::load(QStringLiteral("/nonexistent/dir/pages.zpg"));
        QFAIL("a missing file was read");
    } catch (const PrintError &e) {
        QVERIFY(e.message().startsWith(QStringLiteral("Não foi possível abrir")));
    }
}

// A file written before pictures came is read as it always was.
void TestPagination::pagesFileReadsVersionOne()
{
    PreparedPages doc = sampleDocument();
    doc.pages.back().items.pop_back(); // the picture
    QByteArray bytes = pagesfile::encode(doc);
    bytes[8] = 1;
    qToLittleEndian(qChecksum(QByteArrayView(bytes).chopped(2)), bytes.data() + bytes.size() - 2);
    QVERIFY(pagesfile::decode(bytes, QStringLiteral("antigo.zpg")) == doc);
}

// The picture's halves where its box is, on a page drawn by the renderer
// and on the PDF's page as poppler draws it.
void TestPagination::picturesDrawnOnPaperAndInPdf()
{
    const PreparedPages doc = sampleDocument();
    const auto looksRight = [](const QImage &page, double pixelsPerMm) {
        const QColor left = page.pixelColor(int(40 * pixelsPerMm), int(120 * pixelsPerMm));
        const QColor right = page.pixelColor(int(80 * pixelsPerMm), int(120 * pixelsPerMm));
        const QColor outside = page.pixelColor(int(110 * pixelsPerMm), int(120 * pixelsPerMm));
        return qAbs(left.red() - 0xD5) < 12 && qAbs(left.blue() - 0x00) < 12 &&
               qAbs(right.red() - 0x00) < 12 && qAbs(right.blue() - 0xB2) < 12 &&
               outside == QColor(Qt::white);
    };
    QImage image(840, 1188, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        PageRenderer(painter, doc, 4.0).drawPage(doc.pages.back());
    }
    QVERIFY(looksRight(image, 4.0));

    QTemporaryDir tmp;
    const QString pdf = tmp.filePath(QStringLiteral("figura.pdf"));
    writePdf(doc, pdf);
    QProcess raster;
    raster.start(QStringLiteral("pdftoppm"),
                 {QStringLiteral("-r"), QStringLiteral("72"), QStringLiteral("-f"),
                  QStringLiteral("3"), QStringLiteral("-l"), QStringLiteral("3"),
                  QStringLiteral("-png"), pdf, tmp.filePath(QStringLiteral("p"))});
    QVERIFY(raster.waitForFinished(60000));
    QCOMPARE(raster.exitCode(), 0);
    const QStringList made = QDir(tmp.path()).entryList({QStringLiteral("p*.png")});
    QCOMPARE(made.size(), 1);
    const QImage page(tmp.filePath(made.first()));
    QVERIFY(looksRight(page, 72 / 25.4));
}

void TestPagination::rendererAnchorsText()
{
    // At 4 px per mm, centred at x 110.54 and right-aligned at x 200.
    const PreparedPages doc = sampleDocument();
    QImage image(840, 1188, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        PageRenderer(painter, doc, 4.0).drawPage(doc.pages[0]);
    }
    const int headingY = int(20.58 * 4) + 10;
    // The heading spreads on both sides of its centre...
    QVERIFY(darkest(image, QRect(int(110.54 * 4) - 150, headingY - 8, 40, 30)) < 128);
    QVERIFY(darkest(image, QRect(int(110.54 * 4) + 110, headingY - 8, 40, 30)) < 128);
    // ... and the page number ends at the right margin.
    const int numberY = int(253.7 * 4);
    QVERIFY(darkest(image, QRect(800 - 20, numberY, 20, 16)) < 160);
    QCOMPARE(darkest(image, QRect(801, numberY, 30, 16)), 255);
}

void TestPagination::rendererDrawsCaptionLine()
{
    const PreparedPages doc = sampleDocument();
    QImage image(840, 1188, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        PageRenderer(painter, doc, 4.0).drawPage(doc.pages[0]);
    }
    const int y = int(44.42 * 4);
    QVERIFY(darkest(image, QRect(int(10.26 * 4) + 2, y - 1, int(13.49 * 4) - 4, 3)) < 100);
    QCOMPARE(darkest(image, QRect(int(23.75 * 4) + 3, y - 1, 20, 3)), 255);
}

// Text the report font cannot show still prints, through font fallback.
void TestPagination::rendererFallsBackForMissingGlyphs()
{
    PreparedPages doc;
    doc.paper = QSizeF(210, 297);
    const quint16 arial = doc.fontIndex({QStringLiteral("Arial"), 10, false, false});
    PreparedPage page;
    PageItem item;
    item.font = arial;
    item.anchor = Anchor::Right;
    item.x = 200;
    item.y = 100;
    item.text = QStringLiteral("\u2603\u2603\u2603\u2603"); // snowmen: not in the report font
    page.items.push_back(item);
    QImage image(840, 1188, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        PageRenderer(painter, doc, 4.0).drawPage(page);
    }
    QVERIFY(darkest(image, QRect(600, 400, 200, 30)) < 200);
    QCOMPARE(darkest(image, QRect(801, 400, 39, 30)), 255);
}

QTEST_MAIN(TestPagination)
#include "tst_pagination.moc"
