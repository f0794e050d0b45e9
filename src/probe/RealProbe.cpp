/*
 * Bundles the lookup, the ICMP echo and the module that uses both into one shared heap object.
 */
#include "RealProbe.h"

#include "GenericWinsockModule.h"

namespace {
struct RealProbe {
    GetAddrInfoLookup lookup;
    LinuxIcmpEcho icmp;
    // Members are built in declaration order, so lookup and icmp exist before winsock takes
    // references to them.
    GenericWinsockModule winsock{lookup, icmp};
};
} // namespace

std::shared_ptr<EchoProbe> MakeRealProbe() {
    auto real = std::make_shared<RealProbe>();
    // The pointer points at the module but shares ownership of the whole bundle, so lookup and
    // echo stay alive with it.
    return std::shared_ptr<EchoProbe>(real, &real->winsock);
}
