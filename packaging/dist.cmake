# SPDX-License-Identifier: MIT
# make dist: the release, every file named with the version, in
# build/dist (packaging/dist.sh). It takes the programs this build made, so
# it is there only where all of them are.
foreach(part boam_dos boam_windows boam_static_x86_64 boam_static_aarch64 machine_wasm web)
  if(NOT TARGET ${part})
    boam_leave_out("Release: not built, this build lacks ${part} (see above)")
    return()
  endif()
endforeach()
foreach(tool dpkg-buildpackage dh zip iconv)
  string(MAKE_C_IDENTIFIER "BOAM_${tool}" variable)
  find_program(${variable} ${tool})
  if(NOT ${variable})
    boam_leave_out("Release: not built, ${tool} is missing (tools/debian-packages.txt)")
    return()
  endif()
endforeach()

add_custom_target(dist
    COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/packaging/dist.sh ${CMAKE_CURRENT_SOURCE_DIR}
            ${PROJECT_BINARY_DIR} ${PROJECT_VERSION} ${BOAM_RELEASE_DATE}
    USES_TERMINAL VERBATIM)
add_dependencies(dist boam_dos boam_windows boam_static_x86_64 boam_static_aarch64 machine_wasm)
