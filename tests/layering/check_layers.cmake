# Checks the include structure of the core: run as
#   cmake -DSOURCE_DIR=<folder holding the layer folders> -DLAYERS="os;common;..." -P check_layers.cmake
# A unit of a layer may include units of its own layer and of the layers
# before it in LAYERS, nothing after it; operating-system headers belong to the
# backends (os/posix, os/win32) alone. Every violation is printed with its file
# and line, and any violation fails the run.

if(NOT SOURCE_DIR OR NOT LAYERS)
  message(FATAL_ERROR "usage: cmake -DSOURCE_DIR=... -DLAYERS=... -P check_layers.cmake")
endif()

get_filename_component(SOURCE_DIR "${SOURCE_DIR}" ABSOLUTE)

set(_os_headers
  unistd.h windows.h winbase.h winnt.h winreg.h winuser.h dlfcn.h fcntl.h link.h dirent.h
  pthread.h io.h direct.h shlobj.h shellapi.h)

set(_violations 0)
list(LENGTH LAYERS _layer_count)
foreach(_index RANGE 0 ${_layer_count})
  if(_index EQUAL _layer_count)
    break()
  endif()
  list(GET LAYERS ${_index} _layer)
  file(GLOB_RECURSE _files RELATIVE ${SOURCE_DIR}
       ${SOURCE_DIR}/${_layer}/*.h ${SOURCE_DIR}/${_layer}/*.cpp)
  foreach(_file IN LISTS _files)
    set(_backend FALSE)
    if(_file MATCHES "^os/(posix|win32)/")
      set(_backend TRUE)
    endif()
    file(STRINGS ${SOURCE_DIR}/${_file} _lines)
    set(_line_number 0)
    foreach(_line IN LISTS _lines)
      math(EXPR _line_number "${_line_number} + 1")
      if(NOT _line MATCHES "^[ \t]*#[ \t]*include[ \t]*[<\"]([^>\"]+)[>\"]")
        continue()
      endif()
      set(_included ${CMAKE_MATCH_1})
      # A unit of ours: the first path component names its layer.
      if(_included MATCHES "^([a-z_]+)/")
        set(_target_layer ${CMAKE_MATCH_1})
        list(FIND LAYERS ${_target_layer} _target_index)
        if(_target_index GREATER _index)
          message(STATUS "${_file}:${_line_number}: layer ${_layer} includes ${_included} "
                         "of the higher layer ${_target_layer}")
          math(EXPR _violations "${_violations} + 1")
        endif()
      endif()
      # An operating-system header outside the backends.
      if(NOT _backend)
        string(TOLOWER "${_included}" _lower)
        list(FIND _os_headers ${_lower} _os_index)
        if(_os_index GREATER -1 OR _lower MATCHES "^sys/")
          message(STATUS "${_file}:${_line_number}: ${_included} is an operating-system header; "
                         "only os/posix and os/win32 include those")
          math(EXPR _violations "${_violations} + 1")
        endif()
      endif()
    endforeach()
  endforeach()
endforeach()

if(_violations GREATER 0)
  message(FATAL_ERROR "${_violations} include(s) break the layering")
endif()
message(STATUS "layering: every include goes to the same or a lower layer")
