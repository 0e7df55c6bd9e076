# Writes kestrune.desktop for the launcher at KESTRUNE_LAUNCHER, at install
# time, so that "cmake --install --prefix" and packaging name the right
# executable. Takes KESTRUNE_DESKTOP_IN, KESTRUNE_DESKTOP_OUT and
# KESTRUNE_LAUNCHER.
set(exec "${KESTRUNE_LAUNCHER}")
if(exec MATCHES "[\"`$\\\\%\n]")
  message(FATAL_ERROR "kestrune.desktop cannot name the executable ${KESTRUNE_LAUNCHER}: "
                      "choose a prefix without quotes, backslashes, \$, ` or %")
endif()
# TryExec is a plain path; Exec is quoted where the path holds a character
# that the desktop entry's command line reserves.
set(KESTRUNE_TRY_EXEC "${exec}")
if(exec MATCHES "[ \t'<>~|&;*?#()]")
  set(exec "\"${exec}\"")
endif()
set(KESTRUNE_EXEC "${exec}")
# Mode 644 whatever the checkout's umask made of the template's.
configure_file("${KESTRUNE_DESKTOP_IN}" "${KESTRUNE_DESKTOP_OUT}" @ONLY
               FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
