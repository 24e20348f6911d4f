# SPDX-License-Identifier: GPL-3.0-or-later
# The Windows release, made by CPack from the install rules (scripts/make-windows.sh):
# road-of-the-risen-VERSION-windows-x64.zip, a folder to unpack anywhere, and
# road-of-the-risen-VERSION-windows-x64-setup.exe, an NSIS installer (64-bit, for all users)
# with a Start-menu entry and an uninstaller.
foreach(program road-of-the-risen risen-headless)
  if(TARGET ${program})
    install(TARGETS ${program} RUNTIME DESTINATION .)
  endif()
endforeach()
install(FILES ${CMAKE_SOURCE_DIR}/README.md DESTINATION .)
install(FILES ${CMAKE_SOURCE_DIR}/LICENSE DESTINATION . RENAME LICENSE.txt)

set(CPACK_GENERATOR "ZIP;NSIS64")
set(CPACK_PACKAGE_NAME road-of-the-risen)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Road of the Risen 1837 developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "text-mode survival game on the ox-wagon road to the Yukon")
set(CPACK_PACKAGE_FILE_NAME road-of-the-risen-${PROJECT_VERSION}-windows-x64)
set(CPACK_PACKAGE_INSTALL_DIRECTORY "Road of the Risen 1837")
set(CPACK_PACKAGE_INSTALL_REGISTRY_KEY "Road of the Risen 1837")
set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_SOURCE_DIR}/LICENSE)
set(CPACK_STRIP_FILES ON)

set(icon ${CMAKE_SOURCE_DIR}/packaging/icons/road-of-the-risen.ico)
set(CPACK_NSIS_PACKAGE_NAME "Road of the Risen 1837")
set(CPACK_NSIS_DISPLAY_NAME "Road of the Risen 1837")
set(CPACK_NSIS_MUI_ICON ${icon})
set(CPACK_NSIS_MUI_UNIICON ${icon})
set(CPACK_NSIS_INSTALLED_ICON_NAME road-of-the-risen.exe)
set(CPACK_NSIS_ENABLE_UNINSTALL_BEFORE_INSTALL ON)
set(CPACK_NSIS_MODIFY_PATH OFF)
set(CPACK_NSIS_COMPRESSOR "/SOLID lzma")
# A 64-bit installer (Debian's NSIS has the amd64 stubs), in Unicode: it installs 64-bit
# programs into the 64-bit Program Files and needs no 32-bit Windows layer.
set(CPACK_NSIS_DEFINES "Target amd64-unicode")
# The Start-menu entry: the game, by its title.
if(TARGET road-of-the-risen)
  set(CPACK_PACKAGE_EXECUTABLES road-of-the-risen "Road of the Risen 1837")
endif()
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_LIST_DIR}/cpack_names.cmake)
include(CPack)
