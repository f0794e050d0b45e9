#!/usr/bin/env bash
# The path tracer in the path lab (lab.sh): the real tracer in the lab's client namespace
# against the lab's host, its rounds held against what the lab was told to do, and beside
# mtr in the same lab and the same seconds. Root only: skips (77) without it unless
# ECHOLOTSE_REQUIRE_NETNS=1.
#
#   run_path_lab.sh <path_lab_tracer> <case>
#     plain           IPv4 and IPv6 side by side, over the datagram socket and over the raw
#                     fallback (the client's ping_group_range shut): hops r1, r2, r3, host,
#                     nothing lost, the host's distance learnt (one request per round reaches
#                     the host)
#     loss_and_limit  every 5th request lost at r2, r1's time-exceeded limited; mtr beside
#                     it: same hop addresses, the same loss at the host within a few points
#     silent          r2 never answers: hop 2 shown without address, the hops after it whole
#     route_change    r2 replaced by r2b mid-run: hop 2 and 3 change their addresses
#     forged          r2 never answers; from r1's namespace a forger who read the tracer's
#                     identifier in the client's /proc/net/icmp claims from another address
#                     that hop 2 ran out of hops, for every sequence: never taken, hop 2 stays
#                     without address and the path whole
#     direct          r1's time-exceeded limited: beside the rounds a few echo requests go
#                     straight to each router (never the host), and r1 answers all of them
set -euo pipefail
HERE=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
tracer=$(realpath "$1")
case_name=$2
# shellcheck source=lab.sh
source "$HERE/lab.sh"
lab_need_root

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
lab_setup

fail() { lab_fail "path lab $case_name: $*" "$work"/*.txt; }

# The tracer's summary line of a hop: "sent lost addresses".
hop_of() { awk -v hop="$2" '$1 == "hop" && $2 == hop { print $4, $6, $8 }' "$1"; }
expect_hop() {
    local file=$1 hop=$2 sent=$3 lost=$4 addresses=$5
    local got
    got=$(hop_of "$file" "$hop")
    [ "$got" = "$sent $lost $addresses" ] ||
        fail "hop $hop in $(basename "$file"): \"$got\" instead of \"$sent $lost $addresses\""
}
# Requests that reached the host: an nft counter in its input.
count_at_host() {
    lab_in host nft add table inet count
    lab_in host nft add chain inet count in '{ type filter hook input priority 0; }'
    lab_in host nft add rule inet count in icmp type echo-request counter
    lab_in host nft add rule inet count in icmpv6 type echo-request counter
}
counted_at_host() {
    lab_in host nft list chain inet count in | awk -v family="$1" \
        '$1 == family && /counter/ { for (i = 1; i < NF; ++i) if ($i == "packets") print $(i + 1) }'
}
trace() { lab_client "$tracer" "$@"; }

# mtr's report as "hop address loss% sent" lines (JSON report, IPv4 only here).
mtr_hops() {
    python3 -c '
import json, sys
for hub in json.load(open(sys.argv[1]))["report"]["hubs"]:
    print(hub["count"], hub["host"], hub["Loss%"], hub["Snt"])' "$1"
}

case $case_name in
plain)
    count_at_host
    trace host.strecke.test 6 >"$work/ipv4.txt" 2>"$work/ipv4-errors.txt" &
    ipv4=$!
    trace host-6.strecke.test 6 >"$work/ipv6.txt" 2>"$work/ipv6-errors.txt" &
    ipv6=$!
    # Once these two hold their datagram sockets, the client's ping_group_range is shut: two
    # more tracers beside them can only open the raw socket (as root).
    lab_wait_for 30 grep -q '^round 1 ' "$work/ipv4.txt" || fail "no first IPv4 round"
    lab_wait_for 30 grep -q '^round 1 ' "$work/ipv6.txt" || fail "no first IPv6 round"
    lab_client sysctl -qw net.ipv4.ping_group_range="1 0"
    trace host.strecke.test 4 >"$work/raw-ipv4.txt" 2>"$work/raw-ipv4-errors.txt" &
    raw4=$!
    trace host-6.strecke.test 4 >"$work/raw-ipv6.txt" 2>"$work/raw-ipv6-errors.txt" &
    raw6=$!
    for tracer_pid in "$ipv4" "$ipv6" "$raw4" "$raw6"; do
        wait "$tracer_pid" || fail "a tracer ended with $?"
    done
    for file in ipv4 ipv6 raw-ipv4 raw-ipv6; do
        rounds=6
        [[ $file == raw-* ]] && rounds=4
        suffix=
        [[ $file == *ipv6 ]] && suffix=_6
        for hop in 1 2 3 4; do
            address_var="LAB_HOP$hop$suffix"
            expect_hop "$work/$file.txt" "$hop" "$rounds" 0 "${!address_var}"
        done
        [ -z "$(hop_of "$work/$file.txt" 5)" ] || fail "$file: a hop after the host"
        [ "$(grep -c '^round [0-9]' "$work/$file.txt")" = "$rounds" ] || fail "$file: not $rounds rounds"
        [ "$(grep -c ' 4:[^ ]*:reached:[0-9]*$' "$work/$file.txt")" = "$rounds" ] ||
            fail "$file: not every round ends at the host"
        [ "$(grep -c 'time-exceeded' "$work/$file.txt")" = "$rounds" ] ||
            fail "$file: hops not numbered"
    done
    # Stopping at the host and the distance learnt: each round sends one request that reaches
    # the host (hop 4), not one for every hop limit beyond it.
    for family in icmp icmpv6; do
        reached=$(counted_at_host "$family")
        [ "$reached" = 10 ] || fail "$reached $family requests reached the host in 10 rounds"
    done
    ;;
loss_and_limit)
    lab_loss r2 5 even
    lab_rate_limit r1 30/minute
    rounds=20
    lab_client mtr -n -j -c "$rounds" -i 1 -a 10.99.1.3 "$LAB_HOP4" >"$work/mtr.json" &
    mtr=$!
    trace host.strecke.test "$rounds" >"$work/tracer.txt" 2>"$work/errors.txt" &
    ours=$!
    wait "$ours" || fail "tracer ended with $?"
    wait "$mtr" || fail "mtr ended with $?"
    mtr_hops "$work/mtr.json" >"$work/mtr.txt"
    # Every 5th request that reaches r2 is dropped, counted for each client address: hop 2 and
    # every hop after it lose 4 of 20 (one more or less where a request beyond the host, sent
    # before the host's distance was known, took a place in the count).
    for hop in 2 3 4; do
        address_var="LAB_HOP$hop"
        read -r sent lost addresses <<<"$(hop_of "$work/tracer.txt" "$hop")"
        [ "$sent" = "$rounds" ] && [ "$lost" -ge 3 ] && [ "$lost" -le 5 ] &&
            [ "$addresses" = "${!address_var}" ] || fail "hop $hop: $sent $lost $addresses"
    done
    host_lost=$lost
    # r1 answers at most every other second for both tools together: only hop 1 loses by it.
    read -r sent lost addresses <<<"$(hop_of "$work/tracer.txt" 1)"
    [ "$sent" = "$rounds" ] && [ "$lost" -gt 0 ] && [ "$lost" -lt "$rounds" ] &&
        [ "$addresses" = "$LAB_HOP1" ] || fail "hop 1 under its limit: $sent $lost $addresses"
    # Beside mtr: the same addresses hop by hop, the same loss at the host within a few points
    # (mtr's own count may shift by one request as ours may).
    for hop in 1 2 3 4; do
        ours_address=$(hop_of "$work/tracer.txt" "$hop" | awk '{ print $3 }')
        theirs=$(awk -v hop="$hop" '$1 == hop { print $2 }' "$work/mtr.txt")
        [ "$ours_address" = "$theirs" ] || fail "hop $hop: $ours_address, mtr $theirs"
    done
    [ "$(wc -l <"$work/mtr.txt")" = 4 ] || fail "mtr saw another number of hops"
    theirs_loss=$(awk '$1 == 4 { print $3 }' "$work/mtr.txt")
    ours_loss=$((host_lost * 100 / rounds))
    python3 -c "import sys; sys.exit(abs($ours_loss - $theirs_loss) > 10)" ||
        fail "loss at the host: ours $ours_loss %, mtr $theirs_loss %"
    echo "loss at the host: ours $ours_loss %, mtr $theirs_loss %"
    ;;
silent)
    lab_silent r2
    trace host.strecke.test 5 >"$work/tracer.txt" 2>"$work/errors.txt" || fail "tracer ended with $?"
    expect_hop "$work/tracer.txt" 1 5 0 "$LAB_HOP1"
    expect_hop "$work/tracer.txt" 2 5 5 "*"
    expect_hop "$work/tracer.txt" 3 5 0 "$LAB_HOP3"
    expect_hop "$work/tracer.txt" 4 5 0 "$LAB_HOP4"
    ;;
route_change)
    trace host.strecke.test 10 >"$work/tracer.txt" 2>"$work/errors.txt" &
    ours=$!
    lab_wait_for 30 grep -q '^round 4 ' "$work/tracer.txt" || fail "no fourth round"
    lab_route_change
    wait "$ours" || fail "tracer ended with $?"
    read -r _ _ addresses <<<"$(hop_of "$work/tracer.txt" 2)"
    [ "$addresses" = "$LAB_HOP2,$LAB_HOP2B" ] || fail "hop 2 answered from $addresses"
    read -r _ _ addresses <<<"$(hop_of "$work/tracer.txt" 3)"
    [ "$addresses" = "$LAB_HOP3,$LAB_HOP3B" ] || fail "hop 3 answered from $addresses"
    last=$(grep '^round 10 ' "$work/tracer.txt")
    expected="round 10 1:$LAB_HOP1:time-exceeded:[0-9]+ 2:$LAB_HOP2B:time-exceeded:[0-9]+ 3:$LAB_HOP3B:time-exceeded:[0-9]+ 4:$LAB_HOP4:reached:[0-9]+"
    [[ $last =~ ^$expected$ ]] || fail "last round: $last"
    first=$(grep '^round 1 ' "$work/tracer.txt")
    [[ $first == *" 2:$LAB_HOP2:"* ]] || fail "first round: $first"
    ;;
forged)
    lab_silent r2
    forger_address=10.99.7.7
    trace host.strecke.test 8 >"$work/tracer.txt" 2>"$work/errors.txt" &
    ours=$!
    lab_wait_for 30 grep -q '^round 1 ' "$work/tracer.txt" || fail "no first round"
    # The tracer's identifier, as any local user reads it: the local port of its socket.
    port=$(lab_client awk 'NR > 1 { split($2, a, ":"); print a[2]; exit }' /proc/net/icmp)
    [ -n "$port" ] || fail "the tracer's socket is not listed"
    lab_in r1 python3 "$HERE/forge_time_exceeded.py" 10.99.1.2 "$LAB_HOP4" "$((16#$port))" \
        "$forger_address" 6 >"$work/forger.txt" 2>&1 ||
        fail "the forger failed"
    wait "$ours" || fail "tracer ended with $?"
    ! grep -q "$forger_address" "$work/tracer.txt" || fail "a forged hop was taken"
    expect_hop "$work/tracer.txt" 1 8 0 "$LAB_HOP1"
    expect_hop "$work/tracer.txt" 2 8 8 "*"
    expect_hop "$work/tracer.txt" 3 8 0 "$LAB_HOP3"
    expect_hop "$work/tracer.txt" 4 8 0 "$LAB_HOP4"
    ;;
direct)
    lab_rate_limit r1 30/minute
    count_at_host
    rounds=40
    trace host.strecke.test "$rounds" >"$work/tracer.txt" 2>"$work/errors.txt" ||
        fail "tracer ended with $?"
    read -r sent lost _ <<<"$(hop_of "$work/tracer.txt" 1)"
    [ "$lost" -gt 0 ] || fail "hop 1 under its limit lost nothing: $sent $lost"
    # Four a minute for each of the three routers, spread: 40 s give two or three each.
    direct_of() { awk -v hop="$1" '$1 == "direct" && $2 == hop { print $4, $6 }' "$work/tracer.txt"; }
    for hop in 1 2 3; do
        read -r sent lost <<<"$(direct_of "$hop")"
        [ "${sent:-0}" -ge 2 ] && [ "${sent:-0}" -le 4 ] && [ "$lost" = 0 ] ||
            fail "direct echoes to hop $hop: sent ${sent:-0}, lost ${lost:-?}"
    done
    [ -z "$(direct_of 4)" ] || fail "a direct echo to the host"
    # Only the rounds' requests reach the host, one a round (beyond its first rounds).
    reached=$(counted_at_host icmp)
    [ "$reached" -le $((rounds + 4)) ] || fail "$reached requests reached the host"
    ;;
*)
    fail "no such case"
    ;;
esac
echo "path lab $case_name: passed"
