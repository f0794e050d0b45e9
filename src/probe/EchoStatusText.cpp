/*
 * Builds the status text from the numeric code followed by a bracketed short name taken from a
 * fixed table. A code with no entry gets a generic name.
 */
#include "EchoStatusText.h"

namespace {
// Covers -1, 0, 500, 11001..11023, 11050 and 11255. Any other code, including the unlisted values
// between 11023 and 11255, falls to the default.
const char* ShortName(qint32 status) {
    switch (status) {
    case -1:
        return "inet_addr: bad IP format";
    case 0:
        return "ip success";
    case 500:
        return "ping timeout";
    case 11001:
        return "ip buf too_small";
    case 11002:
        return "ip dest net unreachable";
    case 11003:
        return "ip dest host unreachable";
    case 11004:
        return "ip dest prot unreachable";
    case 11005:
        return "ip dest port unreachable";
    case 11006:
        return "ip no resources";
    case 11007:
        return "ip bad option";
    case 11008:
        return "ip hw_error";
    case 11009:
        return "ip packet too_big";
    case 11010:
        return "ip req timed out";
    case 11011:
        return "ip bad req";
    case 11012:
        return "ip bad route";
    case 11013:
        return "ip ttl expired transit";
    case 11014:
        return "ip ttl expired reassem";
    case 11015:
        return "ip param_problem";
    case 11016:
        return "ip source quench";
    case 11017:
        return "ip option too_big";
    case 11018:
        return "ip bad destination";
    case 11019:
        return "ip addr deleted";
    case 11020:
        return "ip spec mtu change";
    case 11021:
        return "ip mtu_change";
    case 11022:
        return "ip unload";
    case 11023:
        return "ip addr added";
    case 11050:
        return "ip general failure";
    case 11255:
        return "ip pending";
    default:
        return "unknown  msg returned";
    }
}
} // namespace

QString EchoStatusText(qint32 status) {
    // Each name is plain ASCII, so QLatin1String reads it correctly. For example, 500 gives "500
    // [ ping timeout ]".
    return QString::number(status) + QStringLiteral("   [ ") + QLatin1String(ShortName(status)) +
           QStringLiteral(" ]");
}
