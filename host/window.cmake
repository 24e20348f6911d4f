# The window, presentation and the X11 key watcher (included from host/CMakeLists.txt).
target_sources(risen_runtime PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/window.cpp
  ${CMAKE_CURRENT_LIST_DIR}/x11_key_watcher.cpp
)
