# SPDX-License-Identifier: GPL-3.0-or-later
# Where the build draws the program's icon and in which sizes: a hicolor icon
# theme's folder in the build tree, with a PNG image for each size a desktop
# uses and a scalable SVG. Included by the folders that draw, embed, install
# and test it.
set(VANTREL_ICON_DIR ${CMAKE_BINARY_DIR}/icons/hicolor)
set(VANTREL_ICON_SIZES 16 22 24 32 48 64 128 256)
set(VANTREL_ICON_PNGS "")
foreach(size IN LISTS VANTREL_ICON_SIZES)
  list(APPEND VANTREL_ICON_PNGS ${VANTREL_ICON_DIR}/${size}x${size}/apps/vantrel.png)
endforeach()
set(VANTREL_ICON_SVG ${VANTREL_ICON_DIR}/scalable/apps/vantrel.svg)
