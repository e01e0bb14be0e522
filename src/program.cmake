# SPDX-License-Identifier: MIT
# The program and the run-time: the same sources for every system.
set(PROGRAM_SOURCES
    boam/main.cpp
    boam/show_result.cpp
    duv/add_and_announce.cpp
    runtime/streams.cpp
    runtime/read.cpp
    runtime/discard.cpp
    runtime/scan_decimal.cpp
    runtime/write.cpp
    runtime/print.cpp
    runtime/start.cpp)
list(TRANSFORM PROGRAM_SOURCES PREPEND ${CMAKE_CURRENT_LIST_DIR}/)
