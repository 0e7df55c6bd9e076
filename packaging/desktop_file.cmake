# Writes kestrune.desktop for the prefix being installed to, at install time,
# so that "cmake --install --prefix" and packaging name the right executable.
# Takes KESTRUNE_DESKTOP_IN, KESTRUNE_DESKTOP_OUT and CMAKE_INSTALL_PREFIX.
set(exec "${CMAKE_INSTALL_PREFIX}/bin/kestrune")
if(exec MATCHES "[\"`$\\\\%\n]")
  message(FATAL_ERROR "kestrune.desktop cannot name an executable under ${CMAKE_INSTALL_PREFIX}: "
                      "choose a prefix without quotes, backslashes, \$, ` or %")
endif()
if(exec MATCHES "[ \t'<>~|&;*?#()]")
  set(exec "\"${exec}\"")
endif()
set(KESTRUNE_EXEC "${exec}")
configure_file("${KESTRUNE_DESKTOP_IN}" "${KESTRUNE_DESKTOP_OUT}" @ONLY)
