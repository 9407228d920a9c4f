# Where `cmake --install` and the Debian packages put things (GNUInstallDirs).
# Two packages: the program (windows, menu entry, icon, help) and the tools
# (the command-line programs, with no widgets, for a back-office PC); the
# program's package brings the tools' with it.
#
#   zendra_install_program(<target> PROGRAM|TOOLS)
#
# installs an executable into bin with its manual page, made at build time
# from its own `--help` (core/CommandLine.h) and installed as the default
# man1 page, in Portuguese. A program that needs widgets goes in PROGRAM.
include(GNUInstallDirs)

set(ZENDRA_SHARED_DIR ${CMAKE_INSTALL_DATADIR}/zendraii) # help, logo, shipped settings
set(ZENDRA_APP_ID example.zendra.ZendraII)               # desktop entry, icon, metainfo
set(ZENDRA_MAN_DIR ${CMAKE_BINARY_DIR}/man)

function(zendra_install_program target package)
  if(package STREQUAL "PROGRAM")
    set(component program)
  elseif(package STREQUAL "TOOLS")
    set(component tools)
  else()
    message(FATAL_ERROR "zendra_install_program(${target} ${package}): PROGRAM or TOOLS")
  endif()
  install(TARGETS ${target} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT ${component})
  set(page ${ZENDRA_MAN_DIR}/${target}.1)
  add_custom_command(OUTPUT ${page}.gz
    COMMAND ${CMAKE_COMMAND} -DPROGRAM=$<TARGET_FILE:${target}> -DPAGE=${page}
            -P ${PROJECT_SOURCE_DIR}/cmake/MakeManual.cmake
    DEPENDS ${target} ${PROJECT_SOURCE_DIR}/cmake/MakeManual.cmake
    COMMENT "Manual page of ${target}"
    VERBATIM)
  add_custom_target(${target}_manual ALL DEPENDS ${page}.gz)
  install(FILES ${page}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT ${component})
  set_property(GLOBAL APPEND PROPERTY ZENDRA_MANUAL_PAGES ${page})
endfunction()
