// zendra-painel: the shop's panel (its charts with their numbers) printed
// as A4 pages into a PDF file, without a window.

#include "core/CommandLine.h"
#include "core/DataFolder.h"
#include "dashboard/Figures.h"
#include "dashboard/PanelPages.h"
#include "store/DatasetError.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <cstdio>
#include <optional>

namespace {

// Turns a command line into one PDF of the shop's panel. main settles the display and the standard
// options, parse fills an Options and answers with a problem text or an empty string, and run
// finds the tables, has the figures computed and hands them to the PDF writer. Problems go to
// standard error and results to standard output. The exit status is 1 when run refuses or throws,
// while a wrong call ends in the usage error instead.
const core::cli::Help help = {
    "zendra-painel",
    "imprime o painel do Zendra II (gráficos e números da locadora) em PDF, sem abrir janelas",
    {"[--periodo mes|trimestre|ano|tudo] [PASTA] SAIDA.pdf",
     "[--periodo mes|trimestre|ano|tudo] --servidor CONEXAO SAIDA.pdf"},
    "Lê as tabelas de PASTA, da pasta dos dados quando PASTA não é dada, ou do servidor "
    "PostgreSQL indicado por CONEXAO, e grava em SAIDA.pdf o painel em páginas A4: aluguéis "
    "por dia e por mês (no prazo, atrasados, em aberto), os filmes e os sócios que mais "
    "alugam, os filmes não alugados, os sócios sem aluguel há 6 meses e os aluguéis por "
    "categoria e por gênero, cada gráfico com a sua tabela.\n\n"
    "Roda sem tela: desenha os gráficos fora da tela.",
    {{"--periodo PERIODO", "o período dos filmes, sócios, categorias e gêneros: mes (este mês), "
                           "trimestre (os últimos 3 meses), ano (este ano) ou tudo (o padrão)"},
     {"--servidor CONEXAO", "lê as tabelas do servidor PostgreSQL (uma conexão do libpq, sem "
                            "senha) no lugar de PASTA"}},
    {{"zendra-painel painel.pdf", "o painel da pasta dos dados em painel.pdf"},
     {"zendra-painel --periodo mes /srv/locadora painel.pdf", "o painel deste mês"}},
    true,
    {},
    {"ZendraII(1)", "zendra-print(1)"},
};

void say(const QString &text)
{
    std::fputs(text.toUtf8().constData(), stderr);
    std::fputc('\n', stderr);
}

// Matches the exact lower-case names only, so "Mes" gives nothing and parse reports it as an
// unknown period.
std::optional<dashboard::Period> periodFromName(const QString &name)
{
    if (name == QLatin1String("mes"))
        return dashboard::Period::ThisMonth;
    if (name == QLatin1String("trimestre"))
        return dashboard::Period::LastQuarter;
    if (name == QLatin1String("ano"))
        return dashboard::Period::ThisYear;
    if (name == QLatin1String("tudo"))
        return dashboard::Period::All;
    return std::nullopt;
}

// After a good parse at most one of directory and server is filled; both empty tells run to ask
// for the data folder.
struct Options
{
    dashboard::Period period = dashboard::Period::All;
    QString directory;
    QString server;
    QString output;
};

QString parse(const QStringList &args, Options &o)
{
    QStringList plain;
    for (int i = 0; i < args.size(); ++i) {
        const QString &a = args[i];
        if (a == QLatin1String("--periodo") || a.startsWith(QLatin1String("--periodo="))) {
            QString value;
            // Everything after the first '=' is the value, so "--periodo=ano" gives "ano"; without
            // '=' the next argument is consumed, and ++i keeps the loop from reading it again as a
            // file name.
            if (a.contains(QLatin1Char('=')))
                value = a.section(QLatin1Char('='), 1);
            else if (i + 1 < args.size())
                value = args[++i];
            else
                return QStringLiteral("Falta o valor de --periodo.");
            const auto p = periodFromName(value);
            if (!p)
                return QStringLiteral("Período desconhecido: \"%1\".").arg(value);
            o.period = *p;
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
    // One plain argument is the output, two are folder and output, and the second form is refused
    // beside a server: the tables come from one place.
    if (plain.size() != 1 && (plain.size() != 2 || !o.server.isEmpty()))
        return QStringLiteral("Número de argumentos errado.");
    // The output must be taken off first: from "/srv/locadora painel.pdf" the folder is then what
    // remains, and from "painel.pdf" alone value(0) gives an empty string instead of reading past
    // the end.
    o.output = plain.takeLast();
    o.directory = plain.value(0);
    return QString();
}

int run(Options o)
{
    if (o.server.isEmpty() && o.directory.isEmpty()) {
        const core::DataFolder folder = core::dataFolder();
        if (!folder.ok()) {
            say(folder.problem);
            return 1;
        }
        std::printf("%s\n", folder.describe().toUtf8().constData());
        o.directory = folder.tables;
    }
    if (o.server.isEmpty()) {
        const QFileInfo dir(o.directory);
        if (!dir.isDir()) {
            say(QStringLiteral("A pasta \"%1\" não existe.").arg(o.directory));
            return 1;
        }
        // The path becomes absolute and ends in a slash, "/srv/locadora" turning into
        // "/srv/locadora/"; with a server the directory stays empty.
        o.directory = QDir(dir.absoluteFilePath()).absolutePath() + QLatin1Char('/');
    }
    // The date is read once, so figures and heading agree even if midnight passes between them.
    const QDate today = QDate::currentDate();
    dashboard::Figures figures({o.directory, o.server});
    const auto all = figures.all(o.period, today);
    QString error;
    const int pages =
        dashboard::writePanelPdf(o.output, all, dashboard::panelHeading(today), &error);
    // A negative count is the failure mark, with the reason in error.
    if (pages < 0) {
        say(error);
        return 1;
    }
    std::printf("%s\n", QStringLiteral("Painel gravado em \"%1\": %2 página(s).")
                            .arg(o.output)
                            .arg(pages)
                            .toUtf8()
                            .constData());
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    // This has to come before QApplication, which picks its platform plugin when it is
    // constructed.
    core::cli::drawOffscreenWithoutDisplay();
    if (const auto done = core::cli::standardOptions(help, argc, argv))
        return *done;
    QApplication app(argc, argv);
    Options options;
    if (const QString problem = parse(QCoreApplication::arguments().mid(1), options);
        !problem.isEmpty())
        return core::cli::usageError(help, problem);
    try {
        return run(options);
    } catch (const store::DataError &e) {
        say(QStringLiteral("Erro ao ler as tabelas: %1").arg(e.message()));
    } catch (const std::exception &e) {
        say(QString::fromUtf8(e.what()));
    }
    return 1;
}
