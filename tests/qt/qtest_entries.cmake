# SPDX-License-Identifier: GPL-3.0-or-later
# Run after each build of a QtTest program (cmake -P): asks PROGRAM for its
# test functions (-functions, on the offscreen platform) and writes OUTPUT,
# CTest entries NAME.function that each run PROGRAM function there.
#   cmake -D PROGRAM=path -D NAME=name -D OUTPUT=file -P qtest_entries.cmake
set(ENV{QT_QPA_PLATFORM} offscreen)
execute_process(COMMAND ${PROGRAM} -functions
                OUTPUT_VARIABLE listed ERROR_VARIABLE errors RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${PROGRAM} -functions failed (${result}):\n${errors}")
endif()

# One function a line: "name()".
string(REGEX MATCHALL "[A-Za-z_][A-Za-z0-9_]*\\(\\)" functions "${listed}")
if(NOT functions)
  message(FATAL_ERROR "${PROGRAM} -functions listed no test function:\n${listed}")
endif()
set(entries "")
foreach(call IN LISTS functions)
  string(REPLACE "()" "" function ${call})
  string(APPEND entries
    "add_test([[${NAME}.${function}]] [[${PROGRAM}]] [[${function}]])\n"
    "set_tests_properties([[${NAME}.${function}]] PROPERTIES ENVIRONMENT QT_QPA_PLATFORM=offscreen TIMEOUT 120)\n")
endforeach()
file(WRITE ${OUTPUT} "${entries}")
