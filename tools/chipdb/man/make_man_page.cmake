# Makes chipdb's manual page with help2man from the tool's own texts: the
# top-level --help and --version, and the --help of every command (and of
# the commands under it), so that the page follows the tool as it grows.
#
#   cmake -DTOOL=<chipdb> -DHELP2MAN=<help2man> -DINCLUDE=<chipdb.h2m>
#         -DOUTPUT=<chipdb.1> -P make_man_page.cmake

get_filename_component(_tool_dir ${TOOL} DIRECTORY)
get_filename_component(_tool_name ${TOOL} NAME)

# The help text of `chipdb WORDS... --help`, with the tool named as its users
# call it rather than by the path it was run from.
function(help_text out_var)
  execute_process(COMMAND ${TOOL} ${ARGN} --help
                  OUTPUT_VARIABLE _text RESULT_VARIABLE _status)
  if(NOT _status EQUAL 0)
    message(FATAL_ERROR "'${_tool_name} ${ARGN} --help' failed: ${_status}")
  endif()
  string(REPLACE "${TOOL}" "${_tool_name}" _text "${_text}")
  set(${out_var} "${_text}" PARENT_SCOPE)
endfunction()

# The command names listed under "Subcommands:" in a help text.
function(commands_of out_var text)
  set(_commands)
  string(REPLACE "\nSUBCOMMANDS:\n" "\nSubcommands:\n" text "\n${text}")
  string(FIND "${text}" "\nSubcommands:\n" _start)
  if(_start GREATER_EQUAL 0)
    math(EXPR _start "${_start} + 14")
    string(SUBSTRING "${text}" ${_start} -1 _list)
    string(FIND "${_list}" "\n\n" _end)
    string(SUBSTRING "${_list}" 0 ${_end} _list)
    string(REGEX MATCHALL "\n  [^ \n-][^ \n]*" _found "\n${_list}")
    foreach(entry IN LISTS _found)
      string(STRIP "${entry}" entry)
      list(APPEND _commands ${entry})
    endforeach()
  endif()
  set(${out_var} ${_commands} PARENT_SCOPE)
endfunction()

# Roff for a help text shown as it stands.
function(as_roff out_var text)
  string(REPLACE "\\" "\\e" text "${text}")
  string(REPLACE "-" "\\-" text "${text}")
  string(REGEX REPLACE "(^|\n)([.'])" "\\1\\\\&\\2" text "${text}")
  set(${out_var} ".nf\n${text}.fi\n" PARENT_SCOPE)
endfunction()

set(_section "")
function(add_command_help)
  help_text(_text ${ARGN})
  list(JOIN ARGN " " _name)
  as_roff(_roff "${_text}")
  set(_section "${_section}.SS \"${_tool_name} ${_name}\"\n${_roff}")
  commands_of(_subcommands "${_text}")
  foreach(sub IN LISTS _subcommands)
    add_command_help(${ARGN} ${sub})
  endforeach()
  set(_section "${_section}" PARENT_SCOPE)
endfunction()

help_text(_top)
commands_of(_commands "${_top}")
foreach(command IN LISTS _commands)
  add_command_help(${command})
endforeach()

file(READ ${INCLUDE} _include)
get_filename_component(_output_dir ${OUTPUT} DIRECTORY)
set(_generated ${_output_dir}/chipdb.generated.h2m)
file(WRITE ${_generated} "${_include}\n[COMMANDS]\n${_section}")

execute_process(
  COMMAND ${CMAKE_COMMAND} -E env "PATH=${_tool_dir}:$ENV{PATH}"
          ${HELP2MAN} --no-info --section 1 --include ${_generated} --output ${OUTPUT}
          ${_tool_name}
  RESULT_VARIABLE _status)
if(NOT _status EQUAL 0)
  message(FATAL_ERROR "help2man failed: ${_status}")
endif()
