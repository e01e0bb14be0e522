# SPDX-License-Identifier: MIT
# A program's size in bytes; with LIMIT, a larger one is an error.
file(SIZE ${FILE} size)
get_filename_component(name ${FILE} NAME)
message(STATUS "${name}: ${size} bytes")
if(DEFINED LIMIT AND size GREATER LIMIT)
  file(REMOVE ${FILE})
  message(FATAL_ERROR "${name}: ${size} bytes, more than its limit of ${LIMIT}")
endif()
