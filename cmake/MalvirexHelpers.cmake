# Shared settings for every target of ours.

set(MALVIREX_WARNINGS -Wall -Wextra -Wpedantic -Wshadow -Werror)

if(MALVIREX_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer
                      -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

if(WIN32)
  set(MALVIREX_SYSTEM_LIBS)
else()
  set(MALVIREX_SYSTEM_LIBS ${CMAKE_DL_LIBS} rt)
endif()

function(malvirex_target_defaults target)
  target_compile_options(${target} PRIVATE ${MALVIREX_WARNINGS})
  target_include_directories(${target} PUBLIC
    ${PROJECT_SOURCE_DIR}/include ${PROJECT_SOURCE_DIR}/src)
  target_compile_definitions(${target} PRIVATE MALVIREX_BUILDING_LIBRARY=1)
endfunction()

# One object library per layer of the core, from every .cpp in its folders.
function(malvirex_add_layer layer)
  set(_sources)
  foreach(dir IN LISTS ARGN)
    file(GLOB _found CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${dir}/*.cpp)
    list(APPEND _sources ${_found})
  endforeach()
  if(NOT _sources)
    set(_stub ${CMAKE_CURRENT_BINARY_DIR}/layer_${layer}_empty.cpp)
    file(WRITE ${_stub} "// layer ${layer} has no sources yet\n")
    list(APPEND _sources ${_stub})
  endif()
  add_library(malvirex_${layer} OBJECT ${_sources})
  malvirex_target_defaults(malvirex_${layer})
endfunction()

# The object libraries a unit of LAYER may link: that layer and all below it.
function(malvirex_layers_up_to layer out_var)
  # The platform utilities use the common strings, so the two go together.
  if(layer STREQUAL "platform")
    set(layer common)
  endif()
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
    target_link_options(${target} PRIVATE -static -static-libgcc -static-libstdc++
                        -Wl,--kill-at)
    set_target_properties(${target} PROPERTIES PREFIX "")
  else()
    set(_map ${PROJECT_SOURCE_DIR}/src/service/exports.map)
    target_link_options(${target} PRIVATE -Wl,--version-script=${_map}
                        -Wl,--no-undefined)
    set_target_properties(${target} PROPERTIES LINK_DEPENDS ${_map})
  endif()
endfunction()
