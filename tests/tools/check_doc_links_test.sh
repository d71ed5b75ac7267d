#!/usr/bin/env bash
# The page checker on a small tree of its own: pages whose links all name
# files pass; a link to a missing file, in any of the checked pages, fails
# with the page and line; so does a link to a file outside the tree, which
# a reader with only the checkout does not have; a README of 200 lines
# fails; links to outside addresses and anchors are not files and pass.
#
#   check_doc_links_test.sh <path of tools/check-doc-links>
set -uo pipefail
checker=${1:?usage: check_doc_links_test.sh <path of tools/check-doc-links>}
tree=$(mktemp -d "${TMPDIR:-/tmp}/check-doc-links.XXXXXX") || exit 1
outside="$tree-outside.md"
trap 'rm -rf "$tree" "$outside"' EXIT
: >"$outside"
failures=0

clean_tree() {
  rm -rf "${tree:?}"/*
  mkdir -p "$tree/docs" "$tree/tools"
  : >"$tree/tools/run"
  printf '%s\n' '# Title' 'Run [the command](tools/run), read [testing](docs/testing.md#stages),' \
    '[the folder](tools/), [a site](https://example.org/x) and [here](#title).' >"$tree/README.md"
  printf '%s\n' 'Back to the [README](../README.md).' >"$tree/docs/testing.md"
  printf '%s\n' 'See [the architecture](ARCHITECTURE.md).' >"$tree/CONVENTIONS.md"
  printf '%s\n' 'See [the conventions](CONVENTIONS.md).' >"$tree/ARCHITECTURE.md"
}

expect_pass() {  # what
  local out
  if ! out=$("$checker" "$tree" 2>&1); then
    echo "FAIL: $1: the checker failed:"
    echo "$out"
    failures=$((failures + 1))
  fi
}

expect_fail() {  # what, text the output must hold
  local out
  if out=$("$checker" "$tree" 2>&1); then
    echo "FAIL: $1: the checker passed"
    failures=$((failures + 1))
  elif ! grep -qF -- "$2" <<<"$out"; then
    echo "FAIL: $1: the output does not say \"$2\":"
    echo "$out"
    failures=$((failures + 1))
  fi
}

clean_tree
expect_pass "a tree whose links all name files"

clean_tree
echo 'And [settings](docs/settings.md).' >>"$tree/README.md"
expect_fail "a README link to a missing page" 'README.md:4: the link "docs/settings.md" names no file'

clean_tree
echo 'Also [bench](../bench/) here.' >>"$tree/docs/testing.md"
expect_fail "a docs page's link to a missing folder" 'docs/testing.md:2: the link "../bench/" names no file'

clean_tree
printf '%s\n' 'First line.' 'See [the style](STYLE.md).' >"$tree/ARCHITECTURE.md"
expect_fail "a link of ARCHITECTURE.md" 'ARCHITECTURE.md:2: the link "STYLE.md" names no file'

clean_tree
echo 'Read [design](DESIGN.md#why).' >>"$tree/CONVENTIONS.md"
expect_fail "a link with an anchor to a missing page" 'CONVENTIONS.md:2: the link "DESIGN.md#why" names no file'

clean_tree
echo "Read [design](../$(basename "$outside"))." >>"$tree/CONVENTIONS.md"
expect_fail "a link to a file beside the tree" "CONVENTIONS.md:2: the link \"../$(basename "$outside")\" leaves the tree"

clean_tree
echo "Read [design]($outside)." >>"$tree/docs/testing.md"
expect_fail "a link to an absolute path" "docs/testing.md:2: the link \"$outside\" leaves the tree"

clean_tree
echo 'Back to [the tools](../../tools/run) here.' >>"$tree/docs/testing.md"
expect_fail "a docs page's link that climbs out of the tree" 'the link "../../tools/run" leaves the tree'

clean_tree
for _ in $(seq 197); do echo 'more' >>"$tree/README.md"; done
expect_fail "a README of 200 lines" 'README.md: 200 lines'
sed -i '$d' "$tree/README.md"
expect_pass "a README of 199 lines"

if [ "$failures" -ne 0 ]; then
  echo "$failures case(s) failed"
  exit 1
fi
echo "all cases passed"
