# SPDX-License-Identifier: GPL-3.0-or-later
# The build's include roots hold the layering: from each layer's root a
# header of its own or a lower layer compiles, and one of a higher layer (or,
# for the core, the dialog layer) is not found.
#   cmake -DCXX=compiler -DLAYERS=build/layers -DWORK=folder -P layers_test.cmake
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
if(faults GREATER 0)
  message(FATAL_ERROR "${faults} faults")
endif()
