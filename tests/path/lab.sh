# The path lab: a chain of network namespaces joined by veth pairs, for tests and benchmarks
# that trace a real path. Source it from bash; every function needs root.
#
#   client – r1 – r2 – r3 – host        and a second way r1 – r2b – r3 for a route change
#
# Links and addresses (IPv4 /24, IPv6 /64; the left side of a link is .1 / ::1):
#   client 10.99.1.2   fd00:99:1::2   (and .3 / ::3, a second address, e.g. for mtr)
#   r1     10.99.1.1   fd00:99:1::1   hop 1      (10.99.2.1, 10.99.5.1 towards r2, r2b)
#   r2     10.99.2.2   fd00:99:2::2   hop 2      (10.99.3.1 towards r3)
#   r2b    10.99.5.2   fd00:99:5::2   hop 2 after lab_route_change (10.99.6.1 towards r3)
#   r3     10.99.3.2   fd00:99:3::2   hop 3      (10.99.4.1 towards host)
#          10.99.6.2   fd00:99:6::2   hop 3 after lab_route_change (its link to r2b)
#   host   10.99.4.2   fd00:99:4::2   hop 4
# A router answers from the address of the link its way back to the client leaves on.
#
# The routers forward, and send ICMP errors without the kernel's rate limit (icmp_ratelimit
# 0) unless a case asks for a limit. The client may open unprivileged ICMP sockets
# (ping_group_range). Programs run in the client with lab_client (ip netns exec): they see a
# private /etc/hosts (r1.strecke.test … host.strecke.test, IPv4 and IPv6 as "-6" names) and a
# resolv.conf that names no server, bind-mounted for them alone; no name server is ever asked.
#
# Functions:
#   lab_need_root              exits 77 (skip) with a message when no namespace can be made,
#                              1 instead when ECHOLOTSE_REQUIRE_NETNS=1
#   lab_setup                  makes the lab; names are unique per run ($LAB_PREFIX), so runs
#                              may go on side by side; tears it down on EXIT (trap), after
#                              the caller's own EXIT trap if one was set before
#   lab_client CMD...          runs CMD in the client (lab_in NODE CMD... in any node)
#   lab_loss NODE N [random|even]
#                              drops one of N packets that reach NODE from the client's side
#                              (before its forwarding decides): hop NODE and every hop after it
#                              lose. random: numgen random (the default); even: every N-th
#                              request, counted per client address, so two tools side by side
#                              each lose exactly 1/N
#   lab_rate_limit NODE RATE   NODE sends time-exceeded at most at RATE (nft, e.g. 30/minute):
#                              only that hop seems to lose
#   lab_silent NODE            NODE never sends time-exceeded: a hop that never answers
#   lab_route_change           hop 2 becomes r2b (r1 and r3 route through it)
#   lab_teardown               removes every namespace and file of the lab (also by the trap)
#   lab_wait_for S CMD...      runs CMD every 0.1 s until it succeeds, for at most S seconds
#   lab_fail TEXT FILE...      says TEXT and the last lines of each FILE that is not empty on
#                              standard error, then exits 1
#   lab_end_started            ends every process whose id a script put into LAB_PIDS
#                              (SIGTERM, SIGKILL a second later if it is still there)
#
# Variables after lab_setup: LAB_PREFIX, LAB_NS_<node> (the namespace names), and the
# addresses LAB_HOP1..LAB_HOP4, LAB_HOP2B, LAB_HOP3B and the same with _6 for IPv6.

LAB_NODES=(client r1 r2 r2b r3 host)
LAB_HOP1=10.99.1.1
LAB_HOP2=10.99.2.2
LAB_HOP2B=10.99.5.2
LAB_HOP3=10.99.3.2
LAB_HOP3B=10.99.6.2
LAB_HOP4=10.99.4.2
LAB_HOP1_6=fd00:99:1::1
LAB_HOP2_6=fd00:99:2::2
LAB_HOP2B_6=fd00:99:5::2
LAB_HOP3_6=fd00:99:3::2
LAB_HOP3B_6=fd00:99:6::2
LAB_HOP4_6=fd00:99:4::2

lab_need_root() {
    local probe="elp$$probe"
    if [ "$(id -u)" = 0 ] && ip netns add "$probe" 2>/dev/null; then
        ip netns del "$probe"
        return 0
    fi
    ip netns del "$probe" 2>/dev/null || true
    if [ "${ECHOLOTSE_REQUIRE_NETNS:-0}" = 1 ]; then
        echo "path lab: cannot make network namespaces (root needed)" >&2
        exit 1
    fi
    echo "path lab: skipped, cannot make network namespaces (root needed)"
    exit 77
}

lab_ns() { local var="LAB_NS_$1"; echo "${!var}"; }
lab_in() {
    local node=$1
    shift
    ip netns exec "$(lab_ns "$node")" "$@"
}
lab_client() { lab_in client "$@"; }

# A veth pair between two nodes, with an IPv4 and an IPv6 address on either end.
_lab_link() {
    local left=$1 right=$2 net=$3 leftName=$4 rightName=$5
    ip -n "$(lab_ns "$left")" link add "$leftName" type veth peer name "$rightName" \
        netns "$(lab_ns "$right")"
    ip -n "$(lab_ns "$left")" addr add "10.99.$net.1/24" dev "$leftName"
    ip -n "$(lab_ns "$right")" addr add "10.99.$net.2/24" dev "$rightName"
    ip -n "$(lab_ns "$left")" addr add "fd00:99:$net::1/64" dev "$leftName" nodad
    ip -n "$(lab_ns "$right")" addr add "fd00:99:$net::2/64" dev "$rightName" nodad
    ip -n "$(lab_ns "$left")" link set "$leftName" up
    ip -n "$(lab_ns "$right")" link set "$rightName" up
}

# Both families' routes of a node: lab_route NODE PREFIX4 VIA4 PREFIX6 VIA6
_lab_route() {
    ip -n "$(lab_ns "$1")" route replace "$2" via "$3"
    ip -n "$(lab_ns "$1")" -6 route replace "$4" via "$5"
}

_lab_sysctl() {
    local node=$1
    shift
    local setting
    for setting in "$@"; do lab_in "$node" sysctl -qw "$setting" >/dev/null; done
}

lab_setup() {
    LAB_PREFIX="elp$$r${RANDOM}"
    local node
    for node in "${LAB_NODES[@]}"; do
        printf -v "LAB_NS_$node" '%s' "$LAB_PREFIX-$node"
    done
    LAB_SETUP_DONE=1
    local earlier
    earlier=$(trap -p EXIT | sed -E "s/^trap -- '(.*)' EXIT$/\1/")
    # shellcheck disable=SC2064
    trap "${earlier:+$earlier; }lab_teardown" EXIT
    for node in "${LAB_NODES[@]}"; do
        ip netns add "$(lab_ns "$node")"
        lab_in "$node" ip link set lo up
    done
    # The client's point: veth on the client side is "c0", the others name their neighbour.
    _lab_link r1 client 1 tocl c0
    # The client's link is numbered the other way round: the router is .1.
    ip -n "$(lab_ns client)" addr flush dev c0
    ip -n "$(lab_ns r1)" addr flush dev tocl
    ip -n "$(lab_ns r1)" addr add 10.99.1.1/24 dev tocl
    ip -n "$(lab_ns r1)" addr add fd00:99:1::1/64 dev tocl nodad
    ip -n "$(lab_ns client)" addr add 10.99.1.2/24 dev c0
    ip -n "$(lab_ns client)" addr add 10.99.1.3/24 dev c0
    ip -n "$(lab_ns client)" addr add fd00:99:1::2/64 dev c0 nodad
    ip -n "$(lab_ns client)" addr add fd00:99:1::3/64 dev c0 nodad
    _lab_link r1 r2 2 tor2 tor1
    _lab_link r2 r3 3 tor3 tor2
    _lab_link r3 host 4 tohost tor3
    _lab_link r1 r2b 5 tor2b tor1
    _lab_link r2b r3 6 tor3 tor2b

    ip -n "$(lab_ns client)" route add default via 10.99.1.1
    ip -n "$(lab_ns client)" -6 route add default via fd00:99:1::1
    _lab_route r1 default 10.99.2.2 default fd00:99:2::2
    _lab_route r2 default 10.99.3.2 default fd00:99:3::2
    _lab_route r2 10.99.1.0/24 10.99.2.1 fd00:99:1::/64 fd00:99:2::1
    _lab_route r2b default 10.99.6.2 default fd00:99:6::2
    _lab_route r2b 10.99.1.0/24 10.99.5.1 fd00:99:1::/64 fd00:99:5::1
    _lab_route r3 default 10.99.3.1 default fd00:99:3::1
    ip -n "$(lab_ns host)" route add default via 10.99.4.1
    ip -n "$(lab_ns host)" -6 route add default via fd00:99:4::1

    for node in r1 r2 r2b r3; do
        _lab_sysctl "$node" net.ipv4.ip_forward=1 net.ipv6.conf.all.forwarding=1 \
            net.ipv4.icmp_ratelimit=0 net.ipv6.icmp.ratelimit=0
    done
    _lab_sysctl client "net.ipv4.ping_group_range=0 2147483647"

    # What the client's programs see as /etc/hosts and resolv.conf: ip netns exec binds the
    # files of /etc/netns/<name>/ over /etc/ in its own mount namespace.
    local etc="/etc/netns/$(lab_ns client)"
    mkdir -p "$etc"
    cat >"$etc/hosts" <<HOSTS
127.0.0.1 localhost
::1 localhost
10.99.1.1 r1.strecke.test
10.99.2.2 r2.strecke.test
10.99.5.2 r2b.strecke.test
10.99.3.2 r3.strecke.test
10.99.6.2 r3b.strecke.test
10.99.4.2 host.strecke.test
fd00:99:1::1 r1-6.strecke.test
fd00:99:2::2 r2-6.strecke.test
fd00:99:5::2 r2b-6.strecke.test
fd00:99:3::2 r3-6.strecke.test
fd00:99:6::2 r3b-6.strecke.test
fd00:99:4::2 host-6.strecke.test
HOSTS
    printf 'nameserver 127.0.0.1\noptions timeout:1 attempts:1\n' >"$etc/resolv.conf"
    printf 'hosts: files\n' >"$etc/nsswitch.conf"

    # A new IPv6 address is tentative until its duplicate detection ends (a second or two): a
    # router answers from it only then, so the first rounds would lose requests the lab never
    # dropped. The lab is ready once no node holds a tentative address.
    local node deadline=$((SECONDS + 10))
    for node in "${LAB_NODES[@]}"; do
        while [ -n "$(ip -n "$(lab_ns "$node")" -6 addr show tentative)" ]; do
            ((SECONDS < deadline)) || { echo "lab: IPv6 addresses still tentative in $node" >&2; return 1; }
            sleep 0.1
        done
    done
}

# One nft table per node for the lab's rules.
_lab_nft() {
    local node=$1
    shift
    lab_in "$node" nft "$@"
}
_lab_table() {
    _lab_nft "$1" add table inet lab
    _lab_nft "$1" add chain inet lab "$2" "{ type filter hook $3 priority 0; policy accept; }"
}

lab_loss() {
    local node=$1 every=$2 kind=${3:-random}
    # Packets from the client's side arrive on the link the node's hop address lies on.
    local from_client
    case $node in
    r1) from_client=tocl ;;
    r2 | r2b) from_client=tor1 ;;
    r3) from_client="{ tor2, tor2b }" ;;
    host) from_client=tor3 ;;
    esac
    _lab_table "$node" pre prerouting
    if [ "$kind" = even ]; then
        local source
        for source in 10.99.1.2 10.99.1.3; do
            _lab_nft "$node" add rule inet lab pre iifname "$from_client" ip saddr "$source" \
                icmp type echo-request numgen inc mod "$every" == 0 drop
        done
        for source in fd00:99:1::2 fd00:99:1::3; do
            _lab_nft "$node" add rule inet lab pre iifname "$from_client" ip6 saddr "$source" \
                icmpv6 type echo-request numgen inc mod "$every" == 0 drop
        done
    else
        _lab_nft "$node" add rule inet lab pre iifname "$from_client" \
            numgen random mod "$every" == 0 drop
    fi
}

lab_rate_limit() {
    local node=$1 rate=$2
    _lab_table "$node" out output
    _lab_nft "$node" add rule inet lab out icmp type time-exceeded \
        limit rate over "$rate" burst 1 packets drop
    _lab_nft "$node" add rule inet lab out icmpv6 type time-exceeded \
        limit rate over "$rate" burst 1 packets drop
}

lab_silent() {
    local node=$1
    _lab_table "$node" out output
    _lab_nft "$node" add rule inet lab out icmp type time-exceeded drop
    _lab_nft "$node" add rule inet lab out icmpv6 type time-exceeded drop
}

lab_route_change() {
    _lab_route r1 default 10.99.5.2 default fd00:99:5::2
    _lab_route r3 default 10.99.6.1 default fd00:99:6::1
}

lab_teardown() {
    [ -n "${LAB_SETUP_DONE:-}" ] || return 0
    local node
    for node in "${LAB_NODES[@]}"; do
        ip netns del "$LAB_PREFIX-$node" 2>/dev/null || true
    done
    rm -rf "/etc/netns/$LAB_PREFIX-client"
    LAB_SETUP_DONE=
}

lab_wait_for() {
    local seconds=$1
    shift
    local end=$((SECONDS + seconds))
    until "$@"; do
        [ $SECONDS -lt $end ] || return 1
        sleep 0.1
    done
}

lab_fail() {
    echo "$1" >&2
    shift
    local file
    for file in "$@"; do
        [ -s "$file" ] && { echo "--- $file (last lines)" >&2; tail -n 40 "$file" >&2; }
    done
    exit 1
}

LAB_PIDS=()
# True when the process is gone or only waits to be reaped.
_lab_ended() { [ ! -e "/proc/$1" ] || [ "$(sed 's/.*) //' "/proc/$1/stat" 2>/dev/null | cut -c1)" = Z ]; }
lab_end_started() {
    local pid
    for pid in "${LAB_PIDS[@]}"; do
        kill -TERM "$pid" 2>/dev/null || continue
        # Ended as asked; one that ignores it is killed after a second.
        lab_wait_for 1 _lab_ended "$pid" || kill -KILL "$pid" 2>/dev/null
        wait "$pid" 2>/dev/null || true
    done
}
