#!/usr/bin/env bash
# Installs what is missing, builds Echolotse and starts it from its build folder.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh build
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build --parallel "$(nproc)" --target echolotse
exec build/app/echolotse "$@"
