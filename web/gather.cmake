# cmake -DSOURCE=web -DTARGET=build/web -DPROGRAM=build/BOAM.COM -P gather.cmake
set(player ${SOURCE}/node_modules/js-dos/dist)

file(REMOVE_RECURSE ${TARGET})
file(COPY ${SOURCE}/boam.js ${PROGRAM} DESTINATION ${TARGET})
file(COPY ${player}/js-dos.js ${player}/js-dos.css DESTINATION ${TARGET}/js-dos)
# The DOSBox engine only: the player loads nothing else from this folder.
file(COPY ${player}/emulators/emulators.js ${player}/emulators/wdosbox.js
          ${player}/emulators/wdosbox.wasm
     DESTINATION ${TARGET}/js-dos/emulators)

file(SIZE ${PROGRAM} size)
file(READ ${SOURCE}/index.html page)
string(REPLACE "@BOAM_COM_SIZE@" "${size}" page "${page}")
file(WRITE ${TARGET}/index.html "${page}")
