# SPDX-License-Identifier: MIT
# DOS: the same sources, compiled by the same g++ for 16-bit real mode and
# linked into a flat .COM image.
# Every 32-bit operation costs a prefix byte in 16-bit code, so the flags
# favour size: register arguments, no frame pointer, whole-program
# optimisation at link time.
set(DOS_FLAGS -m16 -march=i386 -ffreestanding -fno-exceptions -fno-rtti
              -fno-asynchronous-unwind-tables -fno-pic -fno-stack-protector
              -fno-threadsafe-statics -ffunction-sections -fdata-sections
              -Oz -flto -mregparm=3 -mpreferred-stack-boundary=2 -fomit-frame-pointer
              -fno-move-loop-invariants -fno-shrink-wrap)

# g++ -m16 needs the 32-bit headers of its own library. Asked at every
# configure, so that installing them is noticed.
include(CheckCXXSourceCompiles)
set(CMAKE_REQUIRED_FLAGS "-m16 -ffreestanding")
set(CMAKE_REQUIRED_QUIET ON)
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)
unset(BOAM_HAVE_16BIT_HEADERS CACHE)
check_cxx_source_compiles("#include <cstdint>\nstd::uint16_t word;" BOAM_HAVE_16BIT_HEADERS)
unset(CMAKE_TRY_COMPILE_TARGET_TYPE)
if(NOT BOAM_HAVE_16BIT_HEADERS)
  boam_leave_out("BOAM.COM: not built, g++ -m16 lacks its 32-bit headers (Debian package g++-12-multilib)")
  return()
endif()

set(DOS_LINKER_SCRIPT ${CMAKE_CURRENT_SOURCE_DIR}/platform/dos/boam.ld)

add_executable(boam_dos ${PROGRAM_SOURCES} platform/dos/platform.cpp platform/dos/crt0.S)
target_include_directories(boam_dos PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
target_compile_options(boam_dos PRIVATE ${DOS_FLAGS}
                       $<$<COMPILE_LANGUAGE:CXX>:${BOAM_WARNINGS}>)
target_link_options(boam_dos PRIVATE ${DOS_FLAGS} -nostdlib -static -Wl,--gc-sections
                    -Wl,-T,${DOS_LINKER_SCRIPT} -Wl,-Map,${PROJECT_BINARY_DIR}/BOAM.map)
set_target_properties(boam_dos PROPERTIES
    OUTPUT_NAME BOAM SUFFIX .COM
    RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}
    LINK_DEPENDS ${DOS_LINKER_SCRIPT})
add_custom_command(TARGET boam_dos POST_BUILD
    COMMAND ${CMAKE_COMMAND} -DFILE=$<TARGET_FILE:boam_dos>
            -P ${CMAKE_CURRENT_SOURCE_DIR}/print_size.cmake
    VERBATIM)
