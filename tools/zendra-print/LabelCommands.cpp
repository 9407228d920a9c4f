// zendra-print etiquetas / cartoes: bar-code labels of films on a label sheet,
// and member cards, straight from the tables into a PDF file.

#include "LabelCommands.h"

#include "core/CommandLine.h"
#include "core/DataFolder.h"
#include "core/FileModes.h"
#include "core/Settings.h"
#include "printing/PdfWriter.h"
#include "printing/PrintError.h"
#include "reports/LabelData.h"
#include "reports/LabelPages.h"
#include "reports/ReportKinds.h"
#include "reports/SheetType.h"
#include "store/DatasetError.h"
#include "store/UnitModulo.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <cstdio>

namespace {

// Makes film labels or member cards from one table and writes them as a PDF. runLabelCommand notes
// which of the two is wanted, has parse check the arguments, and lets run settle the source, check
// the sheet, open the table, build the pages and write them. The global DTModulo points at a
// module local to run, so run clears it on its way out, and reportFailure clears it after an
// exception. useDataFolder and reportFailure also serve the tool's other commands.
void say(const QString &text)
{
    std::fputs(text.toUtf8().constData(), stderr);
    std::fputc('\n', stderr);
}

// cards has to be set before parse, which reads it to decide which options exist. codes keeps the
// order typed and any repeats, so "--filme 45 --filme 45" holds 45 twice.
struct LabelOptions
{
    bool cards = false;
    QString sheet = QLatin1String(SheetTypes::defaultName);
    int firstLabel = 1;
    QList<qint64> codes;
    QString directory;
    QString server;
    QString output;
};

// Empty when the arguments are good, else the problem.
QString parse(const QStringList &args, LabelOptions &o)
{
    const QString codeOption = o.cards ? QStringLiteral("--socio") : QStringLiteral("--filme");
    QStringList plain;
    for (int i = 0; i < args.size(); ++i) {
        const QString &a = args[i];
        if (!core::cli::isOption(a)) {
            plain << a;
            continue;
        }
        // Tested before a value is looked for, so "--folha" given to cartoes is reported as
        // unknown and not as lacking a value.
        const bool known = a == codeOption || a == QLatin1String("--servidor") ||
                           (!o.cards && (a == QLatin1String("--folha") || a == QLatin1String("--inicio")));
        if (!known)
            return core::cli::unknownOption(a);
        if (i + 1 >= args.size())
            return QStringLiteral("Falta o valor de %1.").arg(a);
        // The next argument is the value even when it begins with a dash: "--inicio -3" gets here
        // as -3 and is refused below for being under 1.
        const QString value = args[++i];
        bool ok = false;
        if (a == codeOption) {
            const qint64 code = value.toLongLong(&ok);
            if (!ok || code < 1)
                return QStringLiteral("Código inválido em %1: \"%2\" (use o número do cadastro).")
                    .arg(a, value);
            o.codes << code;
        } else if (a == QLatin1String("--inicio")) {
            // Only the lower bound can be checked here; the upper one depends on the sheet, which
            // run looks up.
            o.firstLabel = value.toInt(&ok);
            if (!ok || o.firstLabel < 1)
                return QStringLiteral("--inicio deve ser o número de uma etiqueta, contado de 1: "
                                      "\"%1\".")
                    .arg(value);
        } else if (a == QLatin1String("--folha")) {
            o.sheet = value;
        } else {
            if (!o.server.isEmpty())
                return QStringLiteral("--servidor foi dado duas vezes.");
            o.server = value;
        }
    }
    // PASTA may be left out: the data folder's tables.
    if (plain.size() != 1 && (plain.size() != 2 || !o.server.isEmpty()))
        return QStringLiteral("Número de argumentos errado.");
    o.output = plain.takeLast();
    o.directory = plain.value(0);
    if (!o.output.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive))
        return QStringLiteral("As etiquetas e os cartões saem só em PDF: SAIDA.pdf.");
    return QString();
}

// Opens the one table the command reads; an empty string, or why not.
QString openTable(TDTModulo &module, store::DataSet &table, const LabelOptions &o)
{
    QStringList errors;
    module.onError = [&errors](const QString &message) { errors << message; };
    // Both the choice of table and the server are handed over before DataModuleCreate, after which
    // the table is expected to be open.
    module.openOnly({&table});
    if (o.server.isEmpty()) {
        const QFileInfo dir(o.directory);
        if (!dir.isDir())
            return QStringLiteral("A pasta \"%1\" não existe.").arg(o.directory);
        module.DataModuleCreate(QDir(dir.absoluteFilePath()).absolutePath() + QLatin1Char('/'));
    } else {
        module.setServer(o.server);
        module.DataModuleCreate();
    }
    // Success is judged by the table alone, so messages gathered on the way do not fail the
    // command once it is open.
    if (table.active())
        return QString();
    return QStringLiteral("Não foi possível abrir as tabelas em \"%1\": %2")
        .arg(o.server.isEmpty() ? o.directory : QStringLiteral("servidor"),
             errors.isEmpty() ? QStringLiteral("erro desconhecido.") : errors.join(QLatin1Char(' ')));
}

int run(LabelOptions o)
{
    // From here on an empty o.server means that o.directory is the source.
    if (!useDataFolder(o.directory, o.server))
        return 1;
    // Cards carry members' names: the file is made as private as the tables.
    core::keepNewFilesPrivate(o.server.isEmpty() ? o.directory
                                                 : QCoreApplication::applicationDirPath());
    const QString ini = core::Settings::defaultPath();
    core::setSettings(core::Settings::load(ini));
    // The sheet is checked before any table is opened.
    std::optional<SheetType> sheet;
    if (!o.cards) {
        const SheetTypes types = SheetTypes::load(ini);
        // Problems with the sheet definitions are only warnings; the command stops when the wanted
        // name is not found.
        for (const QString &p : types.problems())
            say(p);
        sheet = types.find(o.sheet);
        if (!sheet) {
            say(QStringLiteral("Tipo de folha desconhecido: \"%1\". Os conhecidos: %2.")
                    .arg(o.sheet, types.names().join(QStringLiteral(", "))));
            return 1;
        }
        // On a sheet of 3 × 10 labels, 30 passes and 31 is refused.
        if (o.firstLabel > sheet->labelsPerSheet()) {
            say(QStringLiteral("--inicio %1 passa da folha \"%2\", que tem %3 etiquetas.")
                    .arg(o.firstLabel)
                    .arg(sheet->name)
                    .arg(sheet->labelsPerSheet()));
            return 1;
        }
    }
    TDTModulo module;
    DTModulo = &module;
    const ReportKind &kind = o.cards ? reportkind::cartoes : reportkind::etiquetas;
    // dataSets returns a list of pointers; the reference is to the data set itself and stays good
    // once that temporary list is gone.
    store::DataSet &table = *kind.dataSets(module).front();
    if (const QString problem = openTable(module, table, o); !problem.isEmpty()) {
        say(problem);
        DTModulo = nullptr;
        return 1;
    }
    // Every page is made before the file, so that a failure leaves none.
    const printing::PreparedPages pages =
        o.cards ? labels::memberCards(shopName(ini), memberEntries(table, o.codes))
                : labels::filmLabels(*sheet, o.firstLabel, filmEntries(table, o.codes));
    printing::writePdf(pages, o.output);
    std::printf("%s\n", QStringLiteral("%1 gravad%2 em \"%3\": %4 página(s).")
                            .arg(o.cards ? QStringLiteral("Cartões") : QStringLiteral("Etiquetas"),
                                 o.cards ? QStringLiteral("os") : QStringLiteral("as"), o.output)
                            .arg(pages.pages.size())
                            .toUtf8()
                            .constData());
    // module is destroyed on return, so the global pointer must not keep its address.
    DTModulo = nullptr;
    return 0;
}

} // namespace

bool isLabelCommand(const QString &command)
{
    return command == QLatin1String("etiquetas") || command == QLatin1String("cartoes");
}

bool useDataFolder(QString &directory, QString &server)
{
    // A source named on the command line wins, and the data folder's settings are then not read.
    if (!server.isEmpty() || !directory.isEmpty())
        return true;
    const core::DataFolder folder = core::dataFolder();
    if (!folder.ok()) {
        say(folder.problem);
        return false;
    }
    // The shop's settings say where its tables are: a server, or the folder.
    server = core::Settings::load(folder.settingsFile).server;
    if (!server.isEmpty()) {
        std::printf("%s\n", QStringLiteral("Tabelas no servidor de [Banco] Servidor em %1")
                                .arg(QDir::toNativeSeparators(folder.settingsFile))
                                .toUtf8()
                                .constData());
        return true;
    }
    std::printf("%s\n", folder.describe().toUtf8().constData());
    directory = folder.tables;
    return true;
}

int runLabelCommand(const core::cli::Help &help, const QString &command, const QStringList &args)
{
    LabelOptions o;
    o.cards = command == QLatin1String("cartoes");
    if (const QString problem = parse(args, o); !problem.isEmpty())
        return core::cli::usageError(help, problem);
    try {
        return run(o);
    } catch (...) {
        return reportFailure();
    }
}

int reportFailure()
{
    try {
        // Throws the exception being handled once more so that its type can be sorted here; with
        // none being handled this would end the program through std::terminate.
        throw;
    } catch (const printing::PrintError &e) {
        say(e.message());
    } catch (const store::DataError &e) {
        say(QStringLiteral("Erro ao ler as tabelas: %1").arg(e.message()));
    } catch (const std::exception &e) {
        say(QString::fromUtf8(e.what()));
    }
    // Unwinding has already destroyed any module run had made, so the pointer would otherwise be
    // left dangling.
    DTModulo = nullptr;
    return 1;
}
