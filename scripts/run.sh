#!/usr/bin/env bash
# Installs what is missing, builds Echolotse and starts it from its build folder. The build is
# the test command's (same folder, flags and compiler cache), so either reuses the other's work.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh build
source scripts/compiler-cache.sh
source scripts/build-flags.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DECHOLOTSE_BENCH=OFF \
    "${compiler_cache_args[@]}" >/dev/null
cmake --build build --parallel "$(nproc)" --target echolotse
exec build/app/echolotse "$@"
