// The program's own start-up, linked as the program is, in a process of its
// own: StartUpChild TABLES_DIR SETTINGS_FILE. Reports when the operator
// check is on screen and refuses it.

#include "LoadedLibraries.h"
#include "StartUpClock.h"

int main(int argc, char **argv)
{
    ZendraApplication application(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 3)
        return 2;
    startUpToOperatorCheck(args.at(1), args.at(2), [] { reportShown(); });
    return 0;
}
