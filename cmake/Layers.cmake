# Each folder of src/ is a layer: one library, or a few where programs need
# only a part (src/core). Headers are included as "<folder>/<Name>.h" through
# the include path that the store and the core publish, so a target sees
# headers only through what it links; the include check (tests/layers) holds
# every file to the libraries and Qt modules of its own target.
#
#   zendra_add_layer(<folder> [NAME <name>] [SOURCES <files...>] LINKS <targets...>)
#
# makes the static library zendra_<name> (default: the folder's name) from the
# given sources, or from every source of the folder but main.cpp.

set_property(GLOBAL PROPERTY ZENDRA_CHECKED_TARGETS "")

function(zendra_add_layer folder)
  cmake_parse_arguments(L "" "NAME" "SOURCES;LINKS" ${ARGN})
  if(NOT L_NAME)
    set(L_NAME ${folder})
  endif()
  if(NOT L_SOURCES)
    file(GLOB L_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp
         ${CMAKE_CURRENT_SOURCE_DIR}/*.h ${CMAKE_CURRENT_SOURCE_DIR}/*.qrc)
    list(FILTER L_SOURCES EXCLUDE REGEX "/main\\.cpp$") # an executable's, beside its library
  endif()
  add_library(zendra_${L_NAME} STATIC ${L_SOURCES})
  target_link_libraries(zendra_${L_NAME} PUBLIC ${L_LINKS})
  zendra_check_includes(zendra_${L_NAME})
endfunction()

# Puts the sources of target under the include check.
function(zendra_check_includes target)
  set_property(GLOBAL APPEND PROPERTY ZENDRA_CHECKED_TARGETS ${target})
endfunction()

# Qt modules each module brings with it.
set(zendra_qt_Core "")
set(zendra_qt_Gui Core)
set(zendra_qt_Widgets Gui Core)
set(zendra_qt_PrintSupport Widgets Gui Core)
set(zendra_qt_Network Core)
set(zendra_qt_Test Core)
set(zendra_qt_Charts Widgets Gui Core)

# What target links, directly or through other targets (itself included),
# and the Qt modules among them.
function(zendra_link_closure target out_targets out_qt)
  set(qt "")
  set(pending ${target})
  set(seen "")
  while(pending)
    list(POP_FRONT pending t)
    if(t IN_LIST seen)
      continue()
    endif()
    list(APPEND seen ${t})
    if(t MATCHES "^Qt6::(.+)$")
      list(APPEND qt ${CMAKE_MATCH_1} ${zendra_qt_${CMAKE_MATCH_1}})
    elseif(TARGET ${t})
      get_target_property(links ${t} LINK_LIBRARIES)
      if(links)
        list(APPEND pending ${links})
      endif()
    endif()
  endwhile()
  list(REMOVE_DUPLICATES qt)
  set(${out_targets} ${seen} PARENT_SCOPE)
  set(${out_qt} ${qt} PARENT_SCOPE)
endfunction()

function(zendra_write_layer_map)
  get_property(targets GLOBAL PROPERTY ZENDRA_CHECKED_TARGETS)
  set(text "# Written by CMake for the include check.\n")
  string(APPEND text "set(source_root \"${PROJECT_SOURCE_DIR}/src\")\n")
  foreach(t ${targets})
    get_target_property(dir ${t} SOURCE_DIR)
    get_target_property(sources ${t} SOURCES)
    set(files "")
    foreach(s ${sources})
      if(s MATCHES "\\.(h|cpp)$")
        get_filename_component(f ${s} ABSOLUTE BASE_DIR ${dir})
        list(APPEND files ${f})
      endif()
    endforeach()
    zendra_link_closure(${t} links qt)
    string(APPEND text "list(APPEND targets ${t})\n")
    string(APPEND text "set(files_${t} \"${files}\")\n")
    string(APPEND text "set(links_${t} \"${links}\")\n")
    string(APPEND text "set(qt_${t} \"${qt}\")\n")
  endforeach()
  foreach(m Core Gui Widgets PrintSupport Network Test Charts)
    get_target_property(dirs Qt6::${m} INTERFACE_INCLUDE_DIRECTORIES)
    list(FILTER dirs INCLUDE REGEX "/Qt${m}$")
    string(APPEND text "set(qt_include_${m} \"${dirs}\")\n")
  endforeach()
  file(WRITE ${CMAKE_BINARY_DIR}/LayerMap.cmake "${text}")
endfunction()
