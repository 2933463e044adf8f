# Cross build of Malvirex.dll for 32-bit Windows with Debian's mingw-w64
# compilers; the tests run under Wine through the cross-compiling emulator
# (cmake/MalvirexHelpers.cmake gives Wine its headless settings).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)

# The posix thread model gives std::mutex and friends; the library itself
# starts no threads, but GoogleTest wants them.
find_program(CMAKE_C_COMPILER NAMES i686-w64-mingw32-gcc-posix i686-w64-mingw32-gcc REQUIRED)
find_program(CMAKE_CXX_COMPILER NAMES i686-w64-mingw32-g++-posix i686-w64-mingw32-g++ REQUIRED)
find_program(CMAKE_RC_COMPILER NAMES i686-w64-mingw32-windres windres)

set(CMAKE_FIND_ROOT_PATH /usr/i686-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

find_program(MALVIREX_WINE NAMES wine)
if(MALVIREX_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${MALVIREX_WINE})
endif()
