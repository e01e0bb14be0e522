# SPDX-License-Identifier: MIT
# The machine as a wasm32 module, build/machine.wasm, compiled by clang and
# linked by wasm-ld with no C library: freestanding, and built from the same
# sources as build/dosrun.
find_program(BOAM_CLANG NAMES clang clang-14)
find_program(BOAM_WASM_LD NAMES wasm-ld wasm-ld-14)
if(NOT BOAM_CLANG OR NOT BOAM_WASM_LD)
  boam_leave_out("machine.wasm: not built, it needs clang and wasm-ld (Debian packages clang and lld)")
  return()
endif()

set(wasm_sources ${MACHINE_CPU_SOURCES} ${MACHINE_SCREEN_SOURCES} ${MACHINE_DOS_SOURCES}
                 ${CMAKE_CURRENT_SOURCE_DIR}/wasm/face.cpp)
# Bulk memory makes the compiler's block moves and fills instructions, not
# calls into a C library that is not there.
set(wasm_flags --target=wasm32 -std=c++20 -Oz -ffreestanding -nostdlib -fno-exceptions
               -fno-rtti -mbulk-memory -fvisibility=hidden -Wall -Wextra -Wconversion
               -Wsign-conversion -Werror -I${PROJECT_SOURCE_DIR})
boam_clang_objects(wasm_objects ${CMAKE_CURRENT_BINARY_DIR}/wasm FLAGS ${wasm_flags}
                   SOURCES ${wasm_sources})
add_custom_command(OUTPUT ${PROJECT_BINARY_DIR}/machine.wasm
    COMMAND ${BOAM_WASM_LD} --no-entry --strip-all --gc-sections -z stack-size=65536
            ${wasm_objects} -o ${PROJECT_BINARY_DIR}/machine.wasm
    DEPENDS ${wasm_objects}
    COMMENT "Linking the machine as wasm32: machine.wasm"
    VERBATIM)
add_custom_target(machine_wasm ALL DEPENDS ${PROJECT_BINARY_DIR}/machine.wasm)
