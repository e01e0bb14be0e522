# cmake -DSOURCE=web -DTARGET=build/web -DPROGRAM=build/BOAM.COM -DBROTLI=/usr/bin/brotli
#       [-DWINDOWS_PROGRAM=build/boam.exe] -P gather.cmake
set(engine ${SOURCE}/node_modules/js-dos/dist/emulators)

file(REMOVE_RECURSE ${TARGET})
# The page's own ES modules: every .js file beside index.html.
file(GLOB page_modules ${SOURCE}/*.js)
file(COPY ${page_modules} ${SOURCE}/style.css ${PROGRAM} DESTINATION ${TARGET})
# The DOSBox engine of the js-dos package, and nothing else of it.
file(COPY ${engine}/emulators.js ${engine}/wdosbox.js ${engine}/wdosbox.wasm
     DESTINATION ${TARGET}/engine)

file(READ ${SOURCE}/index.html page)
file(SIZE ${PROGRAM} size)
string(REPLACE "@BOAM_COM_SIZE@" "${size}" page "${page}")
# The page's modules, fetched at once rather than one import after another.
set(preloads "")
foreach(module ${page_modules})
  get_filename_component(name ${module} NAME)
  string(APPEND preloads "  <link rel=\"modulepreload\" href=\"${name}\">\n")
endforeach()
string(STRIP "${preloads}" preloads)
string(REPLACE "@MODULE_PRELOADS@" "  ${preloads}" page "${page}")
# What the page downloads to start DOS, with the sizes its progress counts to.
file(SIZE ${engine}/wdosbox.wasm wasm_size)
file(SIZE ${engine}/wdosbox.js worker_size)
string(REPLACE "@DOS_FILES@" "{ \"wasm\": { \"url\": \"engine/wdosbox.wasm\", \"size\": ${wasm_size} }, \"worker\": { \"url\": \"engine/wdosbox.js\", \"size\": ${worker_size} }, \"program\": { \"url\": \"BOAM.COM\", \"size\": ${size} } }" page "${page}")
# boam.exe is offered where this build made it, and not spoken of elsewhere.
set(exe_item "")
if(WINDOWS_PROGRAM)
  file(COPY ${WINDOWS_PROGRAM} DESTINATION ${TARGET})
  file(SIZE ${WINDOWS_PROGRAM} size)
  set(exe_item "    <li><a href=\"boam.exe\" download>boam.exe</a> (${size} bytes), for 64-bit Windows:\n      run it from cmd, PowerShell or Windows Terminal, or double-click it.</li>")
endif()
string(REPLACE "@BOAM_EXE_ITEM@" "${exe_item}" page "${page}")
file(WRITE ${TARGET}/index.html "${page}")

# Each file also precompressed beside it, as brotli and as gzip, for the
# static hosts that serve the one the browser takes in its place
# (tools/serve_web.mjs does, as nginx's brotli_static and gzip_static do).
file(GLOB_RECURSE served ${TARGET}/*)
foreach(file ${served})
  foreach(compress "${BROTLI};--best;--keep;--force" "gzip;-9;--keep;--no-name;--force")
    execute_process(COMMAND ${compress} ${file} RESULT_VARIABLE failed)
    if(failed)
      file(REMOVE ${TARGET}/index.html) # so that the next build gathers again
      message(FATAL_ERROR "${compress} could not compress ${file}")
    endif()
  endforeach()
endforeach()
