#!/usr/bin/env bash
# Part of run_package.sh's "install" case, run inside a private mount and network namespace:
# /usr, /etc and /var become overlays on a scratch folder, so installing and removing the
# package changes nothing of the real system.
#
#   install_in_overlay.sh <package.deb>
set -euo pipefail
deb=$(realpath "$1")
fail() {
    echo "package install: $*" >&2
    [ -s "${scratch:-/nonexistent}/stderr.txt" ] && tail -n 20 "$scratch/stderr.txt" >&2
    exit 1
}
wait_for() {
    local end=$((SECONDS + $1))
    shift
    until "$@"; do
        [ $SECONDS -lt $end ] || return 1
        sleep 0.2
    done
}

mount --make-rprivate /
scratch=$(mktemp -d)
mount -t tmpfs scratch "$scratch"
for folder in usr etc var; do
    mkdir -p "$scratch/$folder-upper" "$scratch/$folder-work"
    mount -t overlay "overlay-$folder" \
        -o "lowerdir=/$folder,upperdir=$scratch/$folder-upper,workdir=$scratch/$folder-work" "/$folder"
done
cp "$deb" "$scratch/"
ip link set lo up
sysctl -qw net.ipv4.ping_group_range="0 2147483647"

# No network in here: dpkg installs it, and every dependency must already be on the machine
# (scripts/install-deps.sh test brings them).
DEBIAN_FRONTEND=noninteractive dpkg -i "$scratch/$(basename "$deb")" >"$scratch/apt.txt" 2>&1 ||
    fail "dpkg -i: $(tail -n 20 "$scratch/apt.txt")"
[ -x /usr/bin/echolotse ] || fail "no /usr/bin/echolotse after the install"

# An ordinary user with a home of its own.
home="$scratch/home/anna"
mkdir -p "$scratch/home"
chmod 755 "$scratch" "$scratch/home"
useradd --create-home --home-dir "$home" --shell /bin/bash anna
as_anna() {
    setpriv --reuid=anna --regid=anna --init-groups -- env -i HOME="$home" \
        PATH=/usr/bin:/bin LANG=C.UTF-8 "$@"
}
as_anna mkdir -p "$home/.config/echolotse"
as_anna chmod 755 "$home/.config/echolotse"
as_anna sh -c "printf '[Options]\r\nInterval=0\r\nServer=127.0.0.1\r\n' >'$home/.config/echolotse/Echolotse.ini'"

# setpriv and env replace themselves: the pid is the program's.
setpriv --reuid=anna --regid=anna --init-groups -- env -i HOME="$home" PATH=/usr/bin:/bin \
    LANG=C.UTF-8 /usr/bin/echolotse --headless >"$scratch/stdout.txt" 2>"$scratch/stderr.txt" &
program=$!
trap 'kill -KILL $program 2>/dev/null || true' EXIT
log="$home/.local/share/echolotse/127.0.0.1@$(date +%Y.%m.%d)-PINGPROTOKOLL.CSV"
wait_for 30 bash -c "[ \$(grep -c . '$log' 2>/dev/null || echo 0) -ge 4 ]" ||
    fail "no three rows in $log: $(cat "$scratch/stdout.txt")"
for folder in "$home/.config/echolotse" "$home/.local/share/echolotse"; do
    [ "$(stat -c '%a %U' "$folder")" = "700 anna" ] ||
        fail "$folder is $(stat -c '%a %U' "$folder"), not private to anna"
done
[ -e "$home/.local/share/echolotse/.Echolotse.lock" ] || fail "no lock in the data folder"
[ ! -e /usr/bin/Echolotse.ini ] || fail "a settings file beside the installed program"

# One program per user: a second start is refused.
status=0
as_anna /usr/bin/echolotse --headless >"$scratch/second.txt" 2>&1 || status=$?
[ "$status" = 1 ] || fail "a second start gave status $status: $(cat "$scratch/second.txt")"
grep -q "läuft in diesem Ordner schon" "$scratch/second.txt" ||
    fail "the second start said: $(cat "$scratch/second.txt")"

kill -TERM $program
wait $program || fail "SIGTERM gave status $?"
files() { (cd "$home" && find .config/echolotse .local/share/echolotse -type f -print0 |
    sort -z | xargs -0 sha256sum); }
before=$(files)
grep -q PINGPROTOKOLL <<<"$before" || fail "no log file to keep"

DEBIAN_FRONTEND=noninteractive apt-get remove -y -qq --no-download echolotse >>"$scratch/apt.txt" 2>&1 ||
    fail "apt-get remove: $(tail -n 20 "$scratch/apt.txt")"
# Purged as well (dpkg: apt no longer knows a package that left nothing behind).
dpkg --purge echolotse >>"$scratch/apt.txt" 2>&1 || fail "dpkg --purge: $(tail -n 20 "$scratch/apt.txt")"
! dpkg -s echolotse >/dev/null 2>&1 || fail "the package is still known to dpkg"
[ ! -e /usr/bin/echolotse ] || fail "/usr/bin/echolotse is still there after the removal"
after=$(files)
[ "$before" = "$after" ] || fail "the user's files changed with the removal: $before / $after"
echo "installed, ran as anna ($(grep -c . "$log") lines), removed; the user's files untouched"
