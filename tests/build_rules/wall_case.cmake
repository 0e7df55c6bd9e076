# One case of a system library in a folder, as a developer would bring it
# in: FILE (FOLDER/case.cpp unless named) includes HEADER, and the folder's
# library links TARGETS. Checked by the wall's own include check and link
# decision against the build's tables (TABLE), then against the same tables
# with the folder's row changed for LIBRARY alone (added when WANT is
# "refused", taken out when it is "let-in"), which must turn the outcome
# round: so each case shows that the row, and nothing else, decides it.
#
#   cmake -DSOURCE=DIR -DTABLE=FILE -DWORK=PREFIX -DFOLDER=F -DFILE=F -DLIBRARY=L
#         -DHEADER=H "-DTARGETS=T;..." -DWANT=refused|let-in -P wall_case.cmake
cmake_minimum_required(VERSION 3.25)
include(${SOURCE}/cmake/wall.cmake)

# Sets `out` to "refused: WHY..." or "let-in" for the tables in `table`.
function(outcome table out)
  include(${table})
  kestrune_read_wall()
  set(root ${WORK}/tree)
  file(REMOVE_RECURSE ${root})
  file(WRITE ${root}/${FOLDER}/${FILE} "#include <${HEADER}>\nint wall_case() { return 0; }\n")
  execute_process(COMMAND ${CMAKE_COMMAND} -DTABLE=${table} -DROOT=${root}
                          -P ${SOURCE}/cmake/include_check.cmake
                  RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
  set(why)
  string(REGEX REPLACE "[ \n\t]+" " " output "${output}")
  if(NOT status EQUAL 0)
    list(APPEND why "include: ${output}")
  endif()
  foreach(target IN LISTS TARGETS)
    kestrune_wall_link_refusal(${FOLDER} ${target} refusal)
    if(NOT refusal STREQUAL "")
      list(APPEND why "link of ${target}: ${refusal}")
    endif()
  endforeach()
  if(why)
    set(${out} "refused: ${why}" PARENT_SCOPE)
  else()
    set(${out} let-in PARENT_SCOPE)
  endif()
endfunction()

# Judges an outcome: the refusal must name the library and the folder's row,
# for the include and for each target.
function(expect outcome want what)
  set(words "${LIBRARY} is not in the row of ${FOLDER}/")
  list(LENGTH TARGETS links)
  math(EXPR needed "${links} + 1")
  string(REGEX MATCHALL "${words}" named "${outcome}")
  list(LENGTH named count)
  if(want STREQUAL "let-in" AND NOT outcome STREQUAL "let-in")
    message(FATAL_ERROR "${what}: ${LIBRARY} in ${FOLDER}/${FILE} should be let in, got ${outcome}")
  elseif(want STREQUAL "refused" AND count LESS needed)
    message(FATAL_ERROR "${what}: ${LIBRARY} in ${FOLDER}/${FILE} should be refused with "
                        "\"${words}\" for the include and each link, got ${outcome}")
  endif()
  message(STATUS "${what}: ${outcome}")
endfunction()

# A folder of this run's own, so that runs side by side never share one.
string(RANDOM LENGTH 12 run)
set(WORK ${WORK}-${run})
include(${TABLE})
outcome(${TABLE} as_is)
expect("${as_is}" ${WANT} "with the row as it is")

# The same tables with the folder's row changed for this library.
set(rows)
foreach(row IN LISTS KESTRUNE_WALL)
  if(row MATCHES "^${FOLDER}:")
    if(WANT STREQUAL "refused")
      string(APPEND row " ${LIBRARY}")
    else()
      string(REGEX REPLACE " ${LIBRARY}([(][^)]*[)])?( |$)" "\\2" row "${row}")
    endif()
  endif()
  list(APPEND rows "\"${row}\"")
endforeach()
list(JOIN rows "\n  " rows)
file(WRITE ${WORK}/changed_table.cmake "include(${TABLE})\nset(KESTRUNE_WALL\n  ${rows}\n)\n")
if(WANT STREQUAL "refused")
  set(other let-in)
else()
  set(other refused)
endif()
outcome(${WORK}/changed_table.cmake changed)
expect("${changed}" ${other} "with the row changed for ${LIBRARY}")
file(REMOVE_RECURSE ${WORK})
