// zendra-tables: creates the empty tables of the program in a directory or
// on a PostgreSQL server, optionally filled with a small sample shop, copies
// a shop's table files to a server, or brings a shop's tables to this
// program's schema version.

#include "DemoShop.h"
#include "backup/TakeCopy.h"
#include "core/CommandLine.h"
#include "core/DataFolder.h"
#include "core/FileModes.h"
#include "store/DatasetError.h"
#include "store/EngineFactory.h"
#include "store/Schema.h"
#include "store/Upgrade.h"

#include <QCoreApplication>
#include <QDir>
#include <QStringList>
#include <cstdio>

namespace {

// The forms listed here are enforced by parse(), which spells the option names again, so a new or
// renamed option has to be changed in both places. The fields are filled in by position.
const core::cli::Help help = {
    "zendra-tables",
    "cria as tabelas do Zendra II, vazias ou com uma locadora de exemplo",
    {"[--demo] [PASTA]", "[--demo] --servidor CONEXAO", "--copiar PASTA --servidor CONEXAO",
     "--atualizar [PASTA]", "--atualizar --servidor CONEXAO"},
    "Cria as tabelas vazias do Zendra II em PASTA, ou na pasta dos dados quando PASTA não "
    "é dada, ou num banco vazio do servidor PostgreSQL indicado por CONEXAO. Nenhum arquivo nem "
    "tabela existente é alterado: se um deles já existe, nada é criado.\n\n"
    "Com --copiar, leva ao servidor as tabelas de PASTA, com todos os códigos, numa só "
    "transação.\n\n"
    "Com --atualizar, acrescenta às tabelas de uma locadora o que a versão deste programa traz "
    "(novas tabelas e índices), depois de uma cópia de segurança verificada em PASTA/Copias; "
    "nenhum dado existente é alterado.",
    {{"--demo", "preenche as tabelas com uma pequena locadora de exemplo (sócios, filmes, "
                "aluguéis em aberto, devolvidos e atrasados)"},
     {"--servidor CONEXAO", "um banco vazio de um servidor PostgreSQL, por exemplo "
                            "postgresql://zendra@servidor/locadora; a senha fica no arquivo "
                            "~/.pgpass, nunca na conexão"},
     {"--copiar PASTA", "as tabelas de PASTA vão para o servidor de --servidor"},
     {"--atualizar", "leva as tabelas da locadora à versão deste programa"}},
    {{"zendra-tables --demo", "uma locadora de exemplo na pasta dos dados"},
     {"zendra-tables /srv/locadora", "as quatro tabelas vazias em /srv/locadora"},
     {"zendra-tables --copiar /srv/locadora --servidor postgresql://zendra@servidor/locadora",
      "leva a locadora dos arquivos para o servidor"},
     {"zendra-tables --atualizar", "atualiza as tabelas da pasta dos dados depois de instalar "
                                   "uma versão nova"}},
    true,
    {},
    {"ZendraII(1)", "zendra-print(1)", "zendra-backup(1)"},
};

// run() fills this in by position when it calls itself, so the order of the fields matters.
struct Options
{
    bool demo = false;
    bool upgrade = false;
    // An empty text means that the option was not given, here and for server.
    QString copyFrom;
    QString server;
    QString directory; // empty: the data folder
};

// The problem when the arguments fit none of the forms of the help, else empty.
QString parse(QStringList args, Options &o)
{
    // The plain flags are taken out first, wherever they stand and however often. With "--servidor
    // --demo" the flag is gone before the value is looked for, so --servidor is reported as
    // lacking one instead of taking --demo as its server.
    o.demo = args.removeAll(QStringLiteral("--demo")) > 0;
    o.upgrade = args.removeAll(QStringLiteral("--atualizar")) > 0;
    for (const char *option : {"--servidor", "--copiar"}) {
        const int at = args.indexOf(QLatin1String(option));
        if (at < 0)
            continue;
        // Refuses an option that stands last, without a value, and one given twice.
        if (at + 1 >= args.size() || args.count(QLatin1String(option)) > 1)
            return QStringLiteral("A opção %1 pede um só valor.").arg(QLatin1String(option));
        (qstrcmp(option, "--servidor") == 0 ? o.server : o.copyFrom) = args[at + 1];
        // The option leaves together with its value, so that what remains after the loop can only
        // be PASTA or something unknown.
        args.remove(at, 2);
    }
    for (const QString &a : args)
        if (core::cli::isOption(a))
            return core::cli::unknownOption(a);
    if (!o.copyFrom.isEmpty() && (o.server.isEmpty() || o.demo || o.upgrade))
        return QStringLiteral("--copiar vai com --servidor, sem --demo nem --atualizar.");
    if (o.upgrade && o.demo)
        return QStringLiteral("--atualizar não vai com --demo.");
    if (!o.server.isEmpty() && !args.isEmpty())
        return QStringLiteral("Com --servidor, nenhuma PASTA.");
    if (args.size() > 1)
        return QStringLiteral("Argumentos a mais.");
    // Made absolute and ended with a slash, since later code appends names directly to it: "loja"
    // under /srv becomes "/srv/loja/".
    if (!args.isEmpty())
        o.directory = QDir(args.first()).absolutePath() + QLatin1Char('/');
    return QString();
}

// The refusals come first, then the copy, then the change, so each message saying that nothing was
// altered is still true when it is thrown. The directory is used only for the copy and is empty
// for a server.
QString upgradeStore(store::Engine &engine, const QString &directory)
{
    if (!engine.hasFirstFour())
        throw store::DataError(QStringLiteral("%1 não tem as quatro tabelas do programa. Nada foi "
                                              "alterado.")
                                   .arg(engine.place()));
    const int version = engine.schemaVersion();
    if (version > store::schema::latestVersion())
        throw store::DataError(store::upgrade::newerStoreMessage(version) +
                               QStringLiteral(" Nada foi alterado."));
    QString copied;
    // No copy is made when the version is already the latest or the engine does not ask for one.
    // Otherwise the engine is settled before its files are copied, and a failed copy stops the
    // upgrade.
    if (version < store::schema::latestVersion() && engine.copiesBeforeUpgrade()) {
        engine.settle();
        const QString problem = backup::copyBeforeUpgrade(directory, backup::CopyOptions().keep);
        if (!problem.isEmpty())
            throw store::DataError(problem + QStringLiteral(" Nada foi alterado."));
        copied = QStringLiteral("Cópia de segurança feita em %1Copias. ").arg(directory);
    }
    // The copy's sentence is put in front of the engine's summary; it is empty when no copy was
    // made.
    return copied + engine.upgrade().summary();
}

// Returns the sentence to print on success and reports failure by throwing store::DataError. It
// relies on parse() having refused contradictory options.
QString run(const Options &o)
{
    if (o.server.isEmpty()) {
        if (o.directory.isEmpty()) {
            const core::DataFolder folder = core::dataFolder();
            // An upgrade makes nothing: a folder without tables is refused.
            const QString problem =
                !folder.ok() ? folder.problem : (o.upgrade ? QString() : folder.prepare());
            if (!problem.isEmpty())
                throw store::DataError(problem);
            std::printf("%s\n", folder.describe().toUtf8().constData());
            // Starts again with the data folder's tables as an explicit directory, so both cases
            // share the code below. The two empty texts are copyFrom and server: there is no
            // server on this path, and parse() does not accept --copiar without one.
            return run({o.demo, o.upgrade, {}, {}, folder.tables});
        }
        // Has to come before the engine is opened and the tables are created, to be in force when
        // their files appear.
        core::keepNewFilesPrivate(o.directory);
        const store::EnginePtr files = store::openEngine(o.directory, QString());
        // An upgrade leaves here, before createTables(), because it works on tables that already
        // exist.
        if (o.upgrade)
            return upgradeStore(*files, o.directory);
        files->createTables();
        // The sample opens the directory again through its own data module, so the tables must be
        // in place by now.
        if (o.demo)
            fillDemoShop(o.directory);
        return QStringLiteral("Tabelas criadas em %1").arg(o.directory);
    }
    const store::EnginePtr server = store::openEngine(QString(), o.server);
    if (o.upgrade)
        return upgradeStore(*server, QString());
    if (!o.copyFrom.isEmpty()) {
        const QString from = QDir(o.copyFrom).absolutePath() + QLatin1Char('/');
        // A copy returns without reaching the createTables() call below; parse() has already ruled
        // out combining it with --demo or --atualizar.
        server->copyFromFiles(from);
        return QStringLiteral("Tabelas de %1 copiadas para o servidor").arg(from);
    }
    server->createTables();
    if (o.demo)
        fillDemoShop(QString(), o.server);
    return QStringLiteral("Tabelas criadas no servidor");
}
} // namespace

int main(int argc, char **argv)
{
    // When one of the standard options was handled, its exit code comes back and the program ends
    // before any application object is made.
    if (const auto done = core::cli::standardOptions(help, argc, argv))
        return *done;
    QCoreApplication app(argc, argv);
    Options options;
    // mid(1) drops the program's name, so parse() sees only what was typed after it.
    if (const QString problem = parse(app.arguments().mid(1), options); !problem.isEmpty())
        return core::cli::usageError(help, problem);
    // The closing line goes to stdout only when run() returns; a store::DataError goes to stderr
    // instead and the program exits with 1.
    try {
        const QString done = run(options);
        std::printf("%s%s\n", done.toUtf8().constData(),
                    options.demo ? " (com dados de exemplo)" : "");
    } catch (const store::DataError &e) {
        std::fprintf(stderr, "zendra-tables: %s\n", e.message().toUtf8().constData());
        return 1;
    }
    return 0;
}
