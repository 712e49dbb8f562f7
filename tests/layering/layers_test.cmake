# SPDX-License-Identifier: GPL-3.0-or-later
# The build holds the layering twice. Its include roots: from each layer's
# root a header of its own or a lower layer compiles, and one of a higher
# layer (or, for the core, the dialog layer) is not found. Its libraries:
# each layer's library links its own and lower layers' libraries, never a
# higher layer's, and the core's (keyer, link, station) never the dialog
# layer's, so that no dialog code reaches a program that links only the core.
#   cmake -DCXX=compiler -DLAYERS=build/layers -DLINKS=file -DWORK=folder -P layers_test.cmake
# LINKS is a file that sets links_LIBRARY to everything LIBRARY links, as the
# build declares it (tests/CMakeLists.txt writes it).
#
# Each row: a root, a header, and whether it may be included from there.
set(rows
  "platform|platform/serial.h|yes"
  "platform|keyer/zarnmgr.h|no"
  "keyer|platform/serial.h|yes"
  "keyer|platform/dialog.h|no"
  "keyer|link/packet.h|no"
  "link|keyer/zarnmgr.h|yes"
  "link|station/config.h|no"
  "station|link/packet.h|yes"
  "station|platform/mainthread.h|yes"
  "station|platform/dialog.h|no"
  "station|resources/ids.h|no"
  "station|console/program.h|no"
  "resources|platform/dialog.h|yes"
  "resources|station/config.h|no"
  "console|station/config.h|yes"
  "console|resources/ids.h|yes"
  "console|platform/dialog.h|yes"
)
# Each row: a library, another, and whether the first may link the second.
set(link_rows
  "vantrel_platform|vantrel_dialog|no"
  "vantrel_dialog|vantrel_platform|yes"
  "vantrel_keyer|vantrel_platform|yes"
  "vantrel_keyer|vantrel_dialog|no"
  "vantrel_keyer|vantrel_link|no"
  "vantrel_link|vantrel_keyer|yes"
  "vantrel_link|vantrel_dialog|no"
  "vantrel_link|vantrel_station|no"
  "vantrel_station|vantrel_link|yes"
  "vantrel_station|vantrel_platform|yes"
  "vantrel_station|vantrel_dialog|no"
  "vantrel_station|vantrel_resources|no"
  "vantrel_station|vantrel_console|no"
  "vantrel_resources|vantrel_dialog|yes"
  "vantrel_resources|vantrel_station|no"
  "vantrel_console|vantrel_station|yes"
  "vantrel_console|vantrel_resources|yes"
  "vantrel_console|vantrel_dialog|yes"
)
file(MAKE_DIRECTORY ${WORK})
set(faults 0)
foreach(row IN LISTS rows)
  string(REPLACE "|" ";" row "${row}")
  list(GET row 0 root)
  list(GET row 1 header)
  list(GET row 2 allowed)
  file(WRITE ${WORK}/probe.cpp "#include \"${header}\"\n")
  execute_process(COMMAND ${CXX} -std=c++20 -fsyntax-only -I${LAYERS}/${root} ${WORK}/probe.cpp
                  RESULT_VARIABLE status OUTPUT_QUIET ERROR_QUIET)
  if(allowed STREQUAL "yes" AND NOT status EQUAL 0)
    message("FAULT: ${header} does not compile from the ${root} layer")
    math(EXPR faults "${faults} + 1")
  elseif(allowed STREQUAL "no" AND status EQUAL 0)
    message("FAULT: ${header} can be included from the ${root} layer")
    math(EXPR faults "${faults} + 1")
  endif()
endforeach()
include(${LINKS})
foreach(row IN LISTS link_rows)
  string(REPLACE "|" ";" row "${row}")
  list(GET row 0 library)
  list(GET row 1 other)
  list(GET row 2 allowed)
  list(FIND links_${library} ${other} at)
  if(NOT DEFINED links_${library})
    message("FAULT: ${LINKS} says nothing of ${library}")
    math(EXPR faults "${faults} + 1")
  elseif(allowed STREQUAL "yes" AND at EQUAL -1)
    message("FAULT: ${library} does not link ${other}")
    math(EXPR faults "${faults} + 1")
  elseif(allowed STREQUAL "no" AND NOT at EQUAL -1)
    message("FAULT: ${library} links ${other}")
    math(EXPR faults "${faults} + 1")
  endif()
endforeach()
if(faults GREATER 0)
  message(FATAL_ERROR "${faults} faults")
endif()
