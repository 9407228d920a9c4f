// zendra-tables: creates the empty tables of the program in a directory or
// on a PostgreSQL server, optionally filled with a small sample shop, copies
// a shop's table files to a server, or brings a shop's tables to this
// program's schema version.

#include "DemoShop.h"
#include "backup/TakeCopy.h"
#include "store/DatasetError.h"
#include "store/PgSchema.h"
#include "store/Schema.h"
#include "store/Upgrade.h"

#include <QCoreApplication>
#include <QDir>
#include <QStringList>
#include <cstdio>

namespace {
void usage()
{
    std::fputs("Uso: zendra-tables [--demo] PASTA\n"
               "     zendra-tables [--demo] --servidor CONEXAO\n"
               "     zendra-tables --copiar PASTA --servidor CONEXAO\n"
               "     zendra-tables --atualizar PASTA\n"
               "     zendra-tables --atualizar --servidor CONEXAO\n"
               "Cria as tabelas vazias do Zendra II em PASTA (a pasta do programa) ou\n"
               "num banco vazio do servidor PostgreSQL indicado por CONEXAO (por exemplo\n"
               "postgresql://zendra@servidor/locadora; a senha fica no arquivo ~/.pgpass).\n"
               "Com --demo, preenche-as com uma pequena locadora de exemplo.\n"
               "Com --copiar, leva ao servidor as tabelas de PASTA, com todos os códigos.\n"
               "Nenhum arquivo nem tabela existente é alterado.\n"
               "Com --atualizar, acrescenta às tabelas de uma locadora o que a versão deste\n"
               "programa traz (novas tabelas e índices), depois de uma cópia de segurança\n"
               "verificada em PASTA/Copias; nenhum dado existente é alterado.\n",
               stderr);
}

struct Options
{
    bool demo = false;
    bool upgrade = false;
    QString copyFrom;
    QString server;
    QString directory;
};

// False when the arguments do not fit any of the forms of usage().
bool parse(QStringList args, Options &o)
{
    o.demo = args.removeAll(QStringLiteral("--demo")) > 0;
    o.upgrade = args.removeAll(QStringLiteral("--atualizar")) > 0;
    for (const char *option : {"--servidor", "--copiar"}) {
        const int at = args.indexOf(QLatin1String(option));
        if (at < 0)
            continue;
        if (at + 1 >= args.size() || args.count(QLatin1String(option)) > 1)
            return false;
        (qstrcmp(option, "--servidor") == 0 ? o.server : o.copyFrom) = args[at + 1];
        args.remove(at, 2);
    }
    if (!o.copyFrom.isEmpty())
        return args.isEmpty() && !o.server.isEmpty() && !o.demo && !o.upgrade;
    if (o.upgrade && o.demo)
        return false;
    if (!o.server.isEmpty())
        return args.isEmpty();
    if (args.size() != 1 || args.first().startsWith(QLatin1Char('-')))
        return false;
    o.directory = QDir(args.first()).absolutePath() + QLatin1Char('/');
    return true;
}

QString upgradeFolder(const QString &directory)
{
    const QStringList four = store::schema::existingTableFiles(directory);
    if (four.size() != int(store::schema::all().size()))
        throw store::DataError(
            QStringLiteral("A pasta %1 não tem as quatro tabelas do programa. Nada foi alterado.")
                .arg(directory));
    const int version = store::upgrade::filesVersion(directory);
    if (version > store::schema::latestVersion())
        throw store::DataError(store::upgrade::newerStoreMessage(version) +
                               QStringLiteral(" Nada foi alterado."));
    QString copied;
    if (version < store::schema::latestVersion()) {
        store::upgrade::settleFiles(directory);
        const QString problem = backup::copyBeforeUpgrade(directory, backup::CopyOptions().keep);
        if (!problem.isEmpty())
            throw store::DataError(problem + QStringLiteral(" Nada foi alterado."));
        copied = QStringLiteral("Cópia de segurança feita em %1Copias. ").arg(directory);
    }
    return copied + store::upgrade::upgradeFiles(directory).summary();
}

QString upgradeOnServer(store::pg::Connection &server)
{
    if (!store::pg::hasFirstFour(server))
        throw store::DataError(
            QStringLiteral("O servidor não tem as quatro tabelas do programa. Nada foi alterado."));
    const int version = store::pg::serverVersion(server);
    if (version > store::schema::latestVersion())
        throw store::DataError(store::upgrade::newerStoreMessage(version) +
                               QStringLiteral(" Nada foi alterado."));
    return store::pg::upgradeServer(server).summary();
}

QString run(const Options &o)
{
    if (o.upgrade && o.server.isEmpty())
        return upgradeFolder(o.directory);
    if (o.server.isEmpty()) {
        store::schema::createTables(o.directory);
        if (o.demo)
            fillDemoShop(o.directory);
        return QStringLiteral("Tabelas criadas em %1").arg(o.directory);
    }
    store::pg::Connection server(o.server);
    if (o.upgrade)
        return upgradeOnServer(server);
    if (!o.copyFrom.isEmpty()) {
        const QString from = QDir(o.copyFrom).absolutePath() + QLatin1Char('/');
        store::pg::copyFromFiles(server, from);
        return QStringLiteral("Tabelas de %1 copiadas para o servidor").arg(from);
    }
    store::pg::createTables(server);
    if (o.demo)
        fillDemoShop(QString(), o.server);
    return QStringLiteral("Tabelas criadas no servidor");
}
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    Options options;
    if (!parse(app.arguments().mid(1), options)) {
        usage();
        return 2;
    }
    try {
        const QString done = run(options);
        std::printf("%s%s\n", done.toLocal8Bit().constData(),
                    options.demo ? " (com dados de exemplo)" : "");
    } catch (const store::DataError &e) {
        std::fprintf(stderr, "zendra-tables: %s\n", e.message().toLocal8Bit().constData());
        return 1;
    }
    return 0;
}
