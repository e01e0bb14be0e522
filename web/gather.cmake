# SPDX-License-Identifier: MIT
# cmake -DSOURCE=web -DTARGET=build/web -DPROGRAM=build/BOAM.COM -DMACHINE=build/machine.wasm
#       -DBROTLI=/usr/bin/brotli -DVERSION=1.0.0 -DNODE=node -DPNMTOPNG=pnmtopng
#       [-DWINDOWS_PROGRAM=build/boam.exe] [-DRELEASE_DIR=dir]
#       -P gather.cmake
# RELEASE_DIR holds the files of a release, which the page then offers
# too, each with its size and SHA-256.
cmake_minimum_required(VERSION 3.25)

file(REMOVE_RECURSE ${TARGET})
# The page's own script and style go into index.html (tools/inline_page.mjs);
# of the page's sources only the manifest is a file of its own.
file(COPY ${SOURCE}/manifest.webmanifest ${PROGRAM} ${MACHINE} DESTINATION ${TARGET})
# The icons, at the two sizes an installed page needs.
foreach(size 192 512)
  execute_process(COMMAND ${NODE} ${SOURCE}/../tools/icon.mjs ${size}
                  COMMAND ${PNMTOPNG} -compression 9
                  OUTPUT_FILE ${TARGET}/icon-${size}.png RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "gather.cmake: the ${size} px icon could not be drawn")
  endif()
endforeach()
configure_file(${SOURCE}/../LICENSE ${TARGET}/LICENSE.txt COPYONLY)

# Every file the page loads is named by its content: NAME.HASH.EXT, HASH the
# first 16 hex digits of its SHA-256. Two builds' files can then stand on one
# host side by side, and a page, whoever serves it (its worker, the HTTP
# cache, the host in the middle of a deployment), gets the files it names,
# which are its own build's. Only index.html keeps its name, and names them;
# the downloads, the licenses and the service worker, which the page does not
# load, keep theirs. A file that names others is named once they are, with
# their new names in it. named_FILE is the new name of FILE.
function(name_by_content file)
  file(SHA256 ${TARGET}/${file} sum)
  string(SUBSTRING ${sum} 0 16 sum)
  get_filename_component(folder ${file} DIRECTORY)
  get_filename_component(stem ${file} NAME_WLE)
  get_filename_component(ending ${file} LAST_EXT)
  set(named "${stem}.${sum}${ending}")
  if(folder)
    set(named "${folder}/${named}")
  endif()
  file(RENAME ${TARGET}/${file} ${TARGET}/${named})
  set(named_${file} ${named} PARENT_SCOPE)
endfunction()
# BOAM.COM twice: under its own name to download, and as the machine's copy,
# named by its content like every other file the page loads.
file(SHA256 ${PROGRAM} sum)
string(SUBSTRING ${sum} 0 16 sum)
set(named_BOAM.COM BOAM.${sum}.COM)
configure_file(${PROGRAM} ${TARGET}/${named_BOAM.COM} COPYONLY)
foreach(file icon-192.png icon-512.png machine.wasm)
  name_by_content(${file})
endforeach()
file(READ ${TARGET}/manifest.webmanifest manifest)
foreach(size 192 512)
  string(REPLACE "\"icon-${size}.png\"" "\"${named_icon-${size}.png}\"" manifest "${manifest}")
endforeach()
file(WRITE ${TARGET}/manifest.webmanifest "${manifest}")
name_by_content(manifest.webmanifest)
file(READ ${SOURCE}/index.html page)
string(REPLACE "@VERSION@" "${VERSION}" page "${page}")
file(SIZE ${PROGRAM} size)
file(SHA256 ${PROGRAM} sum)
string(REPLACE "@BOAM_COM_SIZE@" "${size}" page "${page}")
string(REPLACE "@BOAM_COM_SHA256@" "${sum}" page "${page}")
# What the page downloads to start DOS, with the sizes its progress counts to
# and the SHA-256 it checks each against before it runs.
file(SIZE ${MACHINE} machine_size)
file(SHA256 ${MACHINE} machine_sum)
# Both are carried in the page too, in base64, so that a first visit asks
# the host for the page alone.
foreach(file MACHINE PROGRAM)
  execute_process(COMMAND ${NODE} -e "process.stdout.write(require('fs').readFileSync(process.argv[1]).toString('base64'))"
                          ${${file}} OUTPUT_VARIABLE base64_${file} RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "gather.cmake: ${${file}} could not be put into the page")
  endif()
endforeach()
string(REPLACE "@DOS_FILES@" "{ \"machine\": { \"url\": \"${named_machine.wasm}\", \"size\": ${machine_size}, \"sha256\": \"${machine_sum}\", \"bytes\": \"${base64_MACHINE}\" }, \"program\": { \"url\": \"${named_BOAM.COM}\", \"size\": ${size}, \"sha256\": \"${sum}\", \"bytes\": \"${base64_PROGRAM}\" } }" page "${page}")
# Every file the page names, by its new name.
foreach(file BOAM.COM icon-192.png manifest.webmanifest machine.wasm)
  string(REPLACE "@${file}@" "${named_${file}}" page "${page}")
endforeach()
if(page MATCHES "@[^@ \n]+[.][A-Za-z]+@")
  message(FATAL_ERROR "gather.cmake: index.html names a file that has no name in the build: ${CMAKE_MATCH_0}")
endif()
# The page's script and style, in the page, each allowed by its SHA-256 in
# the page's policy.
file(WRITE ${TARGET}/index.html.inline "${page}")
execute_process(COMMAND ${NODE} ${SOURCE}/../tools/inline_page.mjs ${SOURCE} ${TARGET}/index.html.inline
                RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "gather.cmake: the page's script and style could not be put into the page")
endif()
file(READ ${TARGET}/index.html.inline page)
file(REMOVE ${TARGET}/index.html.inline)
if(page MATCHES "@(PAGE_MODULE|FIRST_MODULE|LOAD_FAILURES|STYLE|SCRIPT_HASHES|STYLE_HASHES)@")
  message(FATAL_ERROR "gather.cmake: the page's ${CMAKE_MATCH_0} was not put into the page")
endif()
# boam.exe is offered where this build made it, and not spoken of elsewhere.
set(exe_item "")
if(WINDOWS_PROGRAM)
  file(COPY ${WINDOWS_PROGRAM} DESTINATION ${TARGET})
  file(SIZE ${WINDOWS_PROGRAM} size)
  file(SHA256 ${WINDOWS_PROGRAM} sum)
  set(exe_item "    <li><a href=\"boam.exe\" download>boam.exe</a> (${size} bytes), for 64-bit Windows:\n      run it from cmd, PowerShell or Windows Terminal, or double-click it.\n      <span class=\"sum\">SHA-256 <code>${sum}</code></span></li>")
endif()
string(REPLACE "@BOAM_EXE_ITEM@" "${exe_item}" page "${page}")

# What the service worker keeps of this build: every file so far, each with
# its SHA-256, written into the page, where the worker reads it. The page,
# which a host may add to, is known by the build's mark in it instead. The
# release's files, downloads of their own, stay out.
file(GLOB_RECURSE kept LIST_DIRECTORIES false RELATIVE ${TARGET} ${TARGET}/*)
list(SORT kept)
set(kept_files "")
set(kept_sums "")
foreach(name ${kept})
  file(SHA256 ${TARGET}/${name} sum)
  string(APPEND kept_files ", { \"url\": \"${name}\", \"sha256\": \"${sum}\" }")
  string(APPEND kept_sums "${sum}  ${name}\n")
endforeach()
string(SUBSTRING "${kept_files}" 2 -1 kept_files)
string(REPLACE "@KEPT_FILES@" "[${kept_files}]" page "${page}")

# What each file of a release is, by the end of its name.
set(release_kinds
    "[.]tar[.]gz$|the source, which builds all of them: <code>make run</code>, <code>make test</code>, <code>make dist</code>"
    "_amd64[.]deb$|a Debian package for x86-64, with the manual page: <code>apt install ./FILE</code>"
    "-linux-x86_64$|one static program for Linux on x86-64: <code>chmod +x FILE</code>, then run it"
    "-linux-aarch64$|one static program for Linux on 64-bit ARM, a Raspberry Pi among them"
    "^BOAM[.]ZIP$|a FreeDOS package: BOAM.COM with its documentation and its source"
    "-win64[.]zip$|boam.exe for 64-bit Windows, with its readme and license"
    "[.]orig[.]tar[.]gz$|the upstream part of the Debian source package: the source without debian/"
    "[.]debian[.]tar[.]xz$|the Debian part of the Debian source package: debian/"
    "[.]dsc$|the Debian source package: <code>dpkg-source -x FILE</code>, then <code>dpkg-buildpackage -b</code>"
    "_amd64[.]buildinfo$|what the Debian package was built with, so that a rebuild can be compared with it")
set(release_items "    <li>For Linux and other POSIX systems, build it from source:
      <code>make run</code> builds and starts it, <code>make test</code> tests it.</li>")
if(RELEASE_DIR)
  set(release_items "")
  file(GLOB release_files LIST_DIRECTORIES false RELATIVE ${RELEASE_DIR} ${RELEASE_DIR}/*)
  list(SORT release_files)
  foreach(name ${release_files})
    set(what "")
    foreach(kind ${release_kinds})
      string(REPLACE "|" ";" kind "${kind}")
      list(GET kind 0 ending)
      list(GET kind 1 text)
      if(name MATCHES "${ending}")
        string(REPLACE "FILE" "${name}" what "${text}")
      endif()
    endforeach()
    if(NOT what)
      message(FATAL_ERROR "gather.cmake: no description for the release file ${name}")
    endif()
    file(COPY ${RELEASE_DIR}/${name} DESTINATION ${TARGET})
    file(SIZE ${RELEASE_DIR}/${name} size)
    file(SHA256 ${RELEASE_DIR}/${name} sum)
    string(APPEND release_items "    <li><a href=\"${name}\" download>${name}</a> (${size} bytes), ${what}.
      <span class=\"sum\">SHA-256 <code>${sum}</code></span></li>\n")
  endforeach()
  string(STRIP "${release_items}" release_items)
  set(release_items "    ${release_items}")
endif()
string(REPLACE "@RELEASE_ITEMS@" "${release_items}" page "${page}")

# The build's mark: the sum of all it keeps, the page among them.
string(SHA256 build_id "${kept_sums}${page}")
string(REPLACE "@BUILD_ID@" "${build_id}" page "${page}")
# The worker is the same for every build: it learns each build from its page.
configure_file(${SOURCE}/service_worker.js ${TARGET}/service_worker.js COPYONLY)
file(WRITE ${TARGET}/index.html "${page}")

# A run bit on the programs alone, whatever the files they were copied from had.
file(GLOB_RECURSE served ${TARGET}/*)
file(CHMOD ${served} FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
file(GLOB programs ${TARGET}/BOAM.COM ${TARGET}/boam.exe ${TARGET}/*-linux-*)
if(programs)
  file(CHMOD ${programs} FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ
       GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
endif()

# Each file also precompressed beside it, as brotli and as gzip, for the
# static hosts that serve the one the browser takes in its place
# (tools/serve_web.mjs does, as nginx's brotli_static and gzip_static do);
# a copy that saves less than an eighth of its file, as of one compressed
# already, is left out, and the host sends the file itself.
foreach(file ${served})
  file(SIZE ${file} size)
  math(EXPR worth "${size} * 7 / 8")
  foreach(compress "${BROTLI};--best;--keep;--force|br" "gzip;-9;--keep;--no-name;--force|gz")
    string(REPLACE "|" ";" compress "${compress}")
    list(POP_BACK compress ending)
    execute_process(COMMAND ${compress} ${file} RESULT_VARIABLE failed)
    if(failed)
      file(REMOVE ${TARGET}/index.html) # so that the next build gathers again
      message(FATAL_ERROR "${compress} could not compress ${file}")
    endif()
    file(SIZE ${file}.${ending} compressed_size)
    if(compressed_size GREATER worth)
      file(REMOVE ${file}.${ending})
    else()
      file(CHMOD ${file}.${ending} FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
    endif()
  endforeach()
endforeach()
