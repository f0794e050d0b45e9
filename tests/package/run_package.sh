#!/usr/bin/env bash
# The Debian package, built once by scripts/package.sh into a folder of the build tree and
# checked by the other cases:
#
#   run_package.sh <out-folder> build|contents|lintian|desktop|install
#
# build: the package, with the normal build's flags through the same compiler cache;
# contents: dpkg-deb -c names every file the package must have, and no development file;
# lintian: no error or warning; desktop: desktop-file-validate on the menu entry;
# install: installs the package with apt into a throwaway copy of the system (overlays in a
# mount namespace), runs it as an ordinary user without a window in a private network
# namespace, finds its rows under that user's ~/.local/share/echolotse/, removes and purges
# the package and finds the user's files untouched.
# A case skips (77) when its tool is missing or no package was built, unless
# ECHOLOTSE_REQUIRE_PACKAGE=1 (CI sets it through ECHOLOTSE_REQUIRE_NETNS=1).
set -euo pipefail
HERE=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
ROOT=$(cd "$HERE/../.." && pwd)
out=$1
case_name=$2
required=${ECHOLOTSE_REQUIRE_PACKAGE:-${ECHOLOTSE_REQUIRE_NETNS:-0}}

skip() {
    if [ "$required" = 1 ]; then
        echo "package $case_name: $* (required here)" >&2
        exit 1
    fi
    echo "package $case_name: skipped, $*"
    exit 77
}
fail() {
    echo "package $case_name: $*" >&2
    exit 1
}
the_deb() {
    local deb
    deb=$(ls "$out"/echolotse_*.deb 2>/dev/null | head -n 1)
    [ -n "$deb" ] || skip "no package was built in $out"
    echo "$deb"
}

case $case_name in
build)
    command -v dpkg-buildpackage >/dev/null && command -v dh >/dev/null ||
        skip "dpkg-buildpackage or debhelper missing (scripts/install-deps.sh test installs them)"
    rm -f "$out"/echolotse_*.deb "$out"/echolotse-dbgsym_*
    mkdir -p "$out"
    started=$SECONDS
    # Built with the normal build's type and flags, so that the compiler cache holds nearly
    # every object already and the program is not compiled a second time; only what the
    # system install changes is compiled (scripts/package.sh alone builds with Debian's own
    # flags). No debug symbol package: the checks need the program's files.
    source "$ROOT/scripts/build-flags.sh"
    deb=$(env ECHOLOTSE_BUILD_TYPE=RelWithDebInfo DEB_BUILD_OPTIONS="nocheck noddebs parallel=$(nproc)" \
        bash "$ROOT/scripts/package.sh" "$out" | tail -n 1)
    [ -f "$deb" ] || fail "package.sh named no package: $deb"
    echo "built $deb in $((SECONDS - started)) s"
    ;;
contents)
    deb=$(the_deb)
    listing=$(dpkg-deb -c "$deb" | awk '{print $6}' | sed 's|^\./|/|')
    wanted=(/usr/bin/echolotse
        /usr/share/applications/echolotse.desktop
        /usr/share/icons/hicolor/scalable/apps/echolotse.svg
        /usr/share/echolotse/hilfe.htm
        /usr/share/man/man1/echolotse.1.gz
        /usr/lib/systemd/user/echolotse-headless.service
        /usr/share/doc/echolotse/copyright
        /usr/share/doc/echolotse/changelog.gz)
    for size in 16 22 24 32 48 64 128 256; do
        wanted+=("/usr/share/icons/hicolor/${size}x${size}/apps/echolotse.png")
    done
    for file in "${wanted[@]}"; do
        grep -qx -- "$file" <<<"$listing" || fail "the package lacks $file"
    done
    ! grep -E '\.(h|a|cmake|pc)$|/include/' <<<"$listing" || fail "development files in the package"
    ! grep -E '^/(home|root|tmp|etc)/' <<<"$listing" || fail "files outside the system's folders"
    # Runtime libraries from dpkg-shlibdeps, no development package.
    depends=$(dpkg-deb -f "$deb" Depends)
    for library in libqt6core6 libqt6widgets6 libqt6httpserver6 qt6-qpa-plugins libc6; do
        grep -q "$library" <<<"$depends" || fail "Depends lacks $library: $depends"
    done
    ! grep -q -- '-dev' <<<"$depends" || fail "Depends names a development package: $depends"
    # The PNGs are real pictures of their size, the unit starts the installed program.
    work=$(mktemp -d)
    trap 'rm -rf "$work"' EXIT
    dpkg-deb -x "$deb" "$work"
    for size in 16 48 256; do
        png="$work/usr/share/icons/hicolor/${size}x${size}/apps/echolotse.png"
        header=$(head -c 24 "$png" | od -An -tx1 | tr -d ' \n')
        [ "${header:0:16}" = 89504e470d0a1a0a ] || fail "$png is no PNG"
        [ $((16#${header:32:8})) = "$size" ] || fail "$png is not $size pixels wide"
    done
    grep -qx 'ExecStart=/usr/bin/echolotse --headless' \
        "$work/usr/lib/systemd/user/echolotse-headless.service" || fail "the unit's ExecStart"
    grep -qx 'ReadWritePaths=-%h/.config/echolotse -%h/.local/share/echolotse' \
        "$work/usr/lib/systemd/user/echolotse-headless.service" || fail "the unit's writable folders"
    grep -qx 'Exec=echolotse' "$work/usr/share/applications/echolotse.desktop" ||
        fail "the menu entry's Exec"
    # Nothing of the package starts by itself for every user.
    ! dpkg-deb -I "$deb" postinst 2>/dev/null | grep -q 'enable' ||
        fail "the package enables its user unit for every user"
    zcat "$work/usr/share/man/man1/echolotse.1.gz" | grep -q 'headless' ||
        fail "the manual page does not name --headless"
    ;;
lintian)
    command -v lintian >/dev/null || skip "lintian missing (scripts/install-deps.sh test installs it)"
    deb=$(the_deb)
    # As root lintian would refuse to unpack; it runs as nobody on a copy it can read.
    copy=$(mktemp -d)
    trap 'rm -rf "$copy"' EXIT
    cp "$deb" "$copy/" && chmod -R a+rX "$copy"
    run=(lintian --tag-display-limit 0 --fail-on error,warning "$copy/$(basename "$deb")")
    if [ "$(id -u)" = 0 ]; then
        run=(setpriv --reuid=nobody --regid=nogroup --clear-groups -- env HOME="$copy" "${run[@]}")
    fi
    # Started in the copy's folder: lintian changes into its working folder, which nobody may
    # not enter when the build tree lies below a folder only root may enter.
    (cd "$copy" && "${run[@]}") || fail "lintian found errors or warnings (above)"
    echo "lintian: no errors, no warnings"
    ;;
desktop)
    command -v desktop-file-validate >/dev/null || skip "desktop-file-validate missing"
    entry=$(mktemp --suffix=.desktop)
    trap 'rm -f "$entry"' EXIT
    dpkg-deb --fsys-tarfile "$(the_deb)" | tar -xOf - ./usr/share/applications/echolotse.desktop >"$entry"
    report=$(desktop-file-validate "$entry" 2>&1) || fail "desktop-file-validate: $report"
    [ -z "$report" ] || fail "desktop-file-validate says: $report"
    grep -qx 'Icon=echolotse' "$entry" || fail "the icon is not named by its theme name"
    ;;
install)
    deb=$(the_deb)
    [ "$(id -u)" = 0 ] && unshare -m -n true 2>/dev/null || skip "needs root for namespaces"
    exec unshare -m -n -- bash "$HERE/install_in_overlay.sh" "$deb"
    ;;
*)
    fail "unknown case"
    ;;
esac
