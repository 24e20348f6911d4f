# SPDX-License-Identifier: GPL-3.0-or-later
# cmake -DPROGRAM=P -P no_window_library.cmake: fails when P needs an X, GL, GLU or GLUT library.
execute_process(COMMAND readelf --dynamic ${PROGRAM} OUTPUT_VARIABLE dynamic
                COMMAND_ERROR_IS_FATAL ANY)
string(REGEX MATCHALL "Shared library: \\[[^]]*\\]" needed "${dynamic}")
if(NOT needed MATCHES "libncursesw")
  message(FATAL_ERROR "${PROGRAM} does not link ncursesw: is this the console build?\n${needed}")
endif()
foreach(library ${needed})
  if(library MATCHES "\\[lib(X|x|GL|OpenGL|glut|EGL|gbm|drm|wayland)")
    message(FATAL_ERROR "${PROGRAM} needs a window library: ${library}")
  endif()
endforeach()
