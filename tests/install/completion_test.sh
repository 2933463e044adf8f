# The bash completion of chipdb, sourced into this shell and asked as bash
# asks it on TAB: each case gives the words typed and the completions
# expected, in any order.
#
#   completion_test.sh COMPLETION_SCRIPT CHIPDB
set -euo pipefail
script=$1
tool=$2

# shellcheck source=/dev/null
source "$script"
[ "$(complete -p chipdb)" = "complete -F _chipdb chipdb" ] || {
  echo "FAIL: the script does not complete chipdb" >&2
  exit 1
}

dir=$(mktemp -d "${TMPDIR:-/tmp}/chipdb-completion.XXXXXX")
trap 'rm -rf "$dir"' EXIT
touch "$dir/ChipInfo.ini" "$dir/ChipSFR.cfg"

failures=0
# expect "WORDS TYPED" EXPECTED...: the last word is the one being completed.
expect() {
  local -a typed
  read -r -a typed <<<"$1"
  shift
  COMP_WORDS=("$tool" "${typed[@]}")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMPREPLY=()
  _chipdb
  local got want
  got=$(printf '%s\n' "${COMPREPLY[@]}" | sort | tr '\n' ' ')
  want=$(printf '%s\n' "$@" | sort | tr '\n' ' ')
  if [[ $got != "$want" ]]; then
    echo "FAIL: chipdb ${typed[*]}<TAB>: got [$got], want [$want]" >&2
    failures=$((failures + 1))
  fi
}

expect "sh" show
expect "show --j" --json
expect "--li" --library
expect "passwd a" add
expect "passwd remove --password-f" --password-file
expect "check --p" --partno-file --property-file
# A global option after the command, and option values passed over: "passwd"
# here is the value of --db, so the command is still to come.
expect "show --d" --db
expect "--db passwd p" partno passwd prop
expect "--db=x.ini mo" module modules
# An option's value, and a command's own arguments, are files.
expect "show --db $dir/Chip" "$dir/ChipInfo.ini" "$dir/ChipSFR.cfg"
expect "decrypt $dir/ChipS" "$dir/ChipSFR.cfg"

if [[ $failures -gt 0 ]]; then
  exit 1
fi
echo "completion answers as expected"
