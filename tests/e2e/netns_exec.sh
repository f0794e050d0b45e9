#!/usr/bin/env bash
# Whole-program test: runs as the first process of a fresh network and mount namespace (started
# through `unshare -n -m`), brings loopback up, points the name resolver at loopback (so a name
# that is not in /etc/hosts fails without any query leaving loopback), sets the namespace's own
# sysctls, optionally drops to another user and then becomes the given program, keeping the
# process id the harness already knows.
#
#   unshare -n -m -- bash netns_exec.sh [--as <user>:<group>] [<key>=<value>...] -- <program> [args]
set -euo pipefail

ip link set lo up
resolver=$(mktemp)
printf 'nameserver 127.0.0.1\n' >"$resolver"
chmod 0644 "$resolver"
mount --bind "$resolver" /etc/resolv.conf
rm -f "$resolver"
runAs=""
while [ $# -gt 0 ] && [ "$1" != -- ]; do
    case $1 in
    --as)
        runAs=$2
        shift 2
        ;;
    *=*)
        sysctl -qw "$1" >/dev/null
        shift
        ;;
    *)
        echo "netns_exec.sh: unexpected argument: $1" >&2
        exit 2
        ;;
    esac
done
[ "${1:-}" = -- ] || {
    echo "netns_exec.sh: missing -- before the program" >&2
    exit 2
}
shift
if [ -n "$runAs" ]; then
    exec setpriv --reuid="${runAs%%:*}" --regid="${runAs##*:}" --clear-groups -- "$@"
fi
exec "$@"
