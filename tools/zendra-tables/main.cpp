// zendra-tables: creates the four empty tables of the program in a directory,
// optionally filled with a small sample shop.

#include "DemoShop.h"
#include "store/DatasetError.h"
#include "store/Schema.h"

#include <QCoreApplication>
#include <QDir>
#include <QStringList>
#include <cstdio>

namespace {
void usage()
{
    std::fputs("Uso: zendra-tables [--demo] PASTA\n"
               "Cria as quatro tabelas vazias do Zendra II em PASTA (a pasta do programa).\n"
               "Com --demo, preenche-as com uma pequena locadora de exemplo.\n"
               "Nenhum arquivo existente é alterado.\n",
               stderr);
}
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    const bool demo = args.removeAll(QStringLiteral("--demo")) > 0;
    if (args.size() != 1 || args.first().startsWith(QLatin1Char('-'))) {
        usage();
        return 2;
    }
    const QString directory = QDir(args.first()).absolutePath() + QLatin1Char('/');
    try {
        store::schema::createTables(directory);
        if (demo)
            fillDemoShop(directory);
    } catch (const store::DataError &e) {
        std::fprintf(stderr, "zendra-tables: %s\n", e.message().toLocal8Bit().constData());
        return 1;
    }
    std::printf("Tabelas criadas em %s%s\n", directory.toLocal8Bit().constData(),
                demo ? " (com dados de exemplo)" : "");
    return 0;
}
