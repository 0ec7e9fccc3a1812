// A test's stand-in: starts the stand-in server through DevServer, prints "<port> <server pid>",
// waits for a line on its standard input and then ends the way its argument says, never stopping
// the server itself:   abort  aborts;   exit  leaves through _exit;   wait  waits to be killed.
#include <QCoreApplication>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

#include "support/DevServer.h"

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const char *how = argc > 1 ? argv[1] : "abort";
    DevServer server;
    if (!server.start()) {
        std::fprintf(stderr, "%s\n", qUtf8Printable(server.output()));
        return 2;
    }
    std::printf("%d %lld\n", server.port(), static_cast<long long>(server.processId()));
    std::fflush(stdout);
    std::getchar();
    if (std::strcmp(how, "exit") == 0)
        ::_exit(3);
    if (std::strcmp(how, "wait") == 0) {
        for (;;)
            ::pause();
    }
    std::abort();
}
