#pragma once

#include <QString>
#include <optional>
#include <vector>

// What every command-line program of the shop shares: its --help text (made
// from one description, which also makes its manual page at build time),
// --version, and the short usage on a wrong call (exit status 2).
namespace core::cli {

struct Entry
{
    const char *term; // an option with its value, an example's command, an exit status
    const char *text;
};

struct Help
{
    const char *name;                // "zendra-print"
    const char *summary;             // one line, no final stop: the manual's NOME
    std::vector<const char *> usage; // each form of the call, without the name
    const char *description;         // paragraphs split by a blank line
    std::vector<Entry> options;      // --help and --version are added
    std::vector<Entry> examples;
    bool takesDataFolder = true;            // says where the tables are when PASTA is left out
    std::vector<Entry> exitStatus = {};     // empty: 0 done, 1 failed, 2 wrong call
    std::vector<const char *> seeAlso = {}; // other manual pages, "zendra-tables(1)"
};

// Call first in main, before any application object: sets the shop's
// application name and version, and answers --help (also -h) and --version
// on standard output. Returns the exit status when one of them was asked,
// nothing otherwise. With ZENDRA_HELP_FORMAT=man, --help writes the manual
// page instead (the build makes the installed pages so).
std::optional<int> standardOptions(const Help &help, int argc, char **argv);

// A tool that draws pages runs with no display too: offscreen when none is set.
// Call before the application object is made.
void drawOffscreenWithoutDisplay();

// A wrong call: "name: problem", the usage forms and where the help is, on
// standard error. Returns 2, the exit status for it.
int usageError(const Help &help, const QString &problem);
// The problem text for an option the program does not know.
QString unknownOption(const QString &option);
bool isOption(const QString &argument); // "-x", "--xyz"; a lone "-" is not

QString helpText(const Help &help);
QString manualPage(const Help &help);
QString versionText(const Help &help);

} // namespace core::cli
