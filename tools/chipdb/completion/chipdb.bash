# bash completion for chipdb.
#
# The commands and options are read from the tool's own help at completion
# time (`chipdb COMMAND... --help`), so new commands and options complete
# without any change here.

# Reads the help of `TOOL WORDS...` into _chipdb_commands (the commands
# listed under "Subcommands:"), and adds its options to _chipdb_options and
# those that take a value to _chipdb_valued (both space-separated, padded).
_chipdb_read_help() {
  local line section="" names name
  local option_re='^  (-[^ ]+)( [A-Z]+([: ]|$))?'
  local command_re='^  ([^ -][^ ]*)'
  _chipdb_commands=()
  while IFS= read -r line; do
    case $line in
      "Subcommands:" | "SUBCOMMANDS:") section=commands; continue ;;
      "Options:" | "OPTIONS:") section=options; continue ;;
      [![:space:]]*) section=""; continue ;;
    esac
    if [[ $section == commands && $line =~ $command_re ]]; then
      _chipdb_commands+=("${BASH_REMATCH[1]}")
    elif [[ $section == options && $line =~ $option_re ]]; then
      IFS=, read -r -a names <<<"${BASH_REMATCH[1]}"
      for name in "${names[@]}"; do
        _chipdb_options+="$name "
        if [[ -n ${BASH_REMATCH[2]} ]]; then _chipdb_valued+="$name "; fi
      done
    fi
  done < <("$@" --help 2>/dev/null)
  return 0
}

_chipdb() {
  local cur=${COMP_WORDS[COMP_CWORD]}
  local prev=${COMP_WORDS[COMP_CWORD-1]}
  local tool=${COMP_WORDS[0]/#\~/$HOME}
  local -a path=() _chipdb_commands=()
  local _chipdb_options=" " _chipdb_valued=" " word i skip=""

  _chipdb_read_help "$tool"
  # The commands typed so far, each one of those its parent lists; option
  # values are passed over.
  for ((i = 1; i < COMP_CWORD; i++)); do
    word=${COMP_WORDS[i]}
    if [[ -n $skip ]]; then
      skip=""
    elif [[ $word == -* ]]; then
      if [[ $word != *=* && $_chipdb_valued == *" $word "* ]]; then skip=1; fi
    elif [[ " ${_chipdb_commands[*]} " == *" $word "* ]]; then
      path+=("$word")
      _chipdb_read_help "$tool" "${path[@]}"
    fi
  done

  COMPREPLY=()
  if [[ $prev == -* && $_chipdb_valued == *" $prev "* ]]; then
    compopt -o filenames 2>/dev/null || true
    mapfile -t COMPREPLY < <(compgen -f -- "$cur")
  elif [[ $cur == -* ]]; then
    mapfile -t COMPREPLY < <(compgen -W "$_chipdb_options" -- "$cur")
  elif [[ ${#_chipdb_commands[@]} -gt 0 ]]; then
    mapfile -t COMPREPLY < <(compgen -W "${_chipdb_commands[*]}" -- "$cur")
  else
    compopt -o filenames 2>/dev/null || true
    mapfile -t COMPREPLY < <(compgen -f -- "$cur")
  fi
}

complete -F _chipdb chipdb
