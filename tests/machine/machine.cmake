# SPDX-License-Identifier: MIT
# The machine's tests: the processor (cpu.cmake), the screen and the keys,
# DOS's console through small programs, and build/dosrun running BOAM.COM.
include(machine/cpu.cmake OPTIONAL)

add_executable(machine_tests machine/screen_test.cpp machine/console_test.cpp)
target_link_libraries(machine_tests PRIVATE machine_dos GTest::gtest_main)
target_compile_options(machine_tests PRIVATE ${BOAM_SANITIZERS})
target_link_options(machine_tests PRIVATE ${BOAM_SANITIZERS})
gtest_discover_tests(machine_tests NO_PRETTY_VALUES TEST_PREFIX machine. PROPERTIES ${in_scratch})

if(TARGET boam_dos)
  add_executable(dosrun_tests machine/dosrun_test.cpp process.cpp)
  target_link_libraries(dosrun_tests PRIVATE GTest::gtest_main util)
  target_compile_definitions(dosrun_tests PRIVATE BOAM_PATH="$<TARGET_FILE:boam>"
                             BOAM_COM_PATH="$<TARGET_FILE:boam_dos>"
                             DOSRUN_PATH="$<TARGET_FILE:dosrun>"
                             CPUIS_COM_PATH="${CPUIS_COM_PATH}"
                             FUZZ_CORPUS_PATH="${CMAKE_CURRENT_SOURCE_DIR}/fuzz/corpus")
  add_dependencies(dosrun_tests boam boam_dos dosrun CPUIS_dos)
  gtest_discover_tests(dosrun_tests NO_PRETTY_VALUES TEST_PREFIX dosrun. PROPERTIES ${in_scratch})
  include(machine/cputest.cmake OPTIONAL)
endif()

# The wasm32 module in Node, as the page meets it.
if(TARGET machine_wasm AND TARGET boam_dos)
  find_program(BOAM_NODE node)
  add_test(NAME machine_wasm COMMAND ${BOAM_NODE} --test ${CMAKE_CURRENT_SOURCE_DIR}/machine/wasm.test.mjs)
  set_tests_properties(machine_wasm PROPERTIES ENVIRONMENT
      "MACHINE_WASM_PATH=${PROJECT_BINARY_DIR}/machine.wasm;BOAM_COM_PATH=$<TARGET_FILE:boam_dos>")
endif()
