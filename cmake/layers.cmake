# SPDX-License-Identifier: GPL-3.0-or-later
# Include roots by layer, so that the build holds the direction of use
# (console -> station -> link -> keyer -> platform): each library compiles
# with a root of its own under build/.../layers, a folder of symbolic links to
# the source folders of its own layer and those below it, in place of the
# repository's root. "station/config.h" is then simply not there for a file
# in link/, and an upward include fails to compile.
#
# The dialog layer (platform/dialog*.h) is the view's: the console, the
# resources and the window backends see it; the core layers (keyer, link,
# station) see the rest of platform/ only.
#
# Programs, tests, benchmarks and fuzz targets sit above every layer and
# include from the repository's root.

set(VANTREL_LAYERS_DIR ${CMAKE_BINARY_DIR}/layers)

# link_into(TARGET LINK): a symbolic link LINK to TARGET, made again on each
# configure so that a moved tree points to its own sources.
function(link_into target link)
  file(REMOVE ${link})
  file(CREATE_LINK ${target} ${link} SYMBOLIC)
endfunction()

# A root holds whole source folders, or platform/ without its dialog layer:
# the platform headers but the dialog's.
file(GLOB platform_headers CONFIGURE_DEPENDS RELATIVE ${PROJECT_SOURCE_DIR}/platform
     ${PROJECT_SOURCE_DIR}/platform/*.h)
set(core_headers ${platform_headers})
list(FILTER core_headers EXCLUDE REGEX "^dialog")

# vantrel_layer_root(NAME PARTS...): makes the root NAME, holding PARTS: a
# source folder (keyer, link, ...), platform (all of it) or platform-core
# (all but the dialog layer).
function(vantrel_layer_root name)
  set(root ${VANTREL_LAYERS_DIR}/${name})
  file(MAKE_DIRECTORY ${root})
  foreach(part IN LISTS ARGN)
    if(part STREQUAL "platform-core")
      file(MAKE_DIRECTORY ${root}/platform)
      foreach(h IN LISTS core_headers)
        link_into(${PROJECT_SOURCE_DIR}/platform/${h} ${root}/platform/${h})
      endforeach()
    else()
      link_into(${PROJECT_SOURCE_DIR}/${part} ${root}/${part})
    endif()
  endforeach()
endfunction()

vantrel_layer_root(platform  platform)
vantrel_layer_root(keyer     platform-core keyer)
vantrel_layer_root(link      platform-core keyer link)
vantrel_layer_root(station   platform-core keyer link station)
vantrel_layer_root(resources platform resources)
vantrel_layer_root(console   platform keyer link station resources console)

# vantrel_layer(TARGET ROOT): TARGET's own files include from the root ROOT.
function(vantrel_layer target root)
  target_include_directories(${target} PRIVATE ${VANTREL_LAYERS_DIR}/${root})
endfunction()
