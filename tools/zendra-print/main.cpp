// zendra-print: builds one of the shop's lists from the tables in a directory
// straight into a PDF file, or a CSV file for spreadsheets, without a window
// (it runs with no display).

#include "core/Settings.h"
#include "printing/PrintError.h"
#include "reports/RentalFilter.h"
#include "reports/UnitQR_ConsAlug.h"
#include "reports/UnitRltFilme.h"
#include "reports/UnitRltSocio.h"
#include "store/DatasetError.h"
#include "store/UnitModulo.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QStringList>
#include <cstdio>
#include <memory>

namespace {

const char usage[] =
    "Uso: zendra-print socio|filme|aluguel [--filtro todos|devolvidos|pendentes|atrasados] "
    "PASTA|--servidor CONEXAO SAIDA.pdf|SAIDA.csv\n"
    "Gera a relação de sócios, a de filmes ou a consulta de aluguéis a partir das tabelas\n"
    "guardadas em PASTA (ou no servidor PostgreSQL indicado por CONEXAO) e grava o\n"
    "relatório no arquivo PDF SAIDA.pdf, ou, quando o nome termina em .csv, as mesmas\n"
    "linhas numa planilha CSV (separada por ponto e vírgula).\n"
    "  --filtro  só para \"aluguel\": todos (o padrão), devolvidos, pendentes ou atrasados\n";

void say(const QString &text)
{
    std::fputs(text.toUtf8().constData(), stderr);
    std::fputc('\n', stderr);
}

int usageError(const QString &problem)
{
    say(problem);
    std::fputs(usage, stderr);
    return 2;
}

struct Options
{
    QString kind;
    RentalFilter filter = RentalFilter::All;
    bool filterGiven = false;
    QString directory;
    QString server;
    QString output;
};

// Returns an empty string when the arguments are good, else the problem.
QString parse(const QStringList &args, Options &o)
{
    QStringList plain;
    for (int i = 0; i < args.size(); ++i) {
        const QString &a = args[i];
        if (a == QLatin1String("--filtro") || a.startsWith(QLatin1String("--filtro="))) {
            QString value;
            if (a.contains(QLatin1Char('=')))
                value = a.section(QLatin1Char('='), 1);
            else if (i + 1 < args.size())
                value = args[++i];
            else
                return QStringLiteral("Falta o valor de --filtro.");
            const auto f = rentalFilterFromName(value);
            if (!f)
                return QStringLiteral("Filtro desconhecido: \"%1\".").arg(value);
            o.filter = *f;
            o.filterGiven = true;
        } else if (a == QLatin1String("--servidor")) {
            if (i + 1 >= args.size() || !o.server.isEmpty())
                return QStringLiteral("Falta o valor de --servidor.");
            o.server = args[++i];
        } else if (a.startsWith(QLatin1String("--"))) {
            return QStringLiteral("Opção desconhecida: \"%1\".").arg(a);
        } else {
            plain << a;
        }
    }
    if (plain.size() != (o.server.isEmpty() ? 3 : 2))
        return QStringLiteral("Número de argumentos errado.");
    o.kind = plain.takeFirst();
    o.output = plain.takeLast();
    o.directory = plain.value(0);
    if (o.kind != QLatin1String("socio") && o.kind != QLatin1String("filme") &&
        o.kind != QLatin1String("aluguel"))
        return QStringLiteral("Relatório desconhecido: \"%1\".").arg(o.kind);
    if (o.filterGiven && o.kind != QLatin1String("aluguel"))
        return QStringLiteral("A opção --filtro só vale para o relatório \"aluguel\".");
    return QString();
}

int run(const Options &o)
{
    const QFileInfo dir(o.directory);
    if (o.server.isEmpty() && !dir.isDir()) {
        say(QStringLiteral("A pasta \"%1\" não existe.").arg(o.directory));
        return 1;
    }
    core::setSettings(core::Settings::load(core::Settings::defaultPath()));

    TDTModulo module;
    DTModulo = &module;
    QStringList errors;
    module.onError = [&errors](const QString &message) { errors << message; };
    std::unique_ptr<printing::Report> report;
    store::DataSet *data = nullptr;
    if (o.kind == QLatin1String("socio")) {
        report = std::make_unique<TRltSocio>();
        data = &module.TblSocio1;
        module.openOnly({data});
    } else if (o.kind == QLatin1String("filme")) {
        report = std::make_unique<TRltFilme>();
        data = &module.TblFilme1;
        module.openOnly({data});
    } else {
        report = std::make_unique<TRltConsAlug>();
        data = &module.QryAluguel;
        // The query reads the rental table's file, which its data set attaches.
        module.openOnly({&module.TblAlug1, data});
    }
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
        DTModulo = nullptr;
        return 1;
    }
    if (o.kind == QLatin1String("aluguel"))
        applyRentalFilter(module.QryAluguel, o.filter);
    const bool csv = o.output.endsWith(QLatin1String(".csv"), Qt::CaseInsensitive);
    const QString written = csv ? QStringLiteral("Planilha gravada em \"%1\": %2 linha(s).")
                                      .arg(o.output)
                                      .arg(report->exportCsv(o.output))
                                : QStringLiteral("Relatório gravado em \"%1\": %2 página(s).")
                                      .arg(o.output)
                                      .arg(report->exportPdf(o.output));
    std::printf("%s\n", written.toUtf8().constData());
    report.reset();
    DTModulo = nullptr;
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
#ifdef Q_OS_LINUX
    // No display: draw off screen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY") &&
        qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
#endif
    QGuiApplication app(argc, argv);

    QStringList args = QCoreApplication::arguments();
    args.removeFirst();
    if (args.isEmpty() || args.contains(QLatin1String("--help")) ||
        args.contains(QLatin1String("-h"))) {
        std::fputs(usage, args.isEmpty() ? stderr : stdout);
        return args.isEmpty() ? 2 : 0;
    }
    Options options;
    const QString problem = parse(args, options);
    if (!problem.isEmpty())
        return usageError(problem);
    try {
        return run(options);
    } catch (const printing::PrintError &e) {
        say(e.message());
    } catch (const store::DataError &e) {
        say(QStringLiteral("Erro ao ler as tabelas: %1").arg(e.message()));
    } catch (const std::exception &e) {
        say(QString::fromUtf8(e.what()));
    }
    DTModulo = nullptr;
    return 1;
}
