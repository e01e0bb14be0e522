# SPDX-License-Identifier: MIT
# CPUTEST.COM, the processor test program of machine/cputest/, and the
# comparison of what it prints on DOSBox, on DOSBox-X and on build/dosrun
# (machine/processor.test.mjs). Included from tests/ where BOAM.COM is built.
set(cputest_sources start.S exec.S forms.S cputest.cpp operands.cpp output.cpp departures.cpp)
list(TRANSFORM cputest_sources PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/machine/cputest/)
add_executable(cputest_dos ${cputest_sources})
target_compile_options(cputest_dos PRIVATE -m16 -march=i386
                       $<$<COMPILE_LANGUAGE:CXX>:-Os -ffreestanding -fno-exceptions -fno-rtti
                       -fno-pic -fno-asynchronous-unwind-tables -fno-stack-protector
                       -fno-threadsafe-statics ${BOAM_WARNINGS}>)
target_link_options(cputest_dos PRIVATE -m16 -nostdlib -static
                    -Wl,-T,${CMAKE_CURRENT_SOURCE_DIR}/dos/aid.ld)
set_target_properties(cputest_dos PROPERTIES OUTPUT_NAME CPUTEST SUFFIX .COM
                      LINK_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/dos/aid.ld)

set(cputest_environment CPUTEST_PATH=$<TARGET_FILE:cputest_dos>
    JS_DOS_DIST=${PROJECT_SOURCE_DIR}/web/node_modules/js-dos/dist)
if(TARGET dosrun)
  list(APPEND cputest_environment DOSRUN_PATH=$<TARGET_FILE:dosrun>)
endif()
add_test(NAME machine_processor
         COMMAND node --test ${CMAKE_CURRENT_SOURCE_DIR}/machine/processor.test.mjs)
set_tests_properties(machine_processor PROPERTIES ENVIRONMENT "${cputest_environment}")
