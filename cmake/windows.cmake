# SPDX-License-Identifier: GPL-3.0-or-later
# Windows programs: each gets a resource file with the manifest (UTF-8 as the ANSI code page),
# a version resource and the game's icon (packaging/make_icons.py draws it).
enable_language(RC)

# risen_windows_program(TARGET DESCRIPTION [ICON file.ico])
function(risen_windows_program target description)
  cmake_parse_arguments(ARG "" "ICON" "" ${ARGN})
  if(NOT ARG_ICON)
    set(ARG_ICON ${CMAKE_SOURCE_DIR}/packaging/icons/road-of-the-risen.ico)
  endif()
  set(RC_NAME ${target})
  set(RC_DESCRIPTION ${description})
  set(RC_MANIFEST ${CMAKE_SOURCE_DIR}/packaging/windows/road-of-the-risen.manifest)
  set(RC_ICON "")
  if(ARG_ICON)
    set(RC_ICON "1 ICON \"${ARG_ICON}\"")
  endif()
  set(rc ${CMAKE_BINARY_DIR}/resources/${target}.rc)
  configure_file(${CMAKE_SOURCE_DIR}/packaging/windows/program.rc.in ${rc} @ONLY)
  target_sources(${target} PRIVATE ${rc})
  set_property(SOURCE ${rc} APPEND PROPERTY OBJECT_DEPENDS ${RC_MANIFEST} ${ARG_ICON})
endfunction()

# Debian has no GoogleTest built for mingw, but libgtest-dev ships its sources: the tests of a
# cross build link a copy built here.
if(RISEN_TESTS AND CMAKE_CROSSCOMPILING AND EXISTS /usr/src/googletest/CMakeLists.txt)
  set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
endif()

# GCC 12's -Wrestrict sees overlapping copies of 2^63 bytes in libstdc++'s own string
# concatenation once inlined at -O2 (a known false alarm of that compiler).
add_compile_options(-Wno-restrict)
