#include "Startup.h"

int main(int argc, char **argv)
{
    ZendraApplication application(argc, argv);
    return runZendra();
}
