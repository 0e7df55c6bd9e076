# The FreeRDP 3 build of scripts/build-freerdp3, for what links FreeRDP 3's
# own parsers (a test, a fuzz target): its root (with include/ and lib/) in
# KESTRUNE_FREERDP3_ROOT, found through KESTRUNE_FREERDP3_BIN or the script's
# cache; empty without one.
function(kestrune_find_freerdp3)
  if(DEFINED ENV{KESTRUNE_FREERDP3_BIN})
    set(bin "$ENV{KESTRUNE_FREERDP3_BIN}")
  else()
    execute_process(COMMAND ${PROJECT_SOURCE_DIR}/scripts/build-freerdp3 --where
                    OUTPUT_VARIABLE bin OUTPUT_STRIP_TRAILING_WHITESPACE
                    ERROR_QUIET RESULT_VARIABLE missing)
    if(missing)
      set(bin "")
    endif()
  endif()
  set(root "")
  if(bin)
    get_filename_component(found "${bin}/.." ABSOLUTE)
    if(EXISTS "${found}/include/freerdp3/freerdp/client/cmdline.h"
       AND EXISTS "${found}/lib/libfreerdp-client3.so" AND EXISTS "${found}/lib/libwinpr3.so")
      set(root "${found}")
    endif()
  endif()
  set(KESTRUNE_FREERDP3_ROOT "${root}" PARENT_SCOPE)
endfunction()
