# The wall between the program's folders, from one table (KESTRUNE_WALL in
# the top CMakeLists.txt): each row names a folder and the folders it may
# link and include. Three checks hold it:
#   - at configure time, every link between targets of ours runs along a row
#     (or stays in one folder) and the rows make no cycle;
#   - on every build, before any library of a folder compiles, no include
#     climbs with "." or "..", and every include of a folder's file names
#     its own folder or one of its row (include_check.cmake);
#   - CTest compiles an include of each folder that its row leaves out and
#     expects the compiler to refuse it (tests/build_rules).
# Folders outside the table (tests, fuzz, bench) may include any folder;
# their includes may not climb either.

set(KESTRUNE_WALL_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/include_check.cmake)

# Reads the table into KESTRUNE_WALL_FOLDERS and KESTRUNE_WALL_ALLOWED_<folder>.
macro(kestrune_read_wall)
  set(KESTRUNE_WALL_FOLDERS)
  foreach(row IN LISTS KESTRUNE_WALL)
    if(NOT row MATCHES "^([A-Za-z0-9_/-]+):(.*)$")
      message(FATAL_ERROR "wall: a row is \"FOLDER: FOLDER...\", not \"${row}\"")
    endif()
    set(folder ${CMAKE_MATCH_1})
    string(STRIP "${CMAKE_MATCH_2}" below)
    separate_arguments(below UNIX_COMMAND "${below}")
    list(APPEND KESTRUNE_WALL_FOLDERS ${folder})
    set(KESTRUNE_WALL_ALLOWED_${folder} ${below})
  endforeach()
endmacro()

# The folder of the table that holds `source_dir`, or "" when none does.
function(kestrune_folder_of source_dir out)
  file(RELATIVE_PATH relative ${CMAKE_SOURCE_DIR} ${source_dir})
  set(found "")
  foreach(folder IN LISTS KESTRUNE_WALL_FOLDERS)
    if(relative STREQUAL folder OR relative MATCHES "^${folder}/")
      set(found ${folder})
    endif()
  endforeach()
  set(${out} "${found}" PARENT_SCOPE)
endfunction()

# Every build-system target under `dir`, its subfolders included.
function(kestrune_targets_under dir out)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub IN LISTS subdirs)
    kestrune_targets_under(${sub} more)
    list(APPEND targets ${more})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

# No row may reach its own folder again through the rows below it.
function(kestrune_check_wall_cycles)
  foreach(start IN LISTS KESTRUNE_WALL_FOLDERS)
    set(seen)
    set(queue ${KESTRUNE_WALL_ALLOWED_${start}})
    while(queue)
      list(POP_FRONT queue folder)
      if(folder STREQUAL start)
        message(FATAL_ERROR "wall: the table's rows make a cycle through ${start}/")
      endif()
      if(NOT folder IN_LIST KESTRUNE_WALL_FOLDERS)
        message(FATAL_ERROR "wall: ${start}/ names ${folder}/, which has no row")
      endif()
      if(NOT folder IN_LIST seen)
        list(APPEND seen ${folder})
        list(APPEND queue ${KESTRUNE_WALL_ALLOWED_${folder}})
      endif()
    endwhile()
  endforeach()
endfunction()

# Every link from a target in a folder of the table to a target of ours in
# another folder runs along the folder's row.
function(kestrune_check_wall_links)
  kestrune_check_wall_cycles()
  kestrune_targets_under(${CMAKE_SOURCE_DIR} targets)
  foreach(target IN LISTS targets)
    get_target_property(dir ${target} SOURCE_DIR)
    kestrune_folder_of(${dir} folder)
    if(folder STREQUAL "")
      continue()
    endif()
    get_target_property(links ${target} LINK_LIBRARIES)
    foreach(link IN LISTS links)
      if(NOT TARGET ${link})
        continue()
      endif()
      get_target_property(imported ${link} IMPORTED)
      get_target_property(type ${link} TYPE)
      if(imported OR type STREQUAL "INTERFACE_LIBRARY")
        continue()
      endif()
      get_target_property(link_dir ${link} SOURCE_DIR)
      kestrune_folder_of(${link_dir} link_folder)
      if(link_folder STREQUAL "")
        message(FATAL_ERROR "wall: ${target} (${folder}/) links ${link}, which is in no folder of the table")
      endif()
      if(NOT link_folder STREQUAL folder AND NOT link_folder IN_LIST KESTRUNE_WALL_ALLOWED_${folder})
        message(FATAL_ERROR "wall: ${target} (${folder}/) links ${link} (${link_folder}/), "
                            "which the row of ${folder}/ does not name")
      endif()
    endforeach()
  endforeach()
endfunction()

# Writes the table for the include check and makes every library of the
# table's folders wait for that check.
function(kestrune_enforce_wall_on_build)
  set(table ${CMAKE_BINARY_DIR}/wall_table.cmake)
  set(text "set(KESTRUNE_WALL_FOLDERS ${KESTRUNE_WALL_FOLDERS})\n")
  foreach(folder IN LISTS KESTRUNE_WALL_FOLDERS)
    string(APPEND text "set(KESTRUNE_WALL_ALLOWED_${folder} ${KESTRUNE_WALL_ALLOWED_${folder}})\n")
  endforeach()
  string(APPEND text "set(KESTRUNE_WALL_OPEN ${KESTRUNE_WALL_OPEN})\n")
  file(CONFIGURE OUTPUT ${table} CONTENT "${text}")
  set(sources)
  foreach(folder IN LISTS KESTRUNE_WALL_FOLDERS KESTRUNE_WALL_OPEN)
    file(GLOB_RECURSE found CONFIGURE_DEPENDS
         ${CMAKE_SOURCE_DIR}/${folder}/*.cpp ${CMAKE_SOURCE_DIR}/${folder}/*.hpp
         ${CMAKE_SOURCE_DIR}/${folder}/*.c ${CMAKE_SOURCE_DIR}/${folder}/*.h)
    list(APPEND sources ${found})
  endforeach()
  set(stamp ${CMAKE_BINARY_DIR}/wall.stamp)
  add_custom_command(OUTPUT ${stamp}
    COMMAND ${CMAKE_COMMAND} -DTABLE=${table} -DROOT=${CMAKE_SOURCE_DIR} -DSTAMP=${stamp}
            -P ${KESTRUNE_WALL_SCRIPT}
    DEPENDS ${sources} ${table} ${KESTRUNE_WALL_SCRIPT}
    COMMENT "Checking the includes against the wall" VERBATIM)
  add_custom_target(kestrune_wall ALL DEPENDS ${stamp})
  kestrune_targets_under(${CMAKE_SOURCE_DIR} targets)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(type MATCHES "^(STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY|EXECUTABLE)$")
      add_dependencies(${target} kestrune_wall)
    endif()
  endforeach()
endfunction()
