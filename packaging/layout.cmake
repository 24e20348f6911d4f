# SPDX-License-Identifier: GPL-3.0-or-later
# Where the game goes under the prefix: bin/ (CMAKE_INSTALL_BINDIR), or, with
# RISEN_DEBIAN_LAYOUT, lib/games/road-of-the-risen/ with the console build beside it, for the
# alternatives system to make one of them games/road-of-the-risen.
include(GNUInstallDirs)
option(RISEN_DEBIAN_LAYOUT
       "Install as the Debian packages do: the game's builds in lib/games/road-of-the-risen" OFF)
if(RISEN_DEBIAN_LAYOUT)
  set(RISEN_GAME_DIR lib/games/road-of-the-risen)
  set(RISEN_GAME_NAME road-of-the-risen-x11)
else()
  set(RISEN_GAME_DIR ${CMAKE_INSTALL_BINDIR})
  set(RISEN_GAME_NAME road-of-the-risen)
endif()
