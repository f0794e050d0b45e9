#!/usr/bin/env bash
# The systemd user unit of the program without a window passes systemd-analyze verify when the
# program lies in the portable folder ~/Echolotse that the unit names.
#   verify_unit.sh <program> <unit file>
set -euo pipefail
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
mkdir -p "$home/Echolotse" "$home/run"
chmod 0700 "$home/run"
cp "$1" "$home/Echolotse/echolotse"
cp "$2" "$home/"
cd "$home"
HOME="$home" XDG_RUNTIME_DIR="$home/run" systemd-analyze verify --user "./$(basename "$2")"
# Without the program in its folder the same check must fail, or it proves nothing.
rm "$home/Echolotse/echolotse"
if HOME="$home" XDG_RUNTIME_DIR="$home/run" systemd-analyze verify --user "./$(basename "$2")" 2>/dev/null; then
    echo "verify passed without the program: the check proves nothing" >&2
    exit 1
fi
echo "unit verified"
