// zendra-tables: creates the four empty tables of the program in a directory
// or on a PostgreSQL server, optionally filled with a small sample shop, or
// copies a shop's table files to a server.

#include "DemoShop.h"
#include "store/DatasetError.h"
#include "store/PgSchema.h"
#include "store/Schema.h"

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
               "Cria as quatro tabelas vazias do Zendra II em PASTA (a pasta do programa) ou\n"
               "num banco vazio do servidor PostgreSQL indicado por CONEXAO (por exemplo\n"
               "postgresql://zendra@servidor/locadora; a senha fica no arquivo ~/.pgpass).\n"
               "Com --demo, preenche-as com uma pequena locadora de exemplo.\n"
               "Com --copiar, leva ao servidor as tabelas de PASTA, com todos os códigos.\n"
               "Nenhum arquivo nem tabela existente é alterado.\n",
               stderr);
}

struct Options
{
    bool demo = false;
    QString copyFrom;
    QString server;
    QString directory;
};

// False when the arguments do not fit any of the forms of usage().
bool parse(QStringList args, Options &o)
{
    o.demo = args.removeAll(QStringLiteral("--demo")) > 0;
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
        return args.isEmpty() && !o.server.isEmpty() && !o.demo;
    if (!o.server.isEmpty())
        return args.isEmpty();
    if (args.size() != 1 || args.first().startsWith(QLatin1Char('-')))
        return false;
    o.directory = QDir(args.first()).absolutePath() + QLatin1Char('/');
    return true;
}

QString run(const Options &o)
{
    if (o.server.isEmpty()) {
        store::schema::createTables(o.directory);
        if (o.demo)
            fillDemoShop(o.directory);
        return QStringLiteral("Tabelas criadas em %1").arg(o.directory);
    }
    store::pg::Connection server(o.server);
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
