# Checks every include of the sources under ROOT against the wall's table
# (TABLE, written by wall.cmake): no include path climbs with "." or "..",
# and a file of a table folder includes only its own folder and those of its
# row. Touches STAMP when all hold; else names each offending include and
# fails.
#
#   cmake -DTABLE=FILE -DROOT=DIR [-DSTAMP=FILE] -P include_check.cmake
cmake_minimum_required(VERSION 3.25)
include(${TABLE})

set(offences)
foreach(folder IN LISTS KESTRUNE_WALL_FOLDERS KESTRUNE_WALL_OPEN)
  file(GLOB_RECURSE files ${ROOT}/${folder}/*.cpp ${ROOT}/${folder}/*.hpp ${ROOT}/${folder}/*.c
       ${ROOT}/${folder}/*.h)
  list(SORT files)
  foreach(file IN LISTS files)
    file(STRINGS ${file} lines REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]")
    foreach(line IN LISTS lines)
      if(NOT line MATCHES "^[ \t]*#[ \t]*include[ \t]*[<\"]([^>\"]*)[>\"]")
        continue()
      endif()
      set(path ${CMAKE_MATCH_1})
      file(RELATIVE_PATH where ${ROOT} ${file})
      if(path MATCHES "(^|/)\\.\\.?(/|$)")
        list(APPEND offences "${where}: \"${path}\" climbs out of the include roots")
      elseif(folder IN_LIST KESTRUNE_WALL_FOLDERS AND path MATCHES "^([^/]+)/")
        set(named ${CMAKE_MATCH_1})
        if(named IN_LIST KESTRUNE_WALL_FOLDERS AND NOT named STREQUAL folder
           AND NOT named IN_LIST KESTRUNE_WALL_ALLOWED_${folder})
          list(APPEND offences "${where}: \"${path}\" is of ${named}/, which ${folder}/ may not include")
        endif()
      endif()
    endforeach()
  endforeach()
endforeach()

if(offences)
  list(JOIN offences "\n  " text)
  message(FATAL_ERROR "Includes through the wall:\n  ${text}")
endif()
if(STAMP)
  file(TOUCH ${STAMP})
endif()
