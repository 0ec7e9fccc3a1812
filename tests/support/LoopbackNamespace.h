// A network namespace of a test's own with only the loopback interface, up: media tests send
// nothing beyond this machine and see no other addresses. Entering it moves the calling thread;
// the threads and programs it starts afterwards (a stand-in server, a media pipeline) are in it
// too. Leaving it (the destructor) moves the thread back.
#pragma once

#include <QByteArray>
#include <QString>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <net/if.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace TestSupport {

class LoopbackNamespace {
public:
    LoopbackNamespace()
    {
        m_previous = ::open("/proc/thread-self/ns/net", O_RDONLY | O_CLOEXEC);
        if (unshare(CLONE_NEWNET) != 0) {
            m_error = QStringLiteral("unshare(CLONE_NEWNET): ") + QString::fromLocal8Bit(strerror(errno));
            return;
        }
        m_entered = true;
        // ip link set lo up
        const int socket = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        ifreq request {};
        std::strncpy(request.ifr_name, "lo", IFNAMSIZ - 1);
        if (socket < 0 || ioctl(socket, SIOCGIFFLAGS, &request) != 0) {
            m_error = QStringLiteral("reading the loopback's flags: ") + QString::fromLocal8Bit(strerror(errno));
        } else {
            request.ifr_flags |= IFF_UP;
            if (ioctl(socket, SIOCSIFFLAGS, &request) != 0)
                m_error = QStringLiteral("raising the loopback: ") + QString::fromLocal8Bit(strerror(errno));
        }
        if (socket >= 0)
            ::close(socket);
    }
    ~LoopbackNamespace()
    {
        if (m_entered && m_previous >= 0)
            setns(m_previous, CLONE_NEWNET);
        if (m_previous >= 0)
            ::close(m_previous);
    }
    LoopbackNamespace(const LoopbackNamespace &) = delete;
    LoopbackNamespace &operator=(const LoopbackNamespace &) = delete;

    // In the namespace with the loopback up.
    bool ready() const { return m_entered && m_error.isEmpty(); }
    // Why it is not ready.
    QString error() const { return m_error; }

private:
    int m_previous = -1;
    bool m_entered = false;
    QString m_error;
};

}
