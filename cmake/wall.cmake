# The wall between the program's folders, from two tables in the top
# CMakeLists.txt: KESTRUNE_WALL, whose rows name a folder, the folders it may
# link and include and the system libraries it may use (for the whole folder,
# or as LIBRARY(FILE,...) for some of its files only), and
# KESTRUNE_WALL_LIBRARIES, which names each system library's imported targets
# and headers. Three checks hold it:
#   - at configure time, every link of a target of a table folder runs along
#     its row: to a target of ours in the folder or in a folder of the row, to
#     an imported target of a library of the row, nothing else; no target
#     compiles a source of the tree from outside its own folder; and the rows
#     make no cycle;
#   - on every build, before any library of a folder compiles, no include is
#     absolute or climbs with "." or "..", every include of a folder's file
#     names its own folder or one of its row, every header of a system
#     library is included only where the row lets that library in, and no
#     file or folder of a table folder is a link out of it
#     (include_check.cmake);
#   - CTest shows each left-out folder and each left-out system library
#     refused (tests/build_rules).
# Folders outside the table (tests, fuzz, bench) may include any folder and
# use any library; their includes may not climb either.

set(KESTRUNE_WALL_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/include_check.cmake)

# Reads the tables into KESTRUNE_WALL_FOLDERS, KESTRUNE_WALL_ALLOWED_<folder>
# (the folders below), KESTRUNE_WALL_USES_<folder> (the libraries of the
# whole folder), KESTRUNE_WALL_FILE_USES_<folder> ("LIBRARY:FILE" items),
# KESTRUNE_WALL_LIBRARY_NAMES, KESTRUNE_WALL_TARGETS_<library> and
# KESTRUNE_WALL_HEADERS_<library>. Works in script mode too.
macro(kestrune_read_wall)
  set(KESTRUNE_WALL_LIBRARY_NAMES)
  foreach(row IN LISTS KESTRUNE_WALL_LIBRARIES)
    if(NOT row MATCHES "^([a-z0-9_-]+):([^|]*)[|](.*)$")
      message(FATAL_ERROR "wall: a library is \"NAME: TARGET... | HEADER...\", not \"${row}\"")
    endif()
    set(_wall_name ${CMAKE_MATCH_1})
    string(STRIP "${CMAKE_MATCH_2}" _wall_targets)
    string(STRIP "${CMAKE_MATCH_3}" _wall_headers)
    separate_arguments(KESTRUNE_WALL_TARGETS_${_wall_name} UNIX_COMMAND "${_wall_targets}")
    separate_arguments(KESTRUNE_WALL_HEADERS_${_wall_name} UNIX_COMMAND "${_wall_headers}")
    list(APPEND KESTRUNE_WALL_LIBRARY_NAMES ${_wall_name})
  endforeach()
  set(KESTRUNE_WALL_FOLDERS)
  foreach(row IN LISTS KESTRUNE_WALL)
    if(NOT row MATCHES "^([A-Za-z0-9_/-]+):(.*)$")
      message(FATAL_ERROR "wall: a row is \"FOLDER: FOLDER... LIBRARY...\", not \"${row}\"")
    endif()
    set(_wall_folder ${CMAKE_MATCH_1})
    string(STRIP "${CMAKE_MATCH_2}" _wall_items)
    separate_arguments(_wall_items UNIX_COMMAND "${_wall_items}")
    list(APPEND KESTRUNE_WALL_FOLDERS ${_wall_folder})
    set(KESTRUNE_WALL_ALLOWED_${_wall_folder})
    set(KESTRUNE_WALL_USES_${_wall_folder})
    set(KESTRUNE_WALL_FILE_USES_${_wall_folder})
    foreach(_wall_item IN LISTS _wall_items)
      if(_wall_item MATCHES "^([a-z0-9_-]+)[(]([^)]+)[)]$")
        set(_wall_name ${CMAKE_MATCH_1})
        string(REPLACE "," ";" _wall_files "${CMAKE_MATCH_2}")
        if(NOT _wall_name IN_LIST KESTRUNE_WALL_LIBRARY_NAMES)
          message(FATAL_ERROR "wall: ${_wall_folder}/ names ${_wall_item}, but ${_wall_name} is no library of KESTRUNE_WALL_LIBRARIES")
        endif()
        foreach(_wall_file IN LISTS _wall_files)
          list(APPEND KESTRUNE_WALL_FILE_USES_${_wall_folder} "${_wall_name}:${_wall_file}")
        endforeach()
      elseif(_wall_item IN_LIST KESTRUNE_WALL_LIBRARY_NAMES)
        list(APPEND KESTRUNE_WALL_USES_${_wall_folder} ${_wall_item})
      else()
        list(APPEND KESTRUNE_WALL_ALLOWED_${_wall_folder} ${_wall_item})
      endif()
    endforeach()
  endforeach()
endmacro()

# The library of KESTRUNE_WALL_LIBRARIES whose headers hold the include
# `path` (as written between the brackets), or "".
function(kestrune_wall_library_of_header path out)
  set(found "")
  foreach(name IN LISTS KESTRUNE_WALL_LIBRARY_NAMES)
    foreach(header IN LISTS KESTRUNE_WALL_HEADERS_${name})
      string(LENGTH "${header}" length)
      if(header MATCHES "/$")
        string(SUBSTRING "${path}" 0 ${length} start)
        if(start STREQUAL header)
          set(found ${name})
        endif()
      elseif(path STREQUAL header)
        set(found ${name})
      endif()
    endforeach()
  endforeach()
  set(${out} "${found}" PARENT_SCOPE)
endfunction()

# The library of KESTRUNE_WALL_LIBRARIES that holds the imported target
# `target`, or "".
function(kestrune_wall_library_of_target target out)
  set(found "")
  foreach(name IN LISTS KESTRUNE_WALL_LIBRARY_NAMES)
    if(target IN_LIST KESTRUNE_WALL_TARGETS_${name})
      set(found ${name})
    endif()
  endforeach()
  set(${out} "${found}" PARENT_SCOPE)
endfunction()

# Whether the row of `folder` lets `library` into its file `file` (relative
# to the folder), or into some file of it when `file` is "".
function(kestrune_wall_lets_in folder library file out)
  set(allowed FALSE)
  if(library IN_LIST KESTRUNE_WALL_USES_${folder})
    set(allowed TRUE)
  endif()
  foreach(item IN LISTS KESTRUNE_WALL_FILE_USES_${folder})
    if(item MATCHES "^${library}:(.*)$")
      if(file STREQUAL "" OR file STREQUAL CMAKE_MATCH_1)
        set(allowed TRUE)
      endif()
    endif()
  endforeach()
  set(${out} ${allowed} PARENT_SCOPE)
endfunction()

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

# Why the row of `folder` refuses a link to the imported target `link`, or
# "" when it lets it through. Works in script mode too.
function(kestrune_wall_link_refusal folder link out)
  kestrune_wall_library_of_target(${link} library)
  set(why "")
  if(library STREQUAL "")
    set(why "${link} is of no library of KESTRUNE_WALL_LIBRARIES")
  else()
    kestrune_wall_lets_in(${folder} ${library} "" allowed)
    if(NOT allowed)
      set(why "${library} is not in the row of ${folder}/")
    endif()
  endif()
  set(${out} "${why}" PARENT_SCOPE)
endfunction()

# Every link from a target in a folder of the table runs along the folder's
# row, and every source it compiles from the tree is of its own folder.
function(kestrune_check_wall_links)
  kestrune_check_wall_cycles()
  kestrune_targets_under(${CMAKE_SOURCE_DIR} targets)
  foreach(target IN LISTS targets)
    get_target_property(dir ${target} SOURCE_DIR)
    kestrune_folder_of(${dir} folder)
    if(folder STREQUAL "")
      continue()
    endif()
    kestrune_check_wall_sources(${target} ${folder} ${dir})
    get_target_property(private ${target} LINK_LIBRARIES)
    get_target_property(public ${target} INTERFACE_LINK_LIBRARIES)
    set(links)
    foreach(list IN ITEMS private public)
      if(${list})
        list(APPEND links ${${list}})
      endif()
    endforeach()
    list(REMOVE_DUPLICATES links)
    foreach(link IN LISTS links)
      if(link MATCHES "^::@")  # where a link made from another folder's CMakeLists begins and ends
        continue()
      endif()
      if(link MATCHES "^[$]<LINK_ONLY:(.*)>$")
        set(link ${CMAKE_MATCH_1})
      endif()
      if(NOT TARGET ${link})
        message(FATAL_ERROR "wall: ${target} (${folder}/) links ${link}, which is no target: "
                            "a system library is linked by its imported target (KESTRUNE_WALL_LIBRARIES)")
      endif()
      get_target_property(imported ${link} IMPORTED)
      get_target_property(type ${link} TYPE)
      if(imported)
        kestrune_wall_link_refusal(${folder} ${link} why)
        if(NOT why STREQUAL "")
          message(FATAL_ERROR "wall: ${target} (${folder}/) links ${link}: ${why}")
        endif()
        continue()
      endif()
      if(type STREQUAL "INTERFACE_LIBRARY")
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

# Every source of `target` (of `folder`, defined in `dir`) that lies in the
# source tree lies in `folder`; generated sources of the build tree are its
# own.
function(kestrune_check_wall_sources target folder dir)
  get_target_property(sources ${target} SOURCES)
  if(NOT sources)
    return()
  endif()
  foreach(source IN LISTS sources)
    if(source MATCHES "[$]<")
      continue()
    endif()
    cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${dir} NORMALIZE OUTPUT_VARIABLE path)
    cmake_path(IS_PREFIX CMAKE_BINARY_DIR ${path} NORMALIZE generated)
    cmake_path(IS_PREFIX CMAKE_SOURCE_DIR ${path} NORMALIZE in_tree)
    if(generated OR NOT in_tree)
      continue()
    endif()
    set(own_root ${CMAKE_SOURCE_DIR}/${folder})
    cmake_path(IS_PREFIX own_root ${path} NORMALIZE own)
    if(NOT own)
      file(RELATIVE_PATH where ${CMAKE_SOURCE_DIR} ${path})
      message(FATAL_ERROR "wall: ${target} (${folder}/) compiles ${where}, "
                          "which is not of ${folder}/")
    endif()
  endforeach()
endfunction()

# Writes the tables for the include check and makes every library of the
# table's folders wait for that check, which runs on every build (a new link
# or folder is seen as soon as it is made).
function(kestrune_enforce_wall_on_build)
  set(table ${CMAKE_BINARY_DIR}/wall_table.cmake)
  set(text "")
  foreach(name IN ITEMS KESTRUNE_WALL KESTRUNE_WALL_LIBRARIES)
    string(APPEND text "set(${name}\n")
    foreach(row IN LISTS ${name})
      string(APPEND text "  \"${row}\"\n")
    endforeach()
    string(APPEND text ")\n")
  endforeach()
  string(APPEND text "set(KESTRUNE_WALL_OPEN ${KESTRUNE_WALL_OPEN})\n")
  file(CONFIGURE OUTPUT ${table} CONTENT "${text}")
  add_custom_target(kestrune_wall ALL
    COMMAND ${CMAKE_COMMAND} -DTABLE=${table} -DROOT=${CMAKE_SOURCE_DIR} -P ${KESTRUNE_WALL_SCRIPT}
    COMMENT "Checking the includes against the wall" VERBATIM)
  kestrune_targets_under(${CMAKE_SOURCE_DIR} targets)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(type MATCHES "^(STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY|EXECUTABLE)$")
      add_dependencies(${target} kestrune_wall)
    endif()
  endforeach()
endfunction()
