#!/usr/bin/env bash
# Whole-program test: runs the built program as a user would, under Xvfb with openbox and trayer,
# in a private network namespace, from a temp copy of its folder, and checks what it shows and
# writes. Needs root for the namespace; skips (exit 77) without it unless ECHOLOTSE_REQUIRE_NETNS=1.
#
#   tests/e2e/run_e2e.sh [<case>...]     (as root; CTest runs each case as e2e_<case>)
#
# Without a case every case runs, one after the other. ECHOLOTSE_BIN names the program and
# E2E_SHOT the screenshot helper (default: those of build/); screenshots, log files and the
# program's output stay in E2E_ARTIFACTS/<case>* (default: tests/e2e/artifacts, not committed).
set -euo pipefail
E2E_DIR=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
E2E_CASE=setup
ECHOLOTSE_BIN=${ECHOLOTSE_BIN:-$E2E_DIR/../../build/app/echolotse}
E2E_SHOT=${E2E_SHOT:-$E2E_DIR/../../build/tests/e2e_window_shot}
E2E_ARTIFACTS=${E2E_ARTIFACTS:-$E2E_DIR/artifacts}
# shellcheck source=lib.sh
source "$E2E_DIR/lib.sh"
for caseFile in "$E2E_DIR"/cases*.sh; do
    # shellcheck disable=SC1090
    source "$caseFile"
done

if [ $# -eq 0 ]; then
    mapfile -t all < <(declare -F | sed -n "s/^declare -f Case_//p")
else
    all=("$@")
fi
for name in "${all[@]}"; do
    declare -F "Case_$name" >/dev/null || {
        echo "e2e: no case '$name'" >&2
        exit 2
    }
done
if [ ${#all[@]} -gt 1 ]; then
    failed=()
    for name in "${all[@]}"; do
        status=0
        bash "${BASH_SOURCE[0]}" "$name" || status=$?
        [ "$status" = 0 ] || [ "$status" = 77 ] || failed+=("$name")
    done
    [ ${#failed[@]} -eq 0 ] || {
        echo "e2e: failed: ${failed[*]}" >&2
        exit 1
    }
    exit 0
fi

BeginCase "${all[0]}"
RequireTools
StartDesktop
"Case_${all[0]}"
Note "passed"
