// Entry point of the IVRA Connect desktop client.
#include "shell/IVRAConnectApp.h"

int main(int argc, char *argv[])
{
    return IVRAConnectApp::main(argc, argv);
}
