# SPDX-License-Identifier: GPL-3.0-or-later
# The package's version is the project's (a native package): the newest changelog entry must
# name it. Also a script: cmake -DCHANGELOG=FILE -DVERSION=V -P check_changelog.cmake

function(risen_check_changelog changelog version)
  file(READ ${changelog} text LIMIT 4096)
  string(REGEX MATCH "^[^\n]*" newest "${text}")
  string(REGEX MATCH "^road-of-the-risen \\(([^)]*)\\) " found "${newest}")
  if(NOT CMAKE_MATCH_1 STREQUAL version)
    message(FATAL_ERROR "${changelog} begins with \"${newest}\": it needs an entry for version "
                        "${version} at the top")
  endif()
endfunction()

if(CMAKE_SCRIPT_MODE_FILE AND DEFINED CHANGELOG)
  risen_check_changelog(${CHANGELOG} ${VERSION})
endif()
