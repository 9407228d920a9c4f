// The shop's data of [Loja]: CPF and CNPJ check digits, Pix keys, the BR
// Code of a charge (its CRC checked by Python's own), and its QR code read
// back by a real reader off the screen's widget and off a PDF page.

#include "core/BrCode.h"
#include "core/PixKey.h"
#include "core/QrCode.h"
#include "core/ShopSettings.h"
#include "core/TaxId.h"
#include "printing/PageRenderer.h"
#include "printing/PdfWriter.h"
#include "ui/QrCodeView.h"

#include <QApplication>
#include <QMap>
#include <QPainter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using core::PixKey;

namespace {

// The fields of an EMV payload by id ("26.01" for a field inside 26), read
// by a parser of its own; empty when the lengths do not add up.
QMap<QString, QString> emvFields(const QString &payload, const QString &prefix = QString())
{
    // Each field is two characters of id, two decimal digits of length, then the value. In
    // "000201" the id is "00", the length 2 and the value "01", and the next field starts at 6.
    QMap<QString, QString> out;
    qsizetype i = 0;
    while (i < payload.size()) {
        if (i + 4 > payload.size())
            return {};
        const QString id = payload.mid(i, 2);
        bool ok = false;
        const int length = payload.mid(i + 2, 2).toInt(&ok);
        // A length that is no number or reaches past the end spoils the whole result, so a caller
        // sees an empty map and not a half-read one.
        if (!ok || i + 4 + length > payload.size())
            return {};
        const QString value = payload.mid(i + 4, length);
        out[prefix + id] = value;
        // Only 26 and 62 hold fields of their own, and only at the top level: with a prefix set,
        // an inner field is kept as it is and not opened again. The outer value also stays in the
        // map under its plain id.
        if (prefix.isEmpty() && (id == QLatin1String("26") || id == QLatin1String("62"))) {
            const auto inner = emvFields(value, id + QLatin1Char('.'));
            // An empty map stands for a damaged inner part and for one without fields; both refuse
            // the whole payload.
            if (inner.isEmpty())
                return {};
            for (auto it = inner.begin(); it != inner.end(); ++it)
                out[it.key()] = it.value();
        }
        i += 4 + length;
    }
    return out;
}

// The CRC of Python's binascii over data, as four upper-case hex digits.
QString pythonCrc(const QByteArray &data)
{
    // A second implementation, so that an error in the program's own CRC cannot confirm itself.
    // The start value 0xFFFF is the one the payload's CRC uses too.
    QProcess p;
    p.start(QStringLiteral("python3"),
            {QStringLiteral("-c"),
             QStringLiteral("import sys,binascii;"
                            "print('%04X' % binascii.crc_hqx(sys.stdin.buffer.read(), 0xFFFF))")});
    p.write(data);
    // Python reads to the end of its input; without this it would go on waiting and
    // waitForFinished() would run into its time limit.
    p.closeWriteChannel();
    p.waitForFinished();
    return QString::fromLatin1(p.readAllStandardOutput()).trimmed();
}

// What zbarimg reads in a picture: the raw texts of its symbols.
QString zbarRead(const QString &picture)
{
    QProcess p;
    // With --raw the text comes without the symbol's type in front, so it can be compared with the
    // payload as it stands; the line end is trimmed below.
    p.start(QStringLiteral("zbarimg"),
            {QStringLiteral("--raw"), QStringLiteral("-q"), QStringLiteral("-Sbinary"), picture});
    p.waitForFinished();
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

// The key must be one that parsePixKey accepts, as the result is used without a check; refused
// keys belong in pixKeys_data.
core::PixCharge charge(const QString &key, qint64 centavos, const QString &name,
                       const QString &city, const QString &txid)
{
    core::PixCharge c;
    c.key = *core::parsePixKey(key);
    c.centavos = centavos;
    c.merchantName = name;
    c.merchantCity = city;
    c.transactionId = txid;
    return c;
}

} // namespace

class TestPix : public QObject
{
    Q_OBJECT
private slots:
    void taxIdCheckDigits_data();
    void taxIdCheckDigits();
    void pixKeys_data();
    void pixKeys();
    void crcOfTheStandardCheck();
    void payloadOfThePublishedExample();
    void payloads_data();
    void payloads();
    void shopSettingsFromIni();
    void qrReadBackFromWidget();
    void qrReadBackFromPdf();
};

namespace {
// A page of 80 x 80 mm with one QR code of payload, 40 mm square.
printing::PreparedPages qrPage(const QString &payload)
{
    printing::PreparedPages doc;
    doc.paper = QSizeF(80, 80);
    printing::PageItem qr;
    qr.kind = printing::ItemKind::QrCode;
    // x2 and y2 are the far corner and not a size: from 20 to 60 makes 40 mm, with 20 mm of white
    // left on each side, which a reader needs to find the code.
    qr.x = 20;
    qr.y = 20;
    qr.x2 = 60;
    qr.y2 = 60;
    qr.text = payload;
    doc.pages.push_back({{qr}});
    return doc;
}
} // namespace

void TestPix::taxIdCheckDigits_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("cpf");
    QTest::addColumn<bool>("cnpj");
    // The nine digits times 10 down to 2 sum to 295, which leaves 9 when divided by 11, so the
    // first check digit is 11 - 9 = 2. With that digit and weights 11 down to 2 the sum is 347,
    // rest 6, and the second is 5.
    QTest::newRow("cpf with punctuation") << "529.982.247-25" << true << false;
    QTest::newRow("cpf digits only") << "11144477735" << true << false;
    // Leading zeros have to survive taxIdDigits. The sums are 2, giving 11 - 2 = 9, and then 3 +
    // 18 = 21, rest 10, giving 1.
    QTest::newRow("cpf first check digit zero") << "000.000.001-91" << true << false;
    QTest::newRow("cpf last digit wrong") << "529.982.247-24" << false << false;
    QTest::newRow("cpf first check digit wrong") << "529.982.247-15" << false << false;
    // The arithmetic alone would accept this: the sums 54 and 65 both leave 10, which gives 1
    // twice. Numbers of one repeated digit therefore need a rule of their own.
    QTest::newRow("cpf all one digit") << "111.111.111-11" << false << false;
    QTest::newRow("cpf too short") << "5299822472" << false << false;
    // The weights are 5 to 2 and then 9 to 2: the sum 102 leaves 3, so the first check digit is 8.
    // The second sum, 120, leaves 10 and gives 1.
    QTest::newRow("cnpj with punctuation") << "11.222.333/0001-81" << false << true;
    QTest::newRow("cnpj digits only") << "11444777000161" << false << true;
    QTest::newRow("cnpj last digit wrong") << "11.222.333/0001-82" << false << false;
    // Both sums are 0 and give the check digits 0, so here too only a separate rule refuses the
    // number.
    QTest::newRow("cnpj all zeros") << "00000000000000" << false << false;
    QTest::newRow("letters") << "529.982.247-2X" << false << false;
}

void TestPix::taxIdCheckDigits()
{
    QFETCH(QString, typed);
    QFETCH(bool, cpf);
    QFETCH(bool, cnpj);
    const QString digits = core::taxIdDigits(typed);
    // Both checks run on every row, so a good CPF also has to fail as a CNPJ and the other way
    // round.
    QCOMPARE(core::isValidCpf(digits), cpf);
    QCOMPARE(core::isValidCnpj(digits), cnpj);
}

void TestPix::pixKeys_data()
{
    QTest::addColumn<QString>("typed");
    // Kept as an int so that -1, which is no kind, can mark a refused key.
    QTest::addColumn<int>("kind");      // -1: refused
    QTest::addColumn<QString>("value"); // or a piece of the message
    const int refused = -1;
    QTest::newRow("cpf") << "529.982.247-25" << int(PixKey::Kind::Cpf) << "52998224725";
    QTest::newRow("cnpj") << "11.222.333/0001-81" << int(PixKey::Kind::Cnpj) << "11222333000181";
    // Blanks, brackets and the hyphen go, the plus stays. This mobile number has eleven digits
    // after +55; the landline below has ten and is good as well.
    QTest::newRow("phone") << "+55 (11) 98765-4321" << int(PixKey::Kind::Phone) << "+5511987654321";
    QTest::newRow("landline") << "+551133334444" << int(PixKey::Kind::Phone) << "+551133334444";
    // Outer blanks are cut and capitals made small, as for the random key below, so one key has
    // one stored form however it is typed.
    QTest::newRow("e-mail") << "  Caixa@Locadora.com.br " << int(PixKey::Kind::Email)
                            << "caixa@locadora.com.br";
    QTest::newRow("random key") << "123E4567-E89B-12D3-A456-426614174000"
                                << int(PixKey::Kind::Random)
                                << "123e4567-e89b-12d3-a456-426614174000";
    // Eleven digits with a wrong check digit are reported as a bad CPF, which tells the user more
    // than the general message for an unknown form.
    QTest::newRow("cpf wrong digit") << "529.982.247-24" << refused << "não é um CPF válido";
    QTest::newRow("cnpj wrong digit") << "11222333000182" << refused << "não é um CNPJ válido";
    QTest::newRow("phone without country") << "+11987654321" << refused << "forma +55";
    QTest::newRow("phone too short") << "+55119876" << refused << "forma +55";
    QTest::newRow("e-mail without domain") << "caixa@locadora" << refused << "e-mail válido";
    // Nine digits fit no kind, so the message has to list the accepted forms, and this row looks
    // for the phone's part of it. The row "words" looks for the random key's part.
    QTest::newRow("phone without plus") << "(11) 9876-543" << refused << "um telefone na forma +55";
    QTest::newRow("words") << "minha chave" << refused << "uma chave aleatória";
    QTest::newRow("empty") << "   " << refused << "está vazia";
}

void TestPix::pixKeys()
{
    QFETCH(QString, typed);
    QFETCH(int, kind);
    QFETCH(QString, value);
    QString error;
    const std::optional<PixKey> key = core::parsePixKey(typed, &error);
    // Refused rows end here: there is no key to look into, and value holds a piece of the message
    // instead.
    if (kind < 0) {
        QVERIFY(!key);
        QVERIFY2(error.contains(value), qPrintable(error));
        return;
    }
    QVERIFY2(key, qPrintable(error));
    QCOMPARE(int(key->kind), kind);
    QCOMPARE(key->value, value);
}

void TestPix::crcOfTheStandardCheck()
{
    // 0x29B1 is the well-known check value of this CRC for the text "123456789". Empty input gives
    // back the start value, 0xFFFF.
    QCOMPARE(core::crc16CcittFalse("123456789"), quint16(0x29B1));
    QCOMPARE(core::crc16CcittFalse(QByteArray()), quint16(0xFFFF));
}

// The central bank's own example of a static code (no amount, no id).
void TestPix::payloadOfThePublishedExample()
{
    // An amount of 0 leaves field 54 out, so 5303986 is followed directly by 5802BR, and an empty
    // id becomes "***". The length 58 of field 26 is 4 + 14 for br.gov.bcb.pix plus 4 + 36 for the
    // key.
    QCOMPARE(core::brCodePayload(charge(QStringLiteral("123e4567-e12b-12d1-a456-426655440000"), 0,
                                        QStringLiteral("Fulano de Tal"), QStringLiteral("BRASILIA"),
                                        QString())),
             QStringLiteral("00020126580014br.gov.bcb.pix0136123e4567-e12b-12d1-a456-42665544000"
                            "05204000053039865802BR5913Fulano de Tal6008BRASILIA62070503***6304"
                            "1D3D"));
}

void TestPix::payloads_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<qint64>("centavos");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("city");
    QTest::addColumn<QString>("txid");
    // From here on the columns hold what must be read back from the payload; the five before them
    // are what goes into the charge.
    QTest::addColumn<QString>("keyField");
    QTest::addColumn<QString>("amount");
    QTest::addColumn<QString>("nameField");
    QTest::addColumn<QString>("cityField");
    QTest::addColumn<QString>("txidField");
    // A single centavo must be padded to "0.01", with a point whatever the user's language.
    QTest::newRow("cpf, one centavo") << "529.982.247-25" << qint64(1) << "Locadora Sol"
                                      << "Recife"
                                      << "ALUG1"
                                      << "52998224725"
                                      << "0.01"
                                      << "Locadora Sol"
                                      << "Recife"
                                      << "ALUG1";
    // Accented letters become their plain ones, so "São Paulo" is stored as "Sao Paulo" with 9
    // characters and 9 bytes.
    QTest::newRow("cnpj, 12,50") << "11.222.333/0001-81" << qint64(1250) << "Vídeo Estação"
                                 << "São Paulo"
                                 << "ALUG123"
                                 << "11222333000181"
                                 << "12.50"
                                 << "Video Estacao"
                                 << "Sao Paulo"
                                 << "ALUG123";
    // No thousands separator: 123456 centavos are "1234.56".
    QTest::newRow("phone, 1.234,56") << "+55 11 98765-4321" << qint64(123456) << "Locadora"
                                     << "Goiânia"
                                     << "ALUG77"
                                     << "+5511987654321"
                                     << "1234.56"
                                     << "Locadora"
                                     << "Goiania"
                                     << "ALUG77";
    // The name is cut after 25 characters and the city after 15, even within a word: "Tres
    // Coracoes" ends as "Tres C" and "Campos" as "Ca".
    QTest::newRow("e-mail, long name and city cut")
        << "caixa@locadora.com.br" << qint64(999) << "Locadora de Vídeos Três Corações Ltda"
        << "São José dos Campos"
        << "ALUG4"
        << "caixa@locadora.com.br"
        << "9.99"
        << "Locadora de Videos Tres C"
        << "Sao Jose dos Ca"
        << "ALUG4";
    // The id keeps letters and digits only, so "ALUG-12/3" comes out as "ALUG123".
    QTest::newRow("random key, id with symbols")
        << "123e4567-e89b-12d3-a456-426614174000" << qint64(100000) << "Çà Ñoño"
        << "Itú"
        << "ALUG-12/3"
        << "123e4567-e89b-12d3-a456-426614174000"
        << "1000.00"
        << "Ca Nono"
        << "Itu"
        << "ALUG123";
}

void TestPix::payloads()
{
    QFETCH(QString, key);
    QFETCH(qint64, centavos);
    QFETCH(QString, name);
    QFETCH(QString, city);
    QFETCH(QString, txid);
    const QString payload = core::brCodePayload(charge(key, centavos, name, city, txid));
    const QMap<QString, QString> f = emvFields(payload);
    // Also proves that all lengths add up, since emvFields gives an empty map otherwise.
    QVERIFY2(!f.isEmpty(), qPrintable(payload));
    QCOMPARE(f.value("00"), QStringLiteral("01"));
    QCOMPARE(f.value("26.00"), QStringLiteral("br.gov.bcb.pix"));
    QTEST(f.value("26.01"), "keyField");
    QCOMPARE(f.value("52"), QStringLiteral("0000"));
    QCOMPARE(f.value("53"), QStringLiteral("986"));
    QTEST(f.value("54"), "amount");
    QCOMPARE(f.value("58"), QStringLiteral("BR"));
    QTEST(f.value("59"), "nameField");
    QTEST(f.value("60"), "cityField");
    QTEST(f.value("62.05"), "txidField");
    // The CRC has to be the last field, with four upper-case hex digits.
    QVERIFY(payload.contains(QRegularExpression(QStringLiteral("6304[0-9A-F]{4}$"))));
    // Only the four digits are taken off: the CRC is also counted over its own id and length,
    // "6304".
    QCOMPARE(pythonCrc(payload.left(payload.size() - 4).toLatin1()), payload.right(4));
    // With plain printable ASCII a length in characters is also one in bytes, so a reader finds
    // the same fields in any common encoding.
    for (const QChar c : payload)
        QVERIFY2(c.unicode() >= 0x20 && c.unicode() < 0x7f, qPrintable(payload));
}

void TestPix::shopSettingsFromIni()
{
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("ZendraII.ini"));
    // Truncates, so the second text leaves nothing of the first. A failed QVERIFY in here leaves
    // only the lambda; the checks after it then fail.
    auto write = [&ini](const QByteArray &text) {
        QFile f(ini);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
    };
    // The [Loja] keys follow another section, and the quoted address holds a comma: it has to come
    // back whole and without its quotes.
    write("[Zendra]\nAuthorName=X\n[Loja]\nNome=Vídeo Estação\nCNPJ=11.222.333/0001-81\n"
          "Endereco=\"Rua A, 10\"\nCidade=São Paulo\nTelefone=(11) 3333-4444\n"
          "ChavePix=+55 11 98765-4321\nRecibo=A4\n");
    core::ShopSettings s = core::ShopSettings::load(ini);
    QCOMPARE(s.name, QStringLiteral("Vídeo Estação"));
    QCOMPARE(s.address, QStringLiteral("Rua A, 10"));
    QCOMPARE(s.city, QStringLiteral("São Paulo"));
    QCOMPARE(s.phone, QStringLiteral("(11) 3333-4444"));
    QVERIFY(s.pixKey);
    QCOMPARE(s.pixKey->value, QStringLiteral("+5511987654321"));
    QCOMPARE(s.receipt, core::ReceiptPaper::A4);
    QVERIFY2(s.problems.isEmpty(), qPrintable(s.problems.join('\n')));

    // Each bad value refused with its own message; the rest still read.
    write("[Loja]\nNome=Loja\nCNPJ=11.222.333/0001-80\nChavePix=529.982.247-24\nRecibo=A5\n");
    s = core::ShopSettings::load(ini);
    QCOMPARE(s.name, QStringLiteral("Loja"));
    QVERIFY(!s.pixKey);
    // A refused paper falls back to the 80 mm roll, so there is always one to print on.
    QCOMPARE(s.receipt, core::ReceiptPaper::Roll80mm);
    // The count comes before the list is indexed. The messages stand in a fixed order: CNPJ, Pix
    // key, receipt paper.
    QCOMPARE(s.problems.size(), 3);
    QVERIFY(s.problems[0].contains(QStringLiteral("CNPJ da loja")));
    QVERIFY(s.problems[1].contains(QStringLiteral("não é um CPF válido")));
    QVERIFY(s.problems[2].contains(QStringLiteral("use 80mm ou A4")));

    // No file: nothing set, nothing refused.
    s = core::ShopSettings::load(dir.filePath(QStringLiteral("none.ini")));
    QVERIFY(s.name.isEmpty() && !s.pixKey && s.problems.isEmpty());
}

void TestPix::qrReadBackFromWidget()
{
    const QString payload =
        core::brCodePayload(charge(QStringLiteral("caixa@locadora.com.br"), 123456,
                                   QStringLiteral("Locadora de Vídeos Três Corações"),
                                   QStringLiteral("São Paulo"), QStringLiteral("ALUG123")));
    // Never shown: grab() draws the widget into a picture by itself, and PNG keeps the edges of
    // the modules sharp for the reader.
    ui::QrCodeView view;
    view.resize(240, 240);
    view.setText(payload);
    QTemporaryDir dir;
    const QString png = dir.filePath(QStringLiteral("qr.png"));
    QVERIFY(view.grab().save(png));
    QCOMPARE(zbarRead(png), payload);
}

void TestPix::qrReadBackFromPdf()
{
    const QString payload = core::brCodePayload(
        charge(QStringLiteral("11.222.333/0001-81"), 1250, QStringLiteral("Vídeo Estação"),
               QStringLiteral("Goiânia"), QStringLiteral("ALUG9")));
    const printing::PreparedPages doc = qrPage(payload);
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("qr.pdf"));
    printing::writePdf(doc, pdf);
    QProcess render;
    // At 150 dots per inch the 80 mm page is about 472 pixels wide and the code about 236. With
    // -singlefile the output is "page.png", without a page number in its name.
    render.start(QStringLiteral("pdftoppm"),
                 {QStringLiteral("-r"), QStringLiteral("150"), QStringLiteral("-png"),
                  QStringLiteral("-singlefile"), pdf, dir.filePath(QStringLiteral("page"))});
    QVERIFY(render.waitForFinished());
    QCOMPARE(zbarRead(dir.filePath(QStringLiteral("page.png"))), payload);

    // The same page as the preview and the printer draw it.
    QImage image(400, 400, QImage::Format_RGB32);
    // A new QImage holds undefined pixels, and the code needs white around it to be found.
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        // 5 pixels per millimetre fit the 80 mm page to the 400 pixels of the image, with the code
        // from 100 to 300. The block ends the painter before the image is saved.
        printing::PageRenderer(painter, doc, 5).drawPage(doc.pages[0]);
    }
    const QString png = dir.filePath(QStringLiteral("drawn.png"));
    QVERIFY(image.save(png));
    QCOMPARE(zbarRead(png), payload);
}

// The widget and the fonts need a full QApplication, unlike a test of core code alone.
QTEST_MAIN(TestPix)
#include "tst_pix.moc"
