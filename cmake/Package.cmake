# The Debian packages: `cpack -G DEB` in the build folder makes
#   zendra_<version>-<release>_<arch>.deb        the program (Qt Widgets)
#   zendra-tools_<version>-<release>_<arch>.deb  the command-line tools alone
# Library dependencies come from the binaries (dpkg-shlibdeps); what is only
# loaded at run time (Qt's Portuguese catalogue, the reports' fonts) is listed here.
set(ZENDRA_DEB_RELEASE 1)
set(deb_version ${PROJECT_VERSION}-${ZENDRA_DEB_RELEASE})
set(deb_maintainer "Equipe de Desenvolvimento Zendra <contato@zendra.example>")

# Each package's copyright and changelog, as Debian policy wants them.
foreach(component program tools)
  if(component STREQUAL "program")
    set(PACKAGE zendra)
  else()
    set(PACKAGE zendra-tools)
  endif()
  set(doc ${CMAKE_BINARY_DIR}/packaging/${PACKAGE})
  configure_file(${PROJECT_SOURCE_DIR}/packaging/copyright.in ${doc}/copyright COPYONLY)
  configure_file(${PROJECT_SOURCE_DIR}/packaging/changelog.Debian.in ${doc}/changelog.Debian @ONLY)
  execute_process(COMMAND gzip -9nc ${doc}/changelog.Debian
                  OUTPUT_FILE ${doc}/changelog.Debian.gz)
  install(FILES ${doc}/copyright ${doc}/changelog.Debian.gz
          DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${PACKAGE} COMPONENT ${component})
endforeach()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME zendra)
set(CPACK_PACKAGE_VENDOR "Zendra Sistemas")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT ${deb_maintainer})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_COMPONENTS_ALL program tools)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE ${ZENDRA_DEB_RELEASE})
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${deb_maintainer})
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# libpq is loaded only when a server is used (src/store/pg/LibPq.h), so
# shlibdeps does not see it: both packages' programs can work on a server.
set(deb_libpq "libpq5")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

set(CPACK_DEBIAN_PROGRAM_PACKAGE_NAME zendra)
set(CPACK_DEBIAN_PROGRAM_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PROGRAM_PACKAGE_DEPENDS
    "zendra-tools (= ${deb_version}), qt6-translations-l10n, fonts-liberation2, ${deb_libpq}")
set(CPACK_COMPONENT_PROGRAM_DESCRIPTION
    "counter program of a small video-rental shop
Zendra II keeps a video-rental shop's members, films, rentals and returns,
and shows, prints and exports their lists as PDF or spreadsheet (CSV). The
tables are SQLite files in each user's data folder, with verified backup
copies, or live on a PostgreSQL server shared by several counters.
.
All of the program's texts are in Brazilian Portuguese. This package holds
the program with its desktop menu entry, icon, help pages and manual page;
the command-line tools come in zendra-tools.")

set(CPACK_DEBIAN_TOOLS_PACKAGE_NAME zendra-tools)
set(CPACK_DEBIAN_TOOLS_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_TOOLS_PACKAGE_DEPENDS "fonts-liberation2, fonts-dejavu-core, ${deb_libpq}")
set(CPACK_COMPONENT_TOOLS_DESCRIPTION
    "command-line tools of the Zendra II video-rental program
The tools of Zendra II work with a shop's tables without opening a window,
so they also serve a back-office PC with no desktop: zendra-tables creates
the tables (empty or with a sample shop) or copies them to a PostgreSQL
server, zendra-print writes the members', films' and rentals' lists as PDF
or CSV, zendra-backup takes or restores a verified copy of the tables, and
zendra-operator-code sets the operator code.
.
Their messages and manual pages are in Brazilian Portuguese.")

include(CPack)
