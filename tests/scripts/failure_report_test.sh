#!/usr/bin/env bash
# Reads each ctest log in failure-report/ with scripts/failure-report and compares what it says
# with the .expected file beside it, exactly. The logs are ctest's own output: the first run, and
# where the suite runs them again, the failed tests' second run after its marker line.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
report="${here}/../../scripts/failure-report"
status=0
for log in "${here}"/failure-report/*.log; do
  expected="${log%.log}.expected"
  tier=integration
  [[ $(basename "$log") == no-second-run.log ]] && tier=unit
  if ! diff -u "$expected" <("$report" "$tier" "$log"); then
    echo "failure-report told ${log##*/} wrongly" >&2
    status=1
  fi
done
exit "$status"
