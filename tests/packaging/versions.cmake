# SPDX-License-Identifier: GPL-3.0-or-later
# cmake -DSOURCE_DIR=S -DVERSION=V -P versions.cmake: the newest changelog entry and the
# metainfo's newest release are the project's version; and a changelog that lacks the version
# is refused with its first line as written.
include(${SOURCE_DIR}/packaging/check_changelog.cmake)
risen_check_changelog(${SOURCE_DIR}/debian/changelog ${VERSION})

file(READ ${SOURCE_DIR}/packaging/road-of-the-risen.metainfo.xml metainfo)
string(REGEX MATCH "<release version=\"([^\"]*)\"" found "${metainfo}")
if(NOT CMAKE_MATCH_1 STREQUAL VERSION)
  message(FATAL_ERROR "the metainfo's newest release is '${CMAKE_MATCH_1}', not ${VERSION}")
endif()

execute_process(COMMAND ${CMAKE_COMMAND} -DCHANGELOG=${SOURCE_DIR}/debian/changelog
                        -DVERSION=0.0.0-not-this -P ${SOURCE_DIR}/packaging/check_changelog.cmake
                RESULT_VARIABLE refused ERROR_VARIABLE said)
file(STRINGS ${SOURCE_DIR}/debian/changelog newest LIMIT_COUNT 1 REGEX ".")
string(REPLACE "\\;" ";" newest "${newest}")
string(REGEX REPLACE "[ \n]+" " " said "${said}")
if(refused EQUAL 0 OR NOT said MATCHES "begins with \"[^\"]*\": it needs an entry for version 0.0.0-not-this")
  message(FATAL_ERROR "a changelog without the version passed, or said: ${said}")
endif()
string(FIND "${said}" "${newest}" at)
if(at EQUAL -1)
  message(FATAL_ERROR "the refusal does not quote the first line as written: ${said}")
endif()
