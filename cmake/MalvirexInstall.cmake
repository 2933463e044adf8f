# What `cmake --install` puts where, and the package files through which a
# host finds it: a CMake package (find_package(Malvirex)) and a pkg-config
# file (malvirex.pc).
#
# A host compiles against the public headers and loads the library at run
# time, so neither package file links it: both hand out the headers and the
# library's path for the host's own dlopen. Every path in them is relative to
# where the package file itself lies, so an installed tree can be moved.

include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

# The library reads ChipSelectInfo.cfg from its own folder, so the file goes
# wherever the library does: with the programs on Windows, where DLLs live.
if(WIN32)
  set(MALVIREX_INSTALL_LIBRARY_DIR ${CMAKE_INSTALL_BINDIR})
  set(MALVIREX_LIBRARY_FILE_NAME Malvirex.dll)
else()
  set(MALVIREX_INSTALL_LIBRARY_DIR ${CMAKE_INSTALL_LIBDIR})
  set(MALVIREX_LIBRARY_FILE_NAME libMalvirex.so)
endif()
set(MALVIREX_INSTALL_DATA_DIR ${CMAKE_INSTALL_DATADIR}/malvirex)
set(MALVIREX_INSTALL_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/Malvirex)
set(MALVIREX_INSTALL_PKGCONFIG_DIR ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

# The path from the installed folder FROM to the installed folder TO (both as
# given to install(), relative to the prefix or absolute; empty for the
# prefix itself), "." for the same folder. Relative paths keep an installed tree relocatable.
function(malvirex_install_relative_path out_var from to)
  foreach(dir from to)
    if("${${dir}}" STREQUAL "")
      set(${dir} "${CMAKE_INSTALL_PREFIX}")
    elseif(NOT IS_ABSOLUTE "${${dir}}")
      set(${dir} "${CMAKE_INSTALL_PREFIX}/${${dir}}")
    endif()
  endforeach()
  file(RELATIVE_PATH _relative "${from}" "${to}")
  string(REGEX REPLACE "/$" "" _relative "${_relative}")
  if(_relative STREQUAL "")
    set(_relative ".")
  endif()
  set(${out_var} "${_relative}" PARENT_SCOPE)
endfunction()

# The library is opened by its file name (by hosts, and by the library itself
# for its property files), so that name stays unversioned; compatibility is
# the interfaces' slot order, which only ever grows.
install(TARGETS Malvirex
        LIBRARY DESTINATION ${MALVIREX_INSTALL_LIBRARY_DIR}
        RUNTIME DESTINATION ${MALVIREX_INSTALL_LIBRARY_DIR})
install(FILES ${PROJECT_SOURCE_DIR}/samples/db/ChipSelectInfo.cfg
        DESTINATION ${MALVIREX_INSTALL_LIBRARY_DIR})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/include/malvirex
        DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}
        FILES_MATCHING PATTERN "*.h")
install(DIRECTORY ${PROJECT_SOURCE_DIR}/samples/db
        DESTINATION ${MALVIREX_INSTALL_DATA_DIR}/samples)

# The libraries a host links for its own loading calls.
if(WIN32)
  set(MALVIREX_HOST_LIBS "")
else()
  set(MALVIREX_HOST_LIBS ${CMAKE_DL_LIBS})
endif()

configure_package_config_file(
  ${PROJECT_SOURCE_DIR}/cmake/MalvirexConfig.cmake.in
  ${PROJECT_BINARY_DIR}/package/MalvirexConfig.cmake
  INSTALL_DESTINATION ${MALVIREX_INSTALL_CMAKE_DIR}
  PATH_VARS CMAKE_INSTALL_INCLUDEDIR MALVIREX_INSTALL_LIBRARY_DIR MALVIREX_INSTALL_DATA_DIR)
write_basic_package_version_file(
  ${PROJECT_BINARY_DIR}/package/MalvirexConfigVersion.cmake
  VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/package/MalvirexConfig.cmake
              ${PROJECT_BINARY_DIR}/package/MalvirexConfigVersion.cmake
        DESTINATION ${MALVIREX_INSTALL_CMAKE_DIR})

malvirex_install_relative_path(MALVIREX_PC_PREFIX ${MALVIREX_INSTALL_PKGCONFIG_DIR} "")
foreach(dir LIBRARY_DIR:MALVIREX_INSTALL_LIBRARY_DIR INCLUDE_DIR:CMAKE_INSTALL_INCLUDEDIR
            DATA_DIR:MALVIREX_INSTALL_DATA_DIR)
  string(REPLACE ":" ";" dir "${dir}")
  list(GET dir 0 _name)
  list(GET dir 1 _var)
  if(IS_ABSOLUTE "${${_var}}")
    set(MALVIREX_PC_${_name} "${${_var}}")
  else()
    set(MALVIREX_PC_${_name} "\${prefix}/${${_var}}")
  endif()
endforeach()
list(JOIN MALVIREX_HOST_LIBS " -l" MALVIREX_PC_LIBS)
if(MALVIREX_PC_LIBS)
  set(MALVIREX_PC_LIBS "-l${MALVIREX_PC_LIBS}")
endif()
configure_file(${PROJECT_SOURCE_DIR}/cmake/malvirex.pc.in
               ${PROJECT_BINARY_DIR}/package/malvirex.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/package/malvirex.pc
        DESTINATION ${MALVIREX_INSTALL_PKGCONFIG_DIR})
