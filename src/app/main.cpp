/*
 * Answers the standard command-line options, refuses any other argument, and otherwise hands over
 * to runZendra. The help table supplies the texts for both the options and the usage errors.
 */
#include "Startup.h"
#include "core/CommandLine.h"

namespace {
const core::cli::Help help = {
    "ZendraII",
    "programa de balcão da locadora de vídeo",
    {"[OPÇÃO]"},
    "Abre o Zendra II: cadastro de sócios e filmes, aluguéis, devoluções, consultas e "
    "relatórios. Ao iniciar, pede o código do operador (o de fábrica é ZENDRA, em "
    "maiúsculas; troque-o com zendra-operator-code).\n\n"
    "Na primeira vez que um usuário abre o programa instalado, a sua pasta dos dados recebe o "
    "ZendraII.ini e as quatro tabelas vazias.",
    {},
    {{"ZendraII", "abre o programa com as tabelas da pasta dos dados"},
     {"zendra-tables --demo && ZendraII",
      "numa pasta dos dados ainda vazia, cria uma locadora de exemplo e abre o programa"}},
    true,
    {{"0", "o programa foi fechado"},
     {"1", "a pasta dos dados indicada em [Banco] Pasta= não existe"},
     {"2", "chamada errada (opção desconhecida)"}},
    {"zendra-tables(1)", "zendra-print(1)", "zendra-backup(1)", "zendra-operator-code(1)"},
};
} // namespace

// The standard options are tried before the application object exists, so a call that they settle
// returns its exit code without starting the GUI.
int main(int argc, char **argv)
{
    if (const auto done = core::cli::standardOptions(help, argc, argv))
        return *done;
    // Must come before arguments() is read, since Qt's constructor takes out the options it knows,
    // and must live until runZendra returns.
    ZendraApplication application(argc, argv);
    // What Qt leaves of the arguments is ours, and the program takes none.
    for (const QString &a : QCoreApplication::arguments().mid(1))
        return core::cli::usageError(
            help, core::cli::isOption(a) ? core::cli::unknownOption(a)
                                         : QStringLiteral("Argumento a mais: \"%1\".").arg(a));
    return runZendra();
}
