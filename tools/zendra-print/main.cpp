// zendra-print: builds one of the shop's lists from the tables in a directory
// straight into a PDF file, or a CSV file for spreadsheets, without a window
// (it runs with no display).

#include "LabelCommands.h"
#include "core/CommandLine.h"
#include "core/FileModes.h"
#include "core/Settings.h"
#include "core/ShopSettings.h"
#include "printing/MoneyCsv.h"
#include "printing/PrintError.h"
#include "reports/RentalFilter.h"
#include "reports/ReportKinds.h"
#include "store/Clock.h"
#include "store/DatasetError.h"
#include "store/Ledger.h"
#include "store/Money.h"
#include "store/UnitModulo.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStringList>
#include <cstdio>
#include <memory>
#include <optional>

namespace {

// Checks the whole command line first and only then touches settings and tables. main hands label
// and card commands to runLabelCommand; for the rest parse fills an Options, and run finds the
// source, opens the data sets the report kind asks for and takes one of two ways: debts and
// payments go through writeMoneyCsv, other kinds through a Report object that exports itself. The
// global DTModulo points at run's local module, so every return after that point clears it first,
// and reportFailure does so for exceptions.
const core::cli::Help help = {
    "zendra-print",
    "gera um relatório do Zendra II em PDF ou em planilha CSV, sem abrir janelas",
    {"socio|filme|aluguel [--filtro FILTRO] [PASTA] SAIDA.pdf|SAIDA.csv",
     "socio|filme|aluguel [--filtro FILTRO] --servidor CONEXAO SAIDA.pdf|SAIDA.csv",
     "etiquetas [--folha TIPO] [--inicio N] [--filme CODIGO]... [PASTA]|--servidor CONEXAO "
     "SAIDA.pdf",
     "cartoes [--socio CODIGO]... [PASTA]|--servidor CONEXAO SAIDA.pdf",
     "debitos|pagamentos [--dia DD/MM/AAAA] [PASTA] SAIDA.csv",
     "debitos|pagamentos [--dia DD/MM/AAAA] --servidor CONEXAO SAIDA.csv",
     "recibo [--papel 80mm|A4] [--pagamento CODIGO] CONTROLE [PASTA]|--servidor CONEXAO SAIDA.pdf",
     "caixa [--papel 80mm|A4] [--fundo 100,00] AAAA-MM-DD [PASTA]|--servidor CONEXAO "
     "SAIDA.pdf|SAIDA.csv"},
    "Gera a relação de sócios (socio), a de filmes (filme) ou a consulta de aluguéis (aluguel) "
    "a partir das tabelas de PASTA, da pasta dos dados quando PASTA não é dada, ou do servidor "
    "PostgreSQL indicado por CONEXAO, e grava o relatório no arquivo PDF SAIDA.pdf. Quando o "
    "nome termina em .csv, grava as mesmas linhas numa planilha CSV (campos separados por ponto "
    "e vírgula, UTF-8 com BOM), que o LibreOffice Calc e o Excel abrem direto.\n\n"
    "Com etiquetas, grava as etiquetas dos filmes indicados por --filme (de todos, quando "
    "nenhum é dado): o código de barras do filme (Code 128, \"F45\" para o filme 45, o que o "
    "leitor do balcão lê) e o título, cortado para caber, numa folha de etiquetas. Com cartoes, "
    "grava os cartões dos sócios indicados por --socio (de todos, quando nenhum é dado), do "
    "tamanho de um cartão de banco (85,6 × 54 mm), dez por folha A4 com marcas de corte: o "
    "nome da loja ([Loja] Nome do ZendraII.ini, ou o nome da firma), o nome do sócio e o "
    "código de barras do cartão (\"S123\").\n\n"
    "As folhas conhecidas são 6180 (Carta, 3 × 10 etiquetas de 66,7 × 25,4 mm), A4356 (A4, "
    "3 × 11 de 63,5 × 25,4 mm) e L7160 (A4, 3 × 7 de 63,5 × 38,1 mm). Uma loja acrescenta as "
    "suas no ZendraII.ini, numa seção [Folha NOME] com Papel (Carta ou A4), Colunas, Linhas, "
    "Largura, Altura, PassoHorizontal, PassoVertical, MargemSuperior e MargemEsquerda, em "
    "milímetros.\n\n"
    "Com debitos, grava numa planilha CSV os débitos em aberto do caixa (cada aluguel que "
    "deve, com os dias de atraso e o valor devido hoje); com pagamentos, os pagamentos de um "
    "dia (hoje, ou o de --dia), estornos incluídos.\n\n"
    "Com recibo, grava o recibo do aluguel CONTROLE (ou, com --pagamento, o de um pagamento "
    "dele): a loja de [Loja] no ZendraII.ini, os filmes, a multa, os pagamentos, o que falta "
    "pagar e o seu código Pix. Com caixa, grava o fechamento do caixa do dia AAAA-MM-DD: os "
    "pagamentos e estornos, os totais por forma, o dinheiro esperado na gaveta, os aluguéis e "
    "devoluções e os débitos abertos no dia; em .csv, os pagamentos do dia.\n\n"
    "Roda sem tela: não precisa de um ambiente gráfico.",
    {{"--filtro FILTRO", "só para aluguel: todos (o padrão), devolvidos, pendentes ou atrasados"},
     {"--dia DD/MM/AAAA", "só para pagamentos: o dia (hoje, quando não é dado)"},
     {"--papel 80mm|A4", "recibo e caixa: bobina de 80 mm ou A4 (o padrão: Recibo= de [Loja])"},
     {"--pagamento CODIGO", "só para recibo: o recibo de um pagamento do aluguel"},
     {"--fundo VALOR", "só para caixa: o fundo de caixa do início do dia (o padrão: 0,00)"},
     {"--servidor CONEXAO", "lê as tabelas do servidor PostgreSQL (uma conexão do libpq, sem "
                            "senha) no lugar de PASTA"},
     {"--folha TIPO", "só para etiquetas: o tipo da folha de etiquetas (6180, o padrão)"},
     {"--inicio N", "só para etiquetas: a primeira etiqueta livre de uma folha já usada, contada "
                    "de 1, da esquerda para a direita e de cima para baixo"},
     {"--filme CODIGO", "só para etiquetas: um filme a imprimir (repetível; duas vezes dá duas "
                        "etiquetas)"},
     {"--socio CODIGO", "só para cartoes: um sócio a imprimir (repetível)"}},
    {{"zendra-print socio socios.pdf", "a relação de sócios da pasta dos dados em socios.pdf"},
     {"zendra-print aluguel --filtro pendentes /srv/locadora pendentes.csv",
      "os aluguéis ainda não devolvidos das tabelas de /srv/locadora, como planilha"},
     {"zendra-print filme --servidor postgresql://zendra@servidor/locadora filmes.pdf",
      "a relação de filmes a partir do servidor"},
     {"zendra-print etiquetas --inicio 17 --filme 45 --filme 46 etiquetas.pdf",
      "as etiquetas dos filmes 45 e 46 nas etiquetas 17 e 18 de uma folha 6180 já usada"},
     {"zendra-print cartoes --socio 123 cartao.pdf", "o cartão do sócio 123"},
     {"zendra-print recibo --papel 80mm 123 recibo.pdf", "o recibo do aluguel 123 em bobina"},
     {"zendra-print caixa --fundo 100,00 2026-03-15 caixa.pdf",
      "o fechamento do caixa de 15/03/2026, com R$ 100,00 de fundo"}},
    true,
    {},
    {"ZendraII(1)", "zendra-tables(1)"},
};

void say(const QString &text)
{
    std::fputs(text.toUtf8().constData(), stderr);
    std::fputc('\n', stderr);
}

// Filled by parse without touching a table; an unset field means that a default is chosen later,
// in run or writeMoneyCsv.
struct Options
{
    QString kind;
    // Not null after a good parse, which refuses unknown names; run dereferences it without a
    // test.
    const ReportKind *report = nullptr;
    RentalFilter filter = RentalFilter::All;
    // Kept apart from filter, whose starting value is itself a valid choice and so cannot show
    // whether --filtro was typed.
    bool filterGiven = false;
    // Stays invalid when --dia is absent, which writeMoneyCsv reads as today.
    QDate day; // pagamentos --dia
    std::optional<core::ReceiptPaper> paper;
    std::optional<qint64> payment;
    std::optional<store::money::Cents> openingFloat;
    qint64 controle = 0; // recibo
    QDate closingDay;    // caixa
    QString directory;
    QString server;
    QString output;
};

// The receipt and the closing: one more argument before PASTA.
bool isReceiptKind(const QString &kind)
{
    return kind == QLatin1String("recibo") || kind == QLatin1String("caixa");
}

// A whole number above zero, as typed: digits only.
std::optional<qint64> positiveNumber(const QString &text)
{
    bool ok = false;
    const qint64 n = text.toLongLong(&ok);
    // toLongLong alone would accept "+5" or " 5", so the pattern rejects anything but digits:
    // "007" gives 7, while "0", "-5" and a number too big for 64 bits give nothing.
    if (!ok || n <= 0 || text.contains(QRegularExpression(QStringLiteral("[^0-9]"))))
        return std::nullopt;
    return n;
}

// Returns an empty string when the arguments are good, else the problem.
QString parse(const QStringList &args, Options &o)
{
    QStringList plain;
    QStringList given; // the options named, for the checks against the report
    for (int i = 0; i < args.size(); ++i) {
        const QString &a = args[i];
        // --filtro, --papel, --pagamento and --fundo take a value, after a blank or '='.
        const QString name = a.section(QLatin1Char('='), 0, 0);
        // name is the part before '=', so "--papel=A4" and "--papel A4" both arrive here.
        if (name == QLatin1String("--filtro") || name == QLatin1String("--papel") ||
            name == QLatin1String("--pagamento") || name == QLatin1String("--fundo")) {
            QString value;
            if (a.contains(QLatin1Char('=')))
                value = a.section(QLatin1Char('='), 1);
            else if (i + 1 < args.size())
                value = args[++i];
            else
                return QStringLiteral("Falta o valor de %1.").arg(name);
            // Only noted here: the report's name may come after its options, so whether they fit
            // it is checked once everything is read.
            given << name;
            if (name == QLatin1String("--filtro")) {
                const auto f = rentalFilterFromName(value);
                if (!f)
                    return QStringLiteral("Filtro desconhecido: \"%1\".").arg(value);
                o.filter = *f;
                o.filterGiven = true;
            } else if (name == QLatin1String("--papel")) {
                o.paper = core::receiptPaperFromName(value);
                if (!o.paper)
                    return QStringLiteral("Papel desconhecido: \"%1\" (use 80mm ou A4).")
                        .arg(value);
            } else if (name == QLatin1String("--pagamento")) {
                o.payment = positiveNumber(value);
                if (!o.payment)
                    return QStringLiteral("Código de pagamento inválido: \"%1\".").arg(value);
            } else {
                const store::money::Parsed parsed = store::money::parseAmount(value);
                if (!parsed.amount)
                    return QStringLiteral("Fundo de caixa inválido: %1.").arg(parsed.error);
                o.openingFloat = parsed.amount;
            }
        } else if (a == QLatin1String("--dia")) {
            if (i + 1 >= args.size())
                return QStringLiteral("Falta o valor de --dia.");
            // QDate gives an invalid date both for a wrong layout and for a day that does not
            // exist, such as 31/02/2026.
            o.day = QDate::fromString(args[++i], QStringLiteral("dd/MM/yyyy"));
            if (!o.day.isValid())
                return QStringLiteral("Data inválida em --dia: \"%1\" (use DD/MM/AAAA).").arg(args[i]);
        } else if (a == QLatin1String("--servidor")) {
            if (i + 1 >= args.size() || !o.server.isEmpty())
                return QStringLiteral("Falta o valor de --servidor.");
            o.server = args[++i];
        } else if (core::cli::isOption(a)) {
            return core::cli::unknownOption(a);
        } else {
            plain << a;
        }
    }
    // PASTA may be left out: the data folder's tables.
    const int extra = !plain.isEmpty() && isReceiptKind(plain.first()) ? 1 : 0;
    // Counts include the report's name: "socio socios.pdf" is 2 and a folder makes it 3; "recibo
    // 123 recibo.pdf" is 3 and a folder makes it 4. The longer form is refused beside a server.
    if (plain.size() != 2 + extra && (plain.size() != 3 + extra || !o.server.isEmpty()))
        return QStringLiteral("Número de argumentos errado.");
    // Taking name and output off the two ends leaves the rental number or day first, if the kind
    // has one, and then the folder.
    o.kind = plain.takeFirst();
    o.output = plain.takeLast();
    if (o.kind == QLatin1String("recibo")) {
        // first() is sure to exist, because the count above demanded one more argument for this
        // kind.
        const auto controle = positiveNumber(plain.first());
        if (!controle)
            return QStringLiteral("Número de aluguel inválido: \"%1\".").arg(plain.first());
        o.controle = *controle;
        // Must go, or value(0) below would take the rental number for the folder.
        plain.removeFirst();
        if (o.output.endsWith(QLatin1String(".csv"), Qt::CaseInsensitive))
            return QStringLiteral("O recibo só é gravado em PDF.");
    } else if (o.kind == QLatin1String("caixa")) {
        o.closingDay = QDate::fromString(plain.first(), QStringLiteral("yyyy-MM-dd"));
        // The length test insists on the full form with leading zeros: "2026-03-15" has 10
        // characters, "2026-3-15" has 9.
        if (!o.closingDay.isValid() || plain.first().size() != 10)
            return QStringLiteral("Data inválida: \"%1\" (use AAAA-MM-DD).").arg(plain.first());
        plain.removeFirst();
    }
    o.directory = plain.value(0);
    o.report = findReportKind(o.kind);
    // Labels and cards have a command of their own (LabelCommands).
    if (!o.report || isLabelCommand(o.kind))
        return QStringLiteral("Relatório desconhecido: \"%1\".").arg(o.kind);
    // A kind that cannot write PDF is taken to be debts or payments, so only .csv is let through.
    const bool money = !o.report->writes(ReportKind::Pdf);
    if (money && !o.output.endsWith(QLatin1String(".csv"), Qt::CaseInsensitive))
        return QStringLiteral("Os débitos e os pagamentos saem só em planilha: SAIDA.csv.");
    if (o.day.isValid() && o.kind != QLatin1String("pagamentos"))
        return QStringLiteral("A opção --dia só vale para \"pagamentos\".");
    if (o.filterGiven && o.kind != QLatin1String("aluguel"))
        return QStringLiteral("A opção --filtro só vale para o relatório \"aluguel\".");
    // The names typed are tested, and not the values, so the option is refused for another report
    // whatever its value.
    if (given.contains(QLatin1String("--papel")) && !isReceiptKind(o.kind))
        return QStringLiteral("A opção --papel só vale para \"recibo\" e \"caixa\".");
    if (given.contains(QLatin1String("--pagamento")) && o.kind != QLatin1String("recibo"))
        return QStringLiteral("A opção --pagamento só vale para \"recibo\".");
    if (given.contains(QLatin1String("--fundo")) && o.kind != QLatin1String("caixa"))
        return QStringLiteral("A opção --fundo só vale para \"caixa\".");
    return QString();
}

// The debts or one day's payments as a spreadsheet; the rows written, or -1.
int writeMoneyCsv(const Options &o, store::money::Ledger &ledger)
{
    int rows = 0;
    QByteArray csv;
    if (o.kind == QLatin1String("debitos")) {
        csv = printing::debtsCsv(ledger, store::today(), &rows);
    } else {
        const auto payments = ledger.paymentsOn(o.day.isValid() ? o.day : store::today());
        rows = int(payments.size());
        csv = printing::paymentsCsv(payments);
    }
    QSaveFile file(o.output);
    // The tests run left to right and stop at the first failure, so commit is not reached after a
    // failed open or a short write. QSaveFile writes to a temporary file and replaces the target
    // only on commit, so an older spreadsheet of that name survives a failure.
    if (!file.open(QIODevice::WriteOnly) || file.write(csv) != csv.size() || !file.commit()) {
        say(QStringLiteral("Não foi possível gravar \"%1\": %2").arg(o.output, file.errorString()));
        // Cannot be mistaken for a count: a day without payments gives 0 rows, which is a success.
        return -1;
    }
    std::printf("%s\n", QStringLiteral("Planilha gravada em \"%1\": %2 linha(s).")
                            .arg(o.output)
                            .arg(rows)
                            .toUtf8()
                            .constData());
    return rows;
}

int run(Options o)
{
    // May fill in o.directory or o.server, so dir is built only after it; an empty o.server then
    // means the folder is the source.
    if (!useDataFolder(o.directory, o.server))
        return 1;
    const QFileInfo dir(o.directory);
    if (o.server.isEmpty() && !dir.isDir()) {
        say(QStringLiteral("A pasta \"%1\" não existe.").arg(o.directory));
        return 1;
    }
    // Set before the module and the output exist, so that it covers the files written from here
    // on; with a server there is no table folder to follow, and the program's own is used.
    core::keepNewFilesPrivate(o.server.isEmpty() ? o.directory
                                                 : QCoreApplication::applicationDirPath());
    core::setSettings(core::Settings::load(core::Settings::defaultPath()));

    TDTModulo module;
    DTModulo = &module;
    QStringList errors;
    module.onError = [&errors](const QString &message) { errors << message; };
    const ReportKind &kind = *o.report;
    const std::vector<store::DataSet *> sets = kind.dataSets(module);
    // The last data set in the list is the one whose opening decides success, so a kind must list
    // at least one and put its essential one last.
    store::DataSet *data = sets.back();
    // Given before DataModuleCreate, so that the module opens just the data sets this report
    // needs.
    module.openOnly(sets);
    if (o.server.isEmpty()) {
        module.DataModuleCreate(QDir(dir.absoluteFilePath()).absolutePath() + QLatin1Char('/'));
    } else {
        module.setServer(o.server);
        module.DataModuleCreate();
    }
    if (!data->active()) {
        say(QStringLiteral("Não foi possível abrir as tabelas em \"%1\": %2")
                .arg(o.server.isEmpty() ? o.directory : QStringLiteral("servidor"),
                     errors.isEmpty() ? QStringLiteral("erro desconhecido.")
                                      : errors.join(QLatin1Char(' '))));
        // Cleared while module still exists, since the pointer would dangle once run returns.
        DTModulo = nullptr;
        return 1;
    }
    // Without a maker there is no Report object: the rows go straight from the ledger to the
    // spreadsheet, and 0 rows still exits with 0.
    if (!kind.make) {
        const int written = writeMoneyCsv(o, module.ledger());
        DTModulo = nullptr;
        return written < 0 ? 1 : 0;
    }
    // The filter goes onto the shared query before the report is made, so PDF and CSV show the
    // same rows.
    if (o.kind == QLatin1String("aluguel"))
        applyRentalFilter(module.QryAluguel, o.filter);
    ReportRequest request;
    if (kind.readsMoney) {
        store::money::Ledger &ledger = module.ledger();
        // The main data set may be open and the payment tables still be absent; a receipt or
        // closing cannot be made without them, so this ends with status 1 before any output file
        // is created.
        if (!ledger.available()) {
            say(QStringLiteral("Não há tabelas de pagamentos em \"%1\".")
                    .arg(o.server.isEmpty() ? o.directory : QStringLiteral("servidor")));
            DTModulo = nullptr;
            return 1;
        }
        // The shop's own settings: those beside the tables, else those in force.
        const QString beside = QDir(module.directory()).filePath(QStringLiteral("ZendraII.ini"));
        // With a server the file beside the tables is not considered, even if one is found.
        const core::ShopSettings shop = core::ShopSettings::load(
            o.server.isEmpty() && QFileInfo::exists(beside) ? beside
                                                            : core::Settings::defaultPath());
        for (const QString &problem : shop.problems)
            say(QStringLiteral("Aviso: ") + problem);
        // The request carries the ledger's address, and the ledger comes from module, so nothing
        // made from the request may outlive module.
        request.ledger = &ledger;
        request.shop = shop;
        // The command line wins over the shop's setting: "--papel 80mm" holds even where the shop
        // is set to A4.
        request.paper = o.paper.value_or(shop.receipt);
        request.controle = o.controle;
        request.payment = o.payment;
        request.day = o.closingDay;
        request.openingFloat = o.openingFloat.value_or(0);
    }
    std::unique_ptr<printing::Report> report = kind.make(request);
    const bool csv = o.output.endsWith(QLatin1String(".csv"), Qt::CaseInsensitive);
    // The export happens while this message is being built, and only in the branch taken, so one
    // file is written and its count of lines or pages goes straight into the text. A failure
    // thrown by it skips the message.
    const QString written = csv ? QStringLiteral("Planilha gravada em \"%1\": %2 linha(s).")
                                      .arg(o.output)
                                      .arg(report->exportCsv(o.output))
                                : QStringLiteral("Relatório gravado em \"%1\": %2 página(s).")
                                      .arg(o.output)
                                      .arg(report->exportPdf(o.output));
    std::printf("%s\n", written.toUtf8().constData());
    // Destroyed by hand so that the report goes while DTModulo and its data sets are still there;
    // left to the end of run, it would go after the pointer had been cleared.
    report.reset();
    DTModulo = nullptr;
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    // Must precede QGuiApplication, which loads its platform plugin when constructed.
    core::cli::drawOffscreenWithoutDisplay();
    if (const auto done = core::cli::standardOptions(help, argc, argv))
        return *done;
    QGuiApplication app(argc, argv);

    const QStringList args = QCoreApplication::arguments().mid(1);
    // Tested first because parse refuses these two commands as unknown reports.
    if (!args.isEmpty() && isLabelCommand(args.first()))
        return runLabelCommand(help, args.first(), args.mid(1));
    Options options;
    if (const QString problem = parse(args, options);
        !problem.isEmpty())
        return core::cli::usageError(help, problem);
    try {
        // Whatever run throws is rethrown and sorted inside reportFailure, shared with the label
        // commands, so both word failures alike.
        return run(options);
    } catch (...) {
        return reportFailure();
    }
}
