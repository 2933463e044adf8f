# Shared settings for every target of ours.

set(MALVIREX_WARNINGS -Wall -Wextra -Wpedantic -Wshadow)
if(MALVIREX_WERROR)
  list(APPEND MALVIREX_WARNINGS -Werror)
endif()
# g++ 12 at -O3 reports impossible overlaps and uninitialised bytes inside
# std::string's own inlined copy routines (known false positives of the
# library code, not of ours); clang and the -O2 builds keep both checks.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13
   AND CMAKE_BUILD_TYPE STREQUAL "Release")
  list(APPEND MALVIREX_WARNINGS -Wno-restrict -Wno-maybe-uninitialized)
endif()

if(MALVIREX_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer
                      -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

if(WIN32)
  # The backend's calls beyond the kernel: message boxes and window messages,
  # the registry.
  set(MALVIREX_SYSTEM_LIBS user32 advapi32)
  # Every program and library of ours carries its own copy of the compiler's
  # runtime (libgcc, libstdc++ and winpthread), so that a host needs nothing
  # but the system's DLLs beside ours.
  add_link_options(-static -static-libgcc -static-libstdc++)
  # SSE2 is the floor of every 32-bit Windows still in use (and what MSVC
  # assumes by default); with it, doubles are computed in 64 bits as on the
  # native build rather than in the x87's extended precision, and the vector
  # code of the file cipher keeps its register calling convention.
  if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(i.86|x86)$")
    add_compile_options(-msse2 -mfpmath=sse)
  endif()
  if(CMAKE_CROSSCOMPILING AND MALVIREX_WINE)
    # Programs run under Wine without a desktop, in a prefix of this build's
    # own, with Wine's installers of extra runtimes switched off.
    set(MALVIREX_WINEPREFIX ${CMAKE_BINARY_DIR}/wineprefix)
    set(MALVIREX_WINE_ENV
        WINEPREFIX=${MALVIREX_WINEPREFIX} WINEDEBUG=-all
        WINEDLLOVERRIDES=mscoree,mshtml,winemenubuilder.exe=d)
    set(CMAKE_CROSSCOMPILING_EMULATOR /usr/bin/env -u DISPLAY -u WAYLAND_DISPLAY
        ${MALVIREX_WINE_ENV} ${MALVIREX_WINE})
  endif()
else()
  set(MALVIREX_SYSTEM_LIBS ${CMAKE_DL_LIBS} rt)
endif()

# A view for LAYER of a layered tree: the folder VIEW holding links to the
# folders (below ROOT) of LAYER and of the layers before it in the list that
# follows. Sources of a layer see the tree only through their view, so an
# include of a higher layer does not compile.
function(malvirex_include_view view root layer)
  file(MAKE_DIRECTORY ${view})
  foreach(l IN LISTS ARGN)
    if(NOT EXISTS ${view}/${l})
      file(CREATE_LINK ${root}/${l} ${view}/${l} SYMBOLIC)
    endif()
    if(l STREQUAL layer)
      break()
    endif()
  endforeach()
endfunction()

# The folder of the core layer whose units may be included from LAYER: its
# view of src/.
function(malvirex_layer_include_view layer out_var)
  set(_view ${CMAKE_BINARY_DIR}/layer_views/${layer})
  malvirex_include_view(${_view} ${PROJECT_SOURCE_DIR}/src ${layer} ${MALVIREX_LAYERS})
  set(${out_var} ${_view} PARENT_SCOPE)
endfunction()

# One object library per layer of the core, from every .cpp in its folders.
function(malvirex_add_layer layer)
  set(_sources)
  foreach(dir IN LISTS ARGN)
    file(GLOB _found CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${dir}/*.cpp)
    list(APPEND _sources ${_found})
  endforeach()
  add_library(malvirex_${layer} OBJECT ${_sources})
  target_compile_options(malvirex_${layer} PRIVATE ${MALVIREX_WARNINGS})
  malvirex_layer_include_view(${layer} _view)
  target_include_directories(malvirex_${layer} PRIVATE ${PROJECT_SOURCE_DIR}/include ${_view})
  target_compile_definitions(malvirex_${layer} PRIVATE MALVIREX_BUILDING_LIBRARY=1)
endfunction()

# The object libraries a unit of LAYER may link: that layer and all below it.
function(malvirex_layers_up_to layer out_var)
  set(_result)
  foreach(l IN LISTS MALVIREX_LAYERS)
    list(APPEND _result malvirex_${l})
    if(l STREQUAL layer)
      break()
    endif()
  endforeach()
  set(${out_var} ${_result} PARENT_SCOPE)
endfunction()

function(malvirex_finish_shared_library target)
  if(WIN32)
    target_sources(${target} PRIVATE ${PROJECT_SOURCE_DIR}/src/service/malvirex.def)
    # The .def file names the exports undecorated; the stdcall fixup binds
    # them to the __stdcall functions (_Name@N) and --kill-at keeps the
    # decoration out of the export table.
    target_link_options(${target} PRIVATE -static -static-libgcc -static-libstdc++
                        -Wl,--kill-at -Wl,--enable-stdcall-fixup)
    set_target_properties(${target} PROPERTIES LINK_DEPENDS
                          ${PROJECT_SOURCE_DIR}/src/service/malvirex.def)
    set_target_properties(${target} PROPERTIES PREFIX "")
  else()
    set(_map ${PROJECT_SOURCE_DIR}/src/service/exports.map)
    target_link_options(${target} PRIVATE -Wl,--version-script=${_map})
    # clang leaves the sanitizer runtimes out of shared libraries (the program
    # that loads them brings them), so only then may symbols stay undefined.
    if(NOT (CMAKE_CXX_COMPILER_ID STREQUAL "Clang" AND CMAKE_CXX_FLAGS MATCHES "-fsanitize"))
      target_link_options(${target} PRIVATE -Wl,--no-undefined)
    endif()
    set_target_properties(${target} PROPERTIES LINK_DEPENDS ${_map})
  endif()
endfunction()
