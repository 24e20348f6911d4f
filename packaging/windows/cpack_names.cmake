# SPDX-License-Identifier: GPL-3.0-or-later
# Read by CPack for each generator in turn: the installer's own name says what it is, and the
# zip unpacks into a folder.
if(CPACK_GENERATOR MATCHES "NSIS")
  set(CPACK_PACKAGE_FILE_NAME "${CPACK_PACKAGE_FILE_NAME}-setup")
else()
  # The zip unpacks into a folder of its own name.
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
endif()
