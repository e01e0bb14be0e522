# SPDX-License-Identifier: MIT
# DOS: the same sources, compiled by clang for wasm32 and linked by wasm-ld
# with no C library, then translated to 8086 code by our own translator
# (build/wasm_to_8086) and assembled by nasm into a flat .COM image that runs
# on every x86 from the 8086. The platform backend's DOS services are the
# module's imports, each of which the translator makes one interrupt 21h call.
find_program(BOAM_CLANG NAMES clang clang-14)
find_program(BOAM_WASM_LD NAMES wasm-ld wasm-ld-14)
find_program(BOAM_NASM nasm)
if(NOT BOAM_CLANG OR NOT BOAM_WASM_LD OR NOT BOAM_NASM)
  boam_leave_out("BOAM.COM: not built, it needs clang, wasm-ld and nasm (Debian packages clang, lld and nasm)")
  return()
endif()
if(NOT EXISTS ${PROJECT_SOURCE_DIR}/wasm_to_8086/CMakeLists.txt)
  boam_leave_out("BOAM.COM: not built, this source has no translator (wasm_to_8086/)")
  return()
endif()

# Size first: the translator makes each wasm instruction a few 8086 ones.
# Optimised as one program at link time (the objects are bitcode, wasm-ld
# optimises them together): a fifth smaller than object by object.
# The stub headers give the compiler's own <stdint.h> and <stdarg.h> the
# names the sources use; there is no C++ library for wasm32.
set(dos_flags --target=wasm32 -std=c++20 -Oz -flto -ffreestanding -nostdlib -fno-exceptions
              -fno-rtti -fno-threadsafe-statics ${BOAM_WARNINGS}
              -isystem ${CMAKE_CURRENT_SOURCE_DIR}/platform/dos/include
              -I${CMAKE_CURRENT_SOURCE_DIR})
boam_clang_objects(dos_objects ${CMAKE_CURRENT_BINARY_DIR}/dos FLAGS ${dos_flags}
                   SOURCES ${PROGRAM_SOURCES} ${CMAKE_CURRENT_SOURCE_DIR}/platform/dos/platform.cpp)

# One page of linear memory, the 64 KiB of the .COM's data segment; the
# stack is the program's 4 KiB, the rest is its data.
set(dos_wasm ${PROJECT_BINARY_DIR}/BOAM.wasm)
add_custom_command(OUTPUT ${dos_wasm}
    COMMAND ${BOAM_WASM_LD} --no-entry --export=_start --gc-sections -z stack-size=4096
            --initial-memory=65536 --max-memory=65536 ${dos_objects} -o ${dos_wasm}
    DEPENDS ${dos_objects}
    COMMENT "Linking BOAM.COM's program as wasm32: BOAM.wasm"
    VERBATIM)

set(dos_com ${PROJECT_BINARY_DIR}/BOAM.COM)
add_custom_command(OUTPUT ${dos_com} ${PROJECT_BINARY_DIR}/BOAM.asm ${PROJECT_BINARY_DIR}/BOAM.lst
    COMMAND wasm_to_8086 ${dos_wasm} ${PROJECT_BINARY_DIR}/BOAM.asm
    COMMAND ${BOAM_NASM} -f bin -o ${dos_com} -l ${PROJECT_BINARY_DIR}/BOAM.lst
            ${PROJECT_BINARY_DIR}/BOAM.asm
    COMMAND ${CMAKE_COMMAND} -DFILE=${dos_com} -DLIMIT=8192
            -P ${CMAKE_CURRENT_SOURCE_DIR}/print_size.cmake
    DEPENDS ${dos_wasm} wasm_to_8086 ${CMAKE_CURRENT_SOURCE_DIR}/print_size.cmake
    COMMENT "Translating BOAM.wasm to 8086 code and assembling BOAM.COM"
    VERBATIM)
add_custom_target(boam_dos_com ALL DEPENDS ${dos_com})

# The name the tests, the page and the release know BOAM.COM by, with its
# file for $<TARGET_FILE:boam_dos>; depending on it builds it.
add_executable(boam_dos IMPORTED GLOBAL)
set_target_properties(boam_dos PROPERTIES IMPORTED_LOCATION ${dos_com})
add_dependencies(boam_dos boam_dos_com)
