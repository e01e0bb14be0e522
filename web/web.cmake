# SPDX-License-Identifier: MIT
# The web page: index.html, its modules and style, BOAM.COM, boam.exe where it is built,
# and the DOS machine it runs BOAM.COM on, machine.wasm, gathered into build/web (make web).
if(NOT TARGET boam_dos)
  return()
endif()
if(NOT TARGET machine_wasm)
  boam_leave_out("Web page: not built, machine.wasm is not (it needs clang and wasm-ld)")
  return()
endif()

find_program(BROTLI brotli)
if(NOT BROTLI)
  boam_leave_out("Web page: not built, brotli is not installed (Debian package brotli)")
  return()
endif()
# The icons are drawn by Node and made PNG files by netpbm's pnmtopng.
find_program(BOAM_NODE node)
find_program(BOAM_PNMTOPNG pnmtopng)
if(NOT BOAM_NODE OR NOT BOAM_PNMTOPNG)
  boam_leave_out("Web page: not built, it needs node and pnmtopng (Debian package netpbm)")
  return()
endif()

set(web_programs boam_dos machine_wasm)
set(windows_program "")
if(TARGET boam_windows)
  list(APPEND web_programs boam_windows)
  set(windows_program -DWINDOWS_PROGRAM=${PROJECT_BINARY_DIR}/boam.exe)
endif()
# Gathered again only when a file of the page or a program changed.
file(GLOB page_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/web/*.js
     ${CMAKE_CURRENT_SOURCE_DIR}/web/*.html ${CMAKE_CURRENT_SOURCE_DIR}/web/*.css
     ${CMAKE_CURRENT_SOURCE_DIR}/web/*.webmanifest
     ${CMAKE_CURRENT_SOURCE_DIR}/LICENSE ${CMAKE_CURRENT_SOURCE_DIR}/tools/icon.mjs
     ${CMAKE_CURRENT_SOURCE_DIR}/tools/inline_page.mjs)
add_custom_command(OUTPUT ${PROJECT_BINARY_DIR}/web/index.html
    COMMAND ${CMAKE_COMMAND} -DSOURCE=${CMAKE_CURRENT_SOURCE_DIR}/web
            -DTARGET=${PROJECT_BINARY_DIR}/web -DPROGRAM=$<TARGET_FILE:boam_dos>
            -DMACHINE=${PROJECT_BINARY_DIR}/machine.wasm
            -DBROTLI=${BROTLI} -DVERSION=${PROJECT_VERSION}
            -DNODE=${BOAM_NODE} -DPNMTOPNG=${BOAM_PNMTOPNG}
            ${windows_program} -P ${CMAKE_CURRENT_SOURCE_DIR}/web/gather.cmake
    DEPENDS ${web_programs} ${PROJECT_BINARY_DIR}/machine.wasm ${page_sources}
            ${CMAKE_CURRENT_SOURCE_DIR}/web/gather.cmake
    COMMENT "Gathering the web page into ${PROJECT_BINARY_DIR}/web"
    VERBATIM)
add_custom_target(web ALL DEPENDS ${PROJECT_BINARY_DIR}/web/index.html)
