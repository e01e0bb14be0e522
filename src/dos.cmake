# DOS: the same sources, compiled by the same g++ for 16-bit real mode and
# linked into a flat .COM image.
set(DOS_FLAGS -m16 -march=i386 -Os -ffreestanding -fno-exceptions -fno-rtti
              -fno-asynchronous-unwind-tables -fno-pic -fno-stack-protector
              -fno-threadsafe-statics -ffunction-sections -fdata-sections)
set(DOS_LINKER_SCRIPT ${CMAKE_CURRENT_SOURCE_DIR}/platform/dos/boam.ld)

add_executable(boam_dos ${PROGRAM_SOURCES} platform/dos/platform.cpp platform/dos/crt0.S)
target_include_directories(boam_dos PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
target_compile_options(boam_dos PRIVATE ${DOS_FLAGS}
                       $<$<COMPILE_LANGUAGE:CXX>:${BOAM_WARNINGS}>)
target_link_options(boam_dos PRIVATE -m16 -nostdlib -static -Wl,--gc-sections
                    -Wl,-T,${DOS_LINKER_SCRIPT} -Wl,-Map,${PROJECT_BINARY_DIR}/BOAM.map)
set_target_properties(boam_dos PROPERTIES
    OUTPUT_NAME BOAM SUFFIX .COM
    RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}
    LINK_DEPENDS ${DOS_LINKER_SCRIPT})
add_custom_command(TARGET boam_dos POST_BUILD
    COMMAND ${CMAKE_COMMAND} -DFILE=$<TARGET_FILE:boam_dos>
            -P ${CMAKE_CURRENT_SOURCE_DIR}/print_size.cmake
    VERBATIM)
