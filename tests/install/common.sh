# Helpers of the install tests, sourced by them. SOURCE and BUILD name the
# source and build trees.

set -euo pipefail

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# A fresh folder outside both trees, removed when the test ends.
make_scratch() {
  scratch=$(mktemp -d "${TMPDIR:-/tmp}/malvirex-install-test.XXXXXX")
  trap 'rm -rf "$scratch"' EXIT
  case $scratch/ in
    "$SOURCE"/* | "$BUILD"/*) fail "the temporary folder $scratch lies inside a tree under test" ;;
  esac
}

# Runs a command from the root folder with the source and build trees out of
# reach: in a mount namespace of its own, each tree is covered by an empty
# file system. Where namespaces are not allowed (an unprivileged container)
# the command runs with the trees in place, which proves less: it still runs
# from the moved tree, but a path into the old trees would go unnoticed.
without_trees() {
  local try
  local -a namespace=()
  for try in "unshare -m" "unshare -r -m"; do
    if $try mount -t tmpfs none "$scratch" 2>/dev/null; then
      read -r -a namespace <<<"$try"
      break
    fi
  done
  if [ ${#namespace[@]} -gt 0 ]; then
    "${namespace[@]}" -- bash -c '
      for tree in "$SOURCE" "$BUILD"; do
        if [ -d "$tree" ]; then mount -t tmpfs none "$tree" || exit 125; fi
      done
      [ -z "$(ls -A "$SOURCE")" ] || exit 125
      cd /
      exec "$@"' without_trees "$@"
  else
    echo "note: no mount namespace here, the trees stay reachable" >&2
    (cd / && "$@")
  fi
}

# OUTPUT must hold each of the TEXTS.
expect_in() {
  local output=$1 text
  shift
  for text in "$@"; do
    [[ $output == *"$text"* ]] || fail "'$text' missing from:
$output"
  done
}
