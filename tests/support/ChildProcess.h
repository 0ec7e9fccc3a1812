// A helper program (a stand-in server, an X server) that must not outlive the test that started
// it, also when the test aborts or is killed.
#pragma once

#include <QProcess>
#include <csignal>
#include <sys/prctl.h>
#include <unistd.h>

namespace TestSupport {

// Before `process` starts: the kernel sends it SIGTERM when this process ends. A parent that is
// gone already by the time the child runs makes the child end at once.
inline void endWithThisProcess(QProcess &process)
{
    const pid_t parent = ::getpid();
    process.setChildProcessModifier([parent] {
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (::getppid() != parent)
            ::_exit(1);
    });
}

}
