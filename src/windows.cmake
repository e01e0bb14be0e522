# SPDX-License-Identifier: MIT
# Windows: the same sources, cross-compiled by mingw-w64 into boam.exe. It
# needs a compiler of its own, so it is a build of its own, configured with
# that compiler and run as a step of this one.
find_program(BOAM_MINGW_CXX x86_64-w64-mingw32-g++)
if(NOT BOAM_MINGW_CXX)
  boam_leave_out("boam.exe: not built, no mingw-w64 cross compiler (Debian package g++-mingw-w64-x86-64)")
  return()
endif()

include(ExternalProject)
string(REPLACE ";" "|" windows_warnings "${BOAM_WARNINGS}")
ExternalProject_Add(boam_windows
    SOURCE_DIR ${CMAKE_CURRENT_SOURCE_DIR}/platform/windows
    BINARY_DIR ${PROJECT_BINARY_DIR}/windows
    LIST_SEPARATOR |
    CMAKE_ARGS -DCMAKE_SYSTEM_NAME=Windows
               -DCMAKE_CXX_COMPILER=${BOAM_MINGW_CXX}
               -DCMAKE_BUILD_TYPE=Release
               -DBOAM_WARNINGS=${windows_warnings}
               -DBOAM_OUTPUT_DIR=${PROJECT_BINARY_DIR}
    BUILD_ALWAYS ON
    INSTALL_COMMAND ""
    BUILD_BYPRODUCTS ${PROJECT_BINARY_DIR}/boam.exe)
