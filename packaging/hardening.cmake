# The hardening Debian builds its packages with (dpkg-buildflags): stack
# protector, fortified libc calls, read-only relocations bound at start-up,
# position-independent executables. Sanitizer and fuzzing builds keep their
# own instrumentation instead.
if(NOT KESTRUNE_SANITIZE AND NOT KESTRUNE_FUZZ)
  include(CheckPIESupported)
  check_pie_supported()
  set(CMAKE_POSITION_INDEPENDENT_CODE ON)
  target_compile_options(kestrune_flags INTERFACE -fstack-protector-strong
                         -fstack-clash-protection -fcf-protection -Wformat -Werror=format-security
                         "$<$<NOT:$<CONFIG:Debug>>:-D_FORTIFY_SOURCE=2>")
  target_link_options(kestrune_flags INTERFACE -Wl,-z,relro -Wl,-z,now)
endif()
