# SPDX-License-Identifier: MIT
# Writes OUTPUT, a C++ file that holds each of SOURCES as a raw string.
set(text "// Made by embed.cmake from the run-time's .asm files.\n#include \"wasm_to_8086/emitter.h\"\n\nnamespace wasm_to_8086 {\n\nconst char* const runtime_files[] = {\n")
set(count 0)
foreach(source ${SOURCES})
  file(READ ${source} content)
  string(APPEND text "R\"asm(${content})asm\",\n")
  math(EXPR count "${count} + 1")
endforeach()
string(APPEND text "};\n\nconst std::size_t runtime_file_count = ${count};\n\n} // namespace wasm_to_8086\n")
file(WRITE ${OUTPUT} "${text}")
