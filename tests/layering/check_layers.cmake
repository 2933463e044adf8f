# Checks the include structure of the core and of the tool: run as
#   cmake -DSOURCE_DIR=<folder holding the core's layer folders> -DLAYERS="os;common;..."
#         [-DTOOL_DIR=<folder holding the tool's layer folders> -DTOOL_LAYERS="base;..."
#          -DTOOL_SYSTEM=<the tool's layer of operating-system calls>
#          -DTOOL_CORE_USERS="<folders and files of the tool that may include the core>"]
#         -P check_layers.cmake
# A unit of a layer may include units of its own layer and of the layers
# before it in its list, nothing after it; operating-system headers belong to
# the core's backends (os/posix, os/win32) and the tool's system layer alone;
# of the tool, only the core's users include units of the core. Every
# violation is printed with its file and line, and any violation fails the run.

if(NOT SOURCE_DIR OR NOT LAYERS)
  message(FATAL_ERROR "usage: cmake -DSOURCE_DIR=... -DLAYERS=... -P check_layers.cmake")
endif()

set(_os_headers
  unistd.h windows.h winbase.h winnt.h winreg.h winuser.h dlfcn.h fcntl.h link.h dirent.h
  pthread.h io.h direct.h shlobj.h shellapi.h iconv.h pty.h termios.h malloc.h)

set(_violations 0)

# Checks the tree below DIR whose layers are LAYERS. OS_FOLDERS: folders
# (relative to DIR) whose units may include operating-system headers.
# FOREIGN_LAYERS: the layers of another tree, whose units only the folders
# and files in FOREIGN_USERS may include.
function(check_tree dir layers os_folders foreign_layers foreign_users)
  get_filename_component(dir "${dir}" ABSOLUTE)
  set(violations ${_violations})
  string(REPLACE ";" " and " os_text "${os_folders}")
  string(REPLACE ";" " and " foreign_text "${foreign_users}")
  list(LENGTH layers _layer_count)
  foreach(_index RANGE 0 ${_layer_count})
    if(_index EQUAL _layer_count)
      break()
    endif()
    list(GET layers ${_index} _layer)
    file(GLOB_RECURSE _files RELATIVE ${dir} ${dir}/${_layer}/*.h ${dir}/${_layer}/*.cpp)
    foreach(_file IN LISTS _files)
      set(_os_allowed FALSE)
      foreach(_folder IN LISTS os_folders)
        if(_file MATCHES "^${_folder}/")
          set(_os_allowed TRUE)
        endif()
      endforeach()
      set(_foreign_allowed FALSE)
      foreach(_user IN LISTS foreign_users)
        if(_file STREQUAL _user OR _file MATCHES "^${_user}/")
          set(_foreign_allowed TRUE)
        endif()
      endforeach()
      file(STRINGS ${dir}/${_file} _lines)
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
          list(FIND layers ${_target_layer} _target_index)
          list(FIND foreign_layers ${_target_layer} _foreign_index)
          if(_target_index GREATER _index)
            message(STATUS "${_file}:${_line_number}: layer ${_layer} includes ${_included} "
                           "of the higher layer ${_target_layer}")
            math(EXPR violations "${violations} + 1")
          elseif(_target_index EQUAL -1 AND _foreign_index GREATER -1 AND NOT _foreign_allowed)
            message(STATUS "${_file}:${_line_number}: ${_included} is a unit of the core; "
                           "only units of ${foreign_text} include those")
            math(EXPR violations "${violations} + 1")
          endif()
        endif()
        # An operating-system header outside the folders that make the calls.
        if(NOT _os_allowed)
          string(TOLOWER "${_included}" _lower)
          list(FIND _os_headers ${_lower} _os_index)
          if(_os_index GREATER -1 OR _lower MATCHES "^sys/")
            message(STATUS "${_file}:${_line_number}: ${_included} is an operating-system header; "
                           "only units of ${os_text} include those")
            math(EXPR violations "${violations} + 1")
          endif()
        endif()
      endforeach()
    endforeach()
  endforeach()
  set(_violations ${violations} PARENT_SCOPE)
endfunction()

check_tree("${SOURCE_DIR}" "${LAYERS}" "os/posix;os/win32" "" "")
if(TOOL_DIR)
  check_tree("${TOOL_DIR}" "${TOOL_LAYERS}" "${TOOL_SYSTEM}" "${LAYERS}" "${TOOL_CORE_USERS}")
endif()

if(_violations GREATER 0)
  message(FATAL_ERROR "${_violations} include(s) break the layering")
endif()
message(STATUS "layering: every include goes to the same or a lower layer")
