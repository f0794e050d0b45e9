#include "NetNamespace.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <net/if.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace TestNet {

namespace {
bool BringLoopbackUp(QString* whyNot) {
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        *whyNot = QStringLiteral("socket: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    ifreq request{};
    std::strncpy(request.ifr_name, "lo", IFNAMSIZ - 1);
    bool ok = ::ioctl(fd, SIOCGIFFLAGS, &request) == 0;
    if (ok) {
        request.ifr_flags |= IFF_UP;
        ok = ::ioctl(fd, SIOCSIFFLAGS, &request) == 0;
    }
    if (!ok)
        *whyNot = QStringLiteral("lo up: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
    ::close(fd);
    return ok;
}
} // namespace

bool EnterPrivateNamespace(QString* whyNot) {
    if (::unshare(CLONE_NEWNET) != 0) {
        *whyNot = QStringLiteral("unshare: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    return BringLoopbackUp(whyNot);
}

bool WriteSysctl(const char* relativePath, const QByteArray& value) {
    const QByteArray path = QByteArray("/proc/sys/") + relativePath;
    const int fd = ::open(path.constData(), O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::write(fd, value.constData(), size_t(value.size())) == value.size();
    ::close(fd);
    return ok;
}

bool NamespaceRequired() {
    return qgetenv("ECHOLOTSE_REQUIRE_NETNS") == "1";
}

} // namespace TestNet
