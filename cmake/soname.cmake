# library_soname(VAR NAME [HINT_DIR...]): in VAR, the SONAME of the shared library NAME (as
# find_library finds libNAME.so), the name a room gives rt::SharedLibrary to open it when first
# needed (runtime/core/shared_library.h) instead of linking it.
function(library_soname var name)
  find_library(${var}_FILE NAMES ${name} HINTS ${ARGN})
  if(NOT ${var}_FILE)
    message(FATAL_ERROR "lib${name}.so not found")
  endif()
  execute_process(COMMAND ${CMAKE_OBJDUMP} -p ${${var}_FILE} OUTPUT_VARIABLE dump
                  RESULT_VARIABLE failed)
  string(REGEX MATCH "SONAME +([^ \n]+)" found "${dump}")
  if(failed OR NOT CMAKE_MATCH_1)
    message(FATAL_ERROR "no SONAME in ${${var}_FILE}")
  endif()
  set(${var} ${CMAKE_MATCH_1} PARENT_SCOPE)
endfunction()
