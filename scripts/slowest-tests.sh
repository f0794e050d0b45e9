#!/usr/bin/env bash
# Prints the ten slowest tests of a CTest run, from the run's own output (its "Test #n: name
# ... sec" lines), so that each stage shows where its time went.
#   scripts/slowest-tests.sh CTEST-OUTPUT-FILE
set -euo pipefail
echo "-- the ten slowest tests:"
sed -nE 's/^ *[0-9]+\/[0-9]+ Test +#[0-9]+: ([^ ]+) .* ([0-9]+\.[0-9]+) sec$/\2 \1/p' "$1" |
    sort -rn | head -n 10 | awk '{ printf "   %8.1f s  %s\n", $1, $2 }'
