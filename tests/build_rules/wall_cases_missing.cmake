# Fails naming the folders and system libraries (FOLDER:LIBRARY items of
# MISSING) that no case of tests/build_rules/CMakeLists.txt puts together.
#
#   cmake "-DMISSING=FOLDER:LIBRARY;..." -P wall_cases_missing.cmake
if(MISSING)
  list(JOIN MISSING ", " missing)
  message(FATAL_ERROR "no wall_case line for: ${missing}")
endif()
