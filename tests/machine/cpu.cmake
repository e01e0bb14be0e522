# SPDX-License-Identifier: MIT
# The processor instruction by instruction, on each model.
add_executable(cpu_tests ${CMAKE_CURRENT_LIST_DIR}/cpu_test.cpp)
target_link_libraries(cpu_tests PRIVATE machine_cpu GTest::gtest_main)
target_compile_options(cpu_tests PRIVATE ${BOAM_WARNINGS} ${BOAM_SANITIZERS})
gtest_discover_tests(cpu_tests NO_PRETTY_VALUES PROPERTIES ${in_scratch})
