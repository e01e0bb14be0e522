# SPDX-License-Identifier: MIT
# Linux: the host program as one static file for each processor, on musl
# (src/platform/posix/static/). x86-64 with the system's g++, aarch64 with
# Debian's cross compiler; each is a build of its own, run as a step of this
# one, like boam.exe.
include(ExternalProject)
string(REPLACE ";" "|" static_warnings "${BOAM_WARNINGS}")

# processor, compiler, musl's triplet.
set(static_programs "x86_64|g++|x86_64-linux-musl"
                    "aarch64|aarch64-linux-gnu-g++|aarch64-linux-musl")
foreach(program ${static_programs})
  string(REPLACE "|" ";" program "${program}")
  list(GET program 0 processor)
  list(GET program 1 compiler)
  list(GET program 2 triplet)
  find_program(BOAM_STATIC_CXX_${processor} ${compiler})
  if(NOT BOAM_STATIC_CXX_${processor} OR NOT EXISTS /usr/lib/${triplet}/libc.a)
    boam_leave_out("boam-linux-${processor}: not built, it needs ${compiler} and musl for ${processor} (Debian packages in tools/debian-packages.txt)")
    continue()
  endif()
  set(name boam-${PROJECT_VERSION}-linux-${processor})
  ExternalProject_Add(boam_static_${processor}
      SOURCE_DIR ${CMAKE_CURRENT_SOURCE_DIR}/platform/posix/static
      BINARY_DIR ${PROJECT_BINARY_DIR}/static-${processor}
      LIST_SEPARATOR |
      CMAKE_ARGS -DCMAKE_CXX_COMPILER=${BOAM_STATIC_CXX_${processor}}
                 -DCMAKE_BUILD_TYPE=Release
                 -DMUSL_TRIPLET=${triplet}
                 -DBOAM_WARNINGS=${static_warnings}
                 -DBOAM_OUTPUT_NAME=${name}
                 -DBOAM_OUTPUT_DIR=${PROJECT_BINARY_DIR}
      BUILD_ALWAYS ON
      INSTALL_COMMAND ""
      BUILD_BYPRODUCTS ${PROJECT_BINARY_DIR}/${name})
endforeach()
