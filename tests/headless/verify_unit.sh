#!/usr/bin/env bash
# The systemd user unit of the program without a window passes systemd-analyze verify when the
# program lies in the portable folder ~/Echolotse that the unit names; it asks for its
# confinement, and systemd-analyze security finds each part of it in force (its overall
# exposure is printed, not judged: the weights change between systemd versions).
#   verify_unit.sh <program> <unit file>
set -euo pipefail
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
unit=$(basename "$2")
mkdir -p "$home/Echolotse" "$home/run"
chmod 0700 "$home/run"
cp "$1" "$home/Echolotse/echolotse"
cp "$2" "$home/"
cd "$home"
fail() {
    echo "verify_unit: $*" >&2
    exit 1
}
HOME="$home" XDG_RUNTIME_DIR="$home/run" systemd-analyze verify --user "./$unit"

# The confinement, as written: read-only but the program's folder, no new privileges, the
# address families it needs, no writable code, a private /tmp.
for setting in 'PrivateUsers=yes' 'ProtectSystem=strict' 'ProtectHome=read-only' \
    'ReadWritePaths=%h/Echolotse' 'PrivateTmp=yes' 'NoNewPrivileges=yes' \
    'RestrictAddressFamilies=AF_INET AF_INET6 AF_UNIX AF_NETLINK' 'LockPersonality=yes' \
    'RestrictRealtime=yes' 'SystemCallArchitectures=native' 'MemoryDenyWriteExecute=yes' \
    'CapabilityBoundingSet=' 'SystemCallFilter=@system-service'; do
    grep -qxF -- "$setting" "$unit" || fail "the unit lacks $setting"
done
# A user manager has no network-online.target: ordering after it does nothing.
! grep -q '^After=network-online.target' "$unit" || fail "After=network-online.target is back"

# systemd's own reading of it: each of these is in force (a typo or a value systemd reads
# otherwise shows as ✗).
report=$(HOME="$home" XDG_RUNTIME_DIR="$home/run" systemd-analyze security --user --offline=true "./$unit")
for item in 'NoNewPrivileges=' 'ProtectSystem=' 'PrivateTmp=' 'PrivateDevices=' \
    'MemoryDenyWriteExecute=' 'LockPersonality=' 'RestrictRealtime=' 'SystemCallArchitectures=' \
    'RestrictAddressFamilies=~AF_PACKET' 'RestrictAddressFamilies=~…' 'CapabilityBoundingSet=~CAP_SYS_ADMIN' \
    'SystemCallFilter=~@privileged' 'SystemCallFilter=~@resources' 'RestrictNamespaces=~user' \
    'UMask='; do
    grep -qE "^✓ ${item//[\[\]~.?*+()|]/\\&} " <<<"$report" ||
        fail "systemd-analyze security does not find $item in force: $(grep -F -- "$item" <<<"$report")"
done
grep 'Overall exposure level' <<<"$report"

# Without the program in its folder the verify must fail, or it proves nothing.
rm "$home/Echolotse/echolotse"
if HOME="$home" XDG_RUNTIME_DIR="$home/run" systemd-analyze verify --user "./$unit" 2>/dev/null; then
    fail "verify passed without the program: the check proves nothing"
fi
echo "the program under this confinement: not started here (that needs a running user manager);"
echo "  the headless_confined test runs it under the same confinement built by hand"
echo "unit verified"
