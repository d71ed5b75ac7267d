#!/usr/bin/env bash
# The benchmarks' shared main on a small program of its own
# (bench_helper_fixture.cpp): with every figure measured it prints "ok" and
# exits 0; a probe that counts in a function that does not exist, a side
# that gives no figure, or a goal that gets no line prints FAILED with the
# reason, never "ok", and exits non-zero. What the program measures and what
# each side does are printed for the cases that ran; a missed goal is a
# figure (status 0) with its reason beside it.
#
#   bench_helper_test.sh <path of bench_helper_fixture>
set -uo pipefail
fixture=${1:?usage: bench_helper_test.sh <path of bench_helper_fixture>}
if ! valgrind --version > /dev/null 2>&1; then
  echo "skipped: valgrind is not on the path, so no callgrind probe can run"
  exit 77
fi
failures=0

# name | environment | filter (none: every case) | expected status (0 or nonzero) | lines the output must have (regexes, ';'-separated) | lines it must not have
cases=(
  "all measured|JX_FIXTURE_NONE=1|.|0|^Counted .* 1\.00x .*: ok ;^Plain .*: ok |FAILED"
  "probe of a missing function|JX_FIXTURE_TOGGLE=jxbench_fixture_nowhere|Counted|nonzero|^FAILED callgrind probe jxbench_fixture_nowhere .*collected 0 instructions;^FAILED Counted/ours: the callgrind probe failed;^[0-9]+ FAILED$|: ok "
  "a side without a figure|JX_FIXTURE_SKIP=1|Plain|nonzero|^FAILED Plain/ours: the output check did not run|: ok "
  "a goal without its line|JX_FIXTURE_UNRUN=1||nonzero|^FAILED Unrun: no run of the case;^Plain .*: ok |^FAILED Plain"
  "what each side does|JX_FIXTURE_NONE=1|Plain|0|^about: a sum of squares, counted and timed$;^sides Plain ours: 100 squares summed$;^sides Plain ref: the same 100 squares$|^why |^sides Counted"
  "a missed goal keeps its reason|JX_FIXTURE_MISS=1|Uneven|0|^Uneven .*: MISSED more work on our side;^why Uneven: ours sums a hundred times as many squares$;^1 goal\\(s\\) missed$|FAILED|: ok "
)

for c in "${cases[@]}"; do
  IFS='|' read -r name environment filter expected must mustNot <<< "$c"
  if [ -n "$filter" ]; then
    out=$(env "$environment" "$fixture" --benchmark_filter="$filter" 2>&1)
  else
    out=$(env "$environment" "$fixture" 2>&1)
  fi
  status=$?
  bad=""
  if [ "$expected" = 0 ] && [ "$status" -ne 0 ]; then bad="exited $status, not 0"; fi
  if [ "$expected" = nonzero ] && [ "$status" -eq 0 ]; then bad="exited 0"; fi
  IFS=';' read -ra lines <<< "$must"
  for line in "${lines[@]}"; do
    grep -qE -- "$line" <<< "$out" || bad="$bad; no line matching '$line'"
  done
  if grep -qE -- "$mustNot" <<< "$out"; then bad="$bad; a line matching '$mustNot'"; fi
  if [ -n "$bad" ]; then
    echo "FAIL [$name]: ${bad#; }"
    echo "$out" | sed 's/^/    /'
    failures=$((failures + 1))
  else
    echo "ok   [$name]"
  fi
done
# The performance page from a program's own output (tools/bench-report on
# the fixture): what it measures, each pair's verdict with the reason of a
# missed goal, what each side does; a FAILED line lands on the page and
# fails the report.
# name | environment | expected status of the report | lines the page must have (regexes, ';'-separated)
report=$(cd "$(dirname "$0")/../.." && pwd)/tools/bench-report
page=$(mktemp /tmp/jxbench-page-XXXXXX)
reports=(
  "the page from a program's output|JX_FIXTURE_MISS=1|0|^\| \`bench_helper_fixture\` \| a sum of squares, counted and timed \| 1 \| 0 \| 0 \|;^\| \`bench_helper_fixture\` \| \`Uneven\` \| [0-9.]+ ns \| [0-9.]+ ns \|.*\| 1\.10x on cpu \| MISSED: more work on our side \(why: ours sums a hundred times as many squares\) \|$;^\| \`bench_helper_fixture\` \| \`Counted\` \|.*\| ok: the same work on both sides \|$;^\| \`bench_helper_fixture\` \| \`Plain\` \| 100 squares summed \| the same 100 squares \|$;^None: every program measured every figure"
  "a failed probe on the page|JX_FIXTURE_TOGGLE=jxbench_fixture_nowhere|1|^- \`bench_helper_fixture\`: FAILED callgrind probe jxbench_fixture_nowhere .*collected 0 instructions"
)
for c in "${reports[@]}"; do
  IFS='|' read -r name environment expected must <<< "$c"
  out=$(env "$environment" "$report" --program "$fixture" --output "$page" 2>&1)
  status=$?
  bad=""
  if [ "$status" -ne "$expected" ]; then bad="the report exited $status, not $expected"; fi
  IFS=';' read -ra lines <<< "$must"
  for line in "${lines[@]}"; do
    grep -qE -- "$line" "$page" || bad="$bad; no line of the page matching '$line'"
  done
  if [ -n "$bad" ]; then
    echo "FAIL [$name]: ${bad#; }"
    echo "$out" | sed 's/^/    /'
    sed 's/^/    | /' "$page"
    failures=$((failures + 1))
  else
    echo "ok   [$name]"
  fi
done
rm -f "$page"
exit $((failures > 0))
