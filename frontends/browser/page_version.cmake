# SPDX-License-Identifier: GPL-3.0-or-later
# Writes the page's service worker (WORKER) into FOLDER with the files it keeps for offline play
# and a version made from their contents: a new build is a new worker, which the browser installs
# in place of the old one, with the new files.
file(GLOB files RELATIVE ${FOLDER} ${FOLDER}/*)
list(REMOVE_ITEM files sw.js)
list(SORT files)
set(contents "")
set(names)
foreach(name IN LISTS files)
  file(SHA256 ${FOLDER}/${name} hash)
  string(APPEND contents "${name} ${hash}\n")
  list(APPEND names ${name})
endforeach()
string(SHA256 version "${contents}")
string(SUBSTRING ${version} 0 16 PAGE_VERSION)
list(JOIN names " " PAGE_FILES)
configure_file(${WORKER} ${FOLDER}/sw.js @ONLY)
