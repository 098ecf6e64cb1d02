# Installation and the Debian package: the program in bin/, its manual page
# in share/man/man1/. `make package` (scripts/package.sh) runs cpack on these.
#
# On Windows, the download instead: a zip of corvane.exe, a short read-me
# with CR LF line ends and the example file, all in one folder
# (`make package-windows`, scripts/package-windows.sh).
if(WIN32)
  install(TARGETS corvane RUNTIME DESTINATION .)
  install(FILES packaging/windows/README.txt examples/puntos.txt
          DESTINATION .)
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
