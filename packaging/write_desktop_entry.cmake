# SPDX-License-Identifier: GPL-3.0-or-later
# Writes and installs the desktop entry at install time, when the prefix is final. Expects
# desktop_in, staging_dir, program (the game's path) and applications_dir (both relative to the
# prefix, or absolute).

if(NOT IS_ABSOLUTE "${program}")
  set(program "${CMAKE_INSTALL_PREFIX}/${program}")
endif()
set(destination "${applications_dir}")
if(NOT IS_ABSOLUTE "${destination}")
  set(destination "${CMAKE_INSTALL_PREFIX}/${destination}")
endif()

# Exec is a quoted argument: ", `, $ and \ take a backslash, % doubles; then, like every string
# value of the entry, each backslash is written twice.
set(exec "${program}")
string(REPLACE "\\" "\\\\" exec "${exec}")
foreach(c "\"" "`" "$")
  string(REPLACE "${c}" "\\${c}" exec "${exec}")
endforeach()
string(REPLACE "%" "%%" exec "${exec}")
string(REPLACE "\\" "\\\\" exec "${exec}")
set(RISEN_EXEC "\"${exec}\"")
string(REPLACE "\\" "\\\\" RISEN_TRY_EXEC "${program}")

# A file of its own for each install, so that installs side by side (the tests) cannot mix up
# their entries; file(INSTALL) adds DESTDIR and records the file in the manifest.
string(RANDOM LENGTH 16 tag)
set(staged "${staging_dir}/road-of-the-risen.desktop.${tag}")
configure_file("${desktop_in}" "${staged}" @ONLY)
file(INSTALL DESTINATION "${destination}" TYPE FILE RENAME road-of-the-risen.desktop
     FILES "${staged}")
file(REMOVE "${staged}")
