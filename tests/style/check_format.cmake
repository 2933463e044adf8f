# Fails when a source file differs from the project's .clang-format: run as
#   cmake -DSOURCE_DIR=<project root> -DCLANG_FORMAT=<program> -P check_format.cmake
# Every .h and .cpp of the project's own folders is checked; the fixtures of
# the tests are left as they are, since some of them are meant to be odd.

if(NOT SOURCE_DIR OR NOT CLANG_FORMAT)
  message(FATAL_ERROR "usage: cmake -DSOURCE_DIR=... -DCLANG_FORMAT=... -P check_format.cmake")
endif()

set(_files)
foreach(_folder include src tools tests bench fuzz examples)
  file(GLOB_RECURSE _found ${SOURCE_DIR}/${_folder}/*.h ${SOURCE_DIR}/${_folder}/*.cpp)
  list(APPEND _files ${_found})
endforeach()
list(FILTER _files EXCLUDE REGEX "/tests/fixtures/")
list(SORT _files)

# In batches, so that no command line grows past what the system takes.
set(_failed 0)
set(_batch)
list(LENGTH _files _count)
set(_index 0)
foreach(_file IN LISTS _files)
  list(APPEND _batch ${_file})
  math(EXPR _index "${_index} + 1")
  list(LENGTH _batch _size)
  if(_size EQUAL 50 OR _index EQUAL _count)
    execute_process(COMMAND ${CLANG_FORMAT} --dry-run -Werror --style=file ${_batch}
                    RESULT_VARIABLE _result)
    if(NOT _result EQUAL 0)
      set(_failed 1)
    endif()
    set(_batch)
  endif()
endforeach()

if(_failed)
  message(FATAL_ERROR "files above differ from .clang-format (clang-format -i FILE formats one)")
endif()
message(STATUS "format: ${_count} files as .clang-format has them")
