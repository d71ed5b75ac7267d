#!/usr/bin/env bash
# The sample-content generators' command line, on copies of the generators in
# a scratch tree (so that their default output folder is the scratch tree's
# own content/): "--help" prints the usage and exits 0, and an argument that
# begins with "-" or a second folder is refused with status 2; either way
# nothing is written, anywhere in the tree. The level generator's usage
# names every level it writes, and a folder without the hand-written content
# the level generator writes beside is refused the same way. Also: the checkout tracks no folder named "--help",
# which a generator once wrote its whole output into.
#
#   content_generators_test.sh <source tree>
set -uo pipefail
source_tree=${1:?usage: content_generators_test.sh <source tree>}
tree=$(mktemp -d "${TMPDIR:-/tmp}/content-generators.XXXXXX") || exit 1
trap 'rm -rf "$tree"' EXIT
failures=0

mkdir -p "$tree/tools" "$tree/content/assets"
cp "$source_tree"/tools/make-sample-level.py "$source_tree"/tools/make-splash.py \
  "$source_tree"/tools/sample_pictures.py "$source_tree"/tools/content_args.py "$tree/tools/"

# Every path below the tree with its size and modification time.
listing() { (cd "$tree" && find . -printf '%p %s %T@\n' | sort); }

check() {  # generator, expected status, text the output must hold, arguments...
  local generator=$1 status=$2 text=$3
  shift 3
  local before after out got
  before=$(listing)
  out=$(cd "$tree" && "tools/$generator" "$@" 2>&1)
  got=$?
  after=$(listing)
  local problems=()
  [ "$got" -eq "$status" ] || problems+=("status $got, expected $status")
  grep -qF -- "$text" <<<"$out" || problems+=("the output does not say \"$text\"")
  [ "$before" = "$after" ] || problems+=("the tree changed: $(diff <(echo "$before") <(echo "$after") | tr '\n' ' ')")
  if [ "${#problems[@]}" -gt 0 ]; then
    printf 'FAIL: %s %s:\n' "$generator" "$*"
    printf '  %s\n' "${problems[@]}"
    echo "$out"
    failures=$((failures + 1))
  fi
}

for generator in make-sample-level.py make-splash.py; do
  check "$generator" 0 "usage: tools/$generator [content folder]" --help
  check "$generator" 0 "usage: tools/$generator [content folder]" out --help
  check "$generator" 2 "unknown option -h" -h
  check "$generator" 2 "unknown option --output" --output out
  check "$generator" 2 "unknown option -" out -
  check "$generator" 2 "too many arguments: out other" out other
  check "$generator" 2 "usage: tools/$generator [content folder]" out other
done
check make-sample-level.py 0 "1.6 to 15.10" --help
# A folder without the hand-written content it writes beside is refused
# with a usage line that says what the folder must hold, not a traceback.
mkdir -p "$tree/empty"
check make-sample-level.py 2 "the folder must hold the hand-written content" empty
check make-sample-level.py 2 "empty has no assets/strings.xml, assets/fonts/default.mvec" empty
check make-sample-level.py 2 "content has no assets/strings.xml" content

if git -C "$source_tree" rev-parse --git-dir >/dev/null 2>&1; then
  tracked=$(git -C "$source_tree" ls-files -- ./--help | head -3)
  if [ -n "$tracked" ]; then
    echo "FAIL: the checkout tracks a folder named --help: $tracked ..."
    failures=$((failures + 1))
  fi
else
  echo "not a git checkout: the check of tracked files is skipped"
fi

if [ "$failures" -ne 0 ]; then
  echo "$failures failure(s)"
  exit 1
fi
echo "content generators: all cases pass"
