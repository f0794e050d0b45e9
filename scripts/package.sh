#!/usr/bin/env bash
# Builds the Debian package the Debian way (dpkg-buildpackage with debian/), after installing
# what the build needs; prints the path of the .deb as its last line.
#
#   bash scripts/package.sh [OUT-FOLDER]      (default: build-package/ in the source tree)
#
# The build runs in a copy of the source tree inside OUT-FOLDER, so the tree itself stays
# clean. DEB_BUILD_OPTIONS (e.g. "noopt parallel=2") is passed on.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=$(realpath -m "${1:-$root/build-package}")

as_root() { if [ "$(id -u)" = 0 ]; then "$@"; else sudo "$@"; fi; }
installed() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'install ok installed'; }

# dpkg-checkbuilddeps (dpkg-dev) reads debian/control; apt installs what it lacks.
if ! installed dpkg-dev || ! installed debhelper; then
    as_root apt-get update -qq
    as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends \
        dpkg-dev debhelper >/dev/null
fi
if ! (cd "$root" && dpkg-checkbuilddeps >/dev/null 2>&1); then
    as_root apt-get update -qq
    as_root env DEBIAN_FRONTEND=noninteractive apt-get build-dep -y -qq "$root" >/dev/null
fi

version=$(dpkg-parsechangelog -l "$root/debian/changelog" -S Version)
arch=$(dpkg-architecture -qDEB_HOST_ARCH)
source="$out/echolotse-$version"
rm -rf "$source"
mkdir -p "$source"
# The files under version control when there is a repository, else the tree without builds.
if git -C "$root" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    (cd "$root" && git ls-files -z --cached --others --exclude-standard) |
        (cd "$root" && tar --null --ignore-failed-read -T - -cf - 2>/dev/null) | tar -xf - -C "$source"
else
    tar -C "$root" --exclude='./build*' --exclude=./.git -cf - . | tar -xf - -C "$source"
fi

# Where the machine has ccache, the compiles go through it (CMake takes the launcher from the
# environment), so that building the same sources again is quick; precompiled headers need
# the two sloppiness settings to be cached at all.
if command -v ccache >/dev/null && [ "${ECHOLOTSE_NO_CCACHE:-0}" != 1 ]; then
    export CMAKE_CXX_COMPILER_LAUNCHER=ccache CCACHE_BASEDIR=$source CCACHE_NOHASHDIR=1
    export CCACHE_SLOPPINESS=${CCACHE_SLOPPINESS:-pch_defines,time_macros,include_file_mtime,include_file_ctime}
fi
(cd "$source" && dpkg-buildpackage -us -uc -b) >"$out/build.log" 2>&1 || {
    tail -n 40 "$out/build.log" >&2
    echo "package.sh: the package build failed; the whole log is $out/build.log" >&2
    exit 1
}
rm -rf "$source"
deb="$out/echolotse_${version}_${arch}.deb"
[ -f "$deb" ] || { echo "package.sh: no $deb after the build" >&2; exit 1; }
echo "$deb"
