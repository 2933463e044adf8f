# Checks the export table of Malvirex.dll: exactly CreateServiceInstance
# (ordinal 1) and GetServiceInstance (ordinal 2), by undecorated name, both
# __stdcall; and no import from a compiler runtime DLL.
#   cmake -DDLL=<dll> -DOBJDUMP=<objdump> [-DNM=<nm>] -P CheckDllExports.cmake
foreach(var DLL OBJDUMP)
  if(NOT ${var})
    message(FATAL_ERROR "${var} is not set")
  endif()
endforeach()

execute_process(COMMAND ${OBJDUMP} -p ${DLL} OUTPUT_VARIABLE _dump RESULT_VARIABLE _rc)
if(NOT _rc EQUAL 0)
  message(FATAL_ERROR "${OBJDUMP} -p ${DLL} failed: ${_rc}")
endif()

# The export address table gives the kind of every entry; the name table
# every name with its index into that table (ordinal minus the base), or with
# newer tools the ordinal itself after "+base":
#   Export Address Table -- Ordinal Base 1
#   	[   0] +base[   1] 2d51f Export RVA
#   [Ordinal/Name Pointer] Table
#   	[   0] CreateServiceInstance
string(FIND "${_dump}" "Export Address Table -- Ordinal Base " _at)
if(_at EQUAL -1)
  message(FATAL_ERROR "No export table in ${DLL}")
endif()
string(SUBSTRING "${_dump}" ${_at} -1 _exports)
string(REGEX REPLACE "\n[ \t]*\n[ \t]*\n.*" "" _exports "${_exports}")
string(REGEX MATCH "^Export Address Table -- Ordinal Base ([0-9]+)" _ "${_exports}")
set(_base ${CMAKE_MATCH_1})
string(FIND "${_exports}" "[Ordinal/Name Pointer] Table" _names_at)
if(_names_at EQUAL -1)
  message(FATAL_ERROR "No export name table in ${DLL}:\n${_exports}")
endif()
string(SUBSTRING "${_exports}" 0 ${_names_at} _address_table)
string(SUBSTRING "${_exports}" ${_names_at} -1 _name_table)

string(REGEX MATCHALL "\\[ *[0-9]+\\] \\+base\\[ *[0-9]+\\] +[0-9a-fA-F]+ [^\n]+" _entries
       "${_address_table}")
list(LENGTH _entries _entry_count)
if(NOT _entry_count EQUAL 2)
  message(FATAL_ERROR "Expected 2 exported addresses, found ${_entry_count}:\n${_exports}")
endif()
foreach(entry IN LISTS _entries)
  if(NOT entry MATCHES "Export RVA$")
    message(FATAL_ERROR "Not a plain export: ${entry}")
  endif()
endforeach()

# (REGEX REPLACE would apply "^" again after each match: cut by position.)
string(FIND "${_name_table}" "\n" _eol)
math(EXPR _eol "${_eol} + 1")
string(SUBSTRING "${_name_table}" ${_eol} -1 _name_table)
string(REGEX MATCHALL "\\[ *[0-9]+\\][^\n]*" _names "${_name_table}")
set(_seen)
foreach(entry IN LISTS _names)
  if(entry MATCHES "\\+base\\[ *([0-9]+)\\] +[0-9a-fA-F]+ +([^ ]+)$")
    set(_ordinal ${CMAKE_MATCH_1})
    set(_name ${CMAKE_MATCH_2})
  elseif(entry MATCHES "^\\[ *([0-9]+)\\] +([^ ]+)$")
    math(EXPR _ordinal "${CMAKE_MATCH_1} + ${_base}")
    set(_name ${CMAKE_MATCH_2})
  else()
    message(FATAL_ERROR "Unreadable export name entry: ${entry}")
  endif()
  list(APPEND _seen "${_ordinal}:${_name}")
endforeach()
if(NOT _seen STREQUAL "1:CreateServiceInstance;2:GetServiceInstance")
  message(FATAL_ERROR "Expected 1:CreateServiceInstance;2:GetServiceInstance, found: ${_seen}\n"
                      "${_exports}")
endif()

# Nothing but the system's DLLs: the compiler's runtime is linked in.
string(REGEX MATCHALL "DLL Name: [^\n]+" _imports "${_dump}")
foreach(import IN LISTS _imports)
  string(TOLOWER "${import}" _lower)
  if(_lower MATCHES "libstdc\\+\\+|libgcc|libwinpthread|libssp|libgomp")
    message(FATAL_ERROR "Depends on a compiler runtime DLL: ${import}")
  endif()
endforeach()

# The symbol table (kept in unstripped builds) shows the calling convention:
# a __stdcall function of two and four 32-bit arguments is decorated @8, @16.
if(NM)
  execute_process(COMMAND ${NM} ${DLL} OUTPUT_VARIABLE _symbols ERROR_QUIET RESULT_VARIABLE _rc)
  if(_rc EQUAL 0 AND _symbols MATCHES "ServiceInstance")
    foreach(decorated _CreateServiceInstance@8 _GetServiceInstance@16)
      string(FIND "${_symbols}" " T ${decorated}\n" _found)
      if(_found EQUAL -1)
        message(FATAL_ERROR "${decorated} (__stdcall) is not among the DLL's symbols")
      endif()
    endforeach()
  endif()
endif()

message(STATUS "Exports ${_seen}; ${_imports}")
