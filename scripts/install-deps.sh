#!/usr/bin/env bash
# Installs what building and testing Echolotse needs on Debian 12, and nothing when all is there.
# Usage: scripts/install-deps.sh build|test
set -euo pipefail

build_packages=(cmake g++ make qt6-base-dev qt6-base-dev-tools qt6-svg-dev qt6-httpserver-dev qt6-websockets-dev libgl-dev libcrypt-dev
    qt6-translations-l10n ccache)
test_packages=(xvfb openbox trayer xdotool x11-utils locales fonts-liberation fonts-dejavu-core
    iproute2 util-linux procps clang libclang-rt-14-dev xclip dbus dbus-bin dbus-daemon dunst
    desktop-file-utils libsm-dev libice-dev
    prometheus curl python3 apache2-utils openssl systemd nftables mtr-tiny poppler-utils chromium
    dpkg-dev debhelper lintian qt6-qpa-plugins)

wanted=("${build_packages[@]}")
if [ "${1:-build}" = test ]; then
    wanted+=("${test_packages[@]}")
fi

missing=()
for pkg in "${wanted[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$pkg")
    fi
done

as_root() { if [ "$(id -u)" = 0 ]; then "$@"; else sudo "$@"; fi; }

if [ ${#missing[@]} -gt 0 ]; then
    echo "installing: ${missing[*]}"
    as_root apt-get update -qq
    as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# Tests format times and read numbers under German settings as well.
if [ "${1:-build}" = test ] && ! locale -a 2>/dev/null | grep -qi '^de_DE\.utf-\?8$'; then
    as_root sed -i 's/^# *de_DE.UTF-8 UTF-8/de_DE.UTF-8 UTF-8/' /etc/locale.gen
    grep -q '^de_DE.UTF-8 UTF-8' /etc/locale.gen || echo 'de_DE.UTF-8 UTF-8' | as_root tee -a /etc/locale.gen >/dev/null
    as_root locale-gen >/dev/null
fi
