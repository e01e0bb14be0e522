# SPDX-License-Identifier: MIT
# The translator judged against gcc on csmith's random C programs
# (csmith/judge.sh): the fixed seeds below in every test run, random ones in
# make fuzz (the target csmith_tools builds what it needs).
if(NOT TARGET boam_dos)
  return()
endif()
find_program(BOAM_CSMITH csmith)
find_program(BOAM_GCC gcc)
if(NOT BOAM_CSMITH OR NOT EXISTS /usr/include/csmith/csmith.h)
  boam_leave_out("csmith tests: not built, they need csmith and its headers (Debian packages csmith and libcsmith-dev)")
  return()
endif()
# The host's build is ILP32, as wasm32 is: a program's checksum may hang on
# the size of a long or of a pointer.
set(probe ${CMAKE_CURRENT_BINARY_DIR}/csmith/probe)
file(MAKE_DIRECTORY ${probe})
file(WRITE ${probe}/probe.c "#include <stdint.h>\n#include <stdio.h>\nint main(void) { return 0; }\n")
if(BOAM_GCC)
  execute_process(COMMAND ${BOAM_GCC} -m32 ${probe}/probe.c -o ${probe}/probe
                  RESULT_VARIABLE probe_failed OUTPUT_QUIET ERROR_QUIET)
endif()
if(NOT BOAM_GCC OR probe_failed)
  boam_leave_out("csmith tests: not built, gcc -m32 cannot build a program (Debian package g++-12-multilib)")
  return()
endif()

set(csmith_work ${CMAKE_CURRENT_BINARY_DIR}/csmith)
file(GENERATE OUTPUT ${csmith_work}/tools.sh CONTENT
"CSMITH=${BOAM_CSMITH}
GCC=${BOAM_GCC}
CLANG=${BOAM_CLANG}
WASM_LD=${BOAM_WASM_LD}
TRANSLATOR=$<TARGET_FILE:wasm_to_8086>
NASM=${BOAM_NASM}
DOSRUN=$<TARGET_FILE:dosrun>
HERE=${CMAKE_CURRENT_SOURCE_DIR}/csmith
")
add_custom_target(csmith_tools DEPENDS wasm_to_8086 dosrun)

# Seeds whose programs take the machine a few seconds at most; the ones
# between that csmith makes into programs that run for minutes are left out.
# The last one is a program make fuzz found the translation of wrong.
set(csmith_seeds 1 2 3 4 5 6 7 8 9 10 12 13 14 15 16 17 18 19 20 21 22 23 24 25 26 27 28 29
                 31 32 33 34 35 36 37 38 39 40 41 44 45 46 47 48 49 50 51 52 53 54 55 56 58
                 59 60 61 62 63 64 65 66 67 68 69 70 1798853529)
foreach(seed ${csmith_seeds})
  add_test(NAME csmith.${seed}
           COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/csmith/judge.sh ${csmith_work}/${seed}
                   ${csmith_work}/tools.sh ${seed})
  set_tests_properties(csmith.${seed} PROPERTIES ${in_scratch})
endforeach()
