# Installation and the Debian package: the program in bin/, its manual page
# in share/man/man1/. `make package` (scripts/package.sh) runs cpack on these.
#
# On Windows, the download instead: a zip of corvane.exe, the read-me and
# the example file, all in one folder (`make package-windows`,
# scripts/package-windows.sh). The read-me, README.txt, is README.md's text
# with CR LF line ends, written afresh whenever README.md changes, so that
# the zip never describes another program.
if(WIN32)
  set(readme_txt ${PROJECT_BINARY_DIR}/README.txt)
  file(READ ${PROJECT_SOURCE_DIR}/README.md readme)
  string(REPLACE "\r\n" "\n" readme "${readme}")
  string(REPLACE "\n" "\r\n" readme "${readme}")
  file(WRITE ${readme_txt} "${readme}")
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
               ${PROJECT_SOURCE_DIR}/README.md)
  install(TARGETS corvane RUNTIME DESTINATION .)
  install(FILES ${readme_txt} examples/puntos.txt DESTINATION .)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_NAME corvane)
  set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
  set(CPACK_PACKAGE_FILE_NAME corvane-${PROJECT_VERSION}-win64)
  set(CPACK_STRIP_FILES TRUE)
  include(CPack)
  return()
endif()

include(GNUInstallDirs)

install(TARGETS corvane RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES man/corvane.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME corvane)
set(CPACK_PACKAGE_VENDOR corvane)
set(CPACK_PACKAGE_CONTACT "corvane <corvane@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "converts aeronautical point records to OziExplorer waypoints and back")
set(CPACK_PACKAGE_DESCRIPTION
    "corvane converts a pipe-delimited record file of airports, VORs, NDBs and\n\
intersections into an OziExplorer 1.1 waypoint file, and a waypoint file\n\
back into records.")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES TRUE)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The C++ runtime is linked in; dpkg-shlibdeps finds what is left (libc).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SUGGESTS gpsbabel)

include(CPack)
