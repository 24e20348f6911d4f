# SPDX-License-Identifier: GPL-3.0-or-later
# The Debian package, made by CPack from the install rules (cpack -G DEB in a build configured
# with RISEN_DEBIAN_LAYOUT; scripts/make-deb.sh does both).
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME road-of-the-risen)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Road of the Risen 1837 developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "text-mode survival game on the ox-wagon road to the Yukon")
set(CPACK_PACKAGE_DESCRIPTION_FILE ${CMAKE_CURRENT_LIST_DIR}/description)

set(RISEN_DEB_MAINTAINER "Road of the Risen 1837 developers <road-of-the-risen@users.noreply.invalid>"
    CACHE STRING "The package's Maintainer field")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${RISEN_DEB_MAINTAINER}")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT) # road-of-the-risen_VERSION_ARCH.deb
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The dependencies come from the libraries the programs link, as dpkg-shlibdeps reads them.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# Installed with DESTDIR, so that the desktop entry names /usr/games, not the staging folder.
set(CPACK_SET_DESTDIR ON)
set(CPACK_INSTALL_PREFIX /usr)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
include(CPack)
