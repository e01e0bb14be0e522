# The web page: index.html, boam.js, BOAM.COM, boam.exe where it is built,
# and the js-dos files it needs, gathered into build/web (make web).
if(NOT TARGET boam_dos)
  return()
endif()
if(NOT EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/web/node_modules/js-dos)
  boam_leave_out("Web page: not built, js-dos is not installed (make setup runs npm ci in web/)")
  return()
endif()

set(web_programs boam_dos)
set(windows_program "")
if(TARGET boam_windows)
  list(APPEND web_programs boam_windows)
  set(windows_program -DWINDOWS_PROGRAM=${PROJECT_BINARY_DIR}/boam.exe)
endif()
add_custom_target(web ALL
    COMMAND ${CMAKE_COMMAND} -DSOURCE=${CMAKE_CURRENT_SOURCE_DIR}/web
            -DTARGET=${PROJECT_BINARY_DIR}/web -DPROGRAM=$<TARGET_FILE:boam_dos>
            ${windows_program} -P ${CMAKE_CURRENT_SOURCE_DIR}/web/gather.cmake
    DEPENDS ${web_programs}
    COMMENT "Gathering the web page into ${PROJECT_BINARY_DIR}/web"
    VERBATIM)
