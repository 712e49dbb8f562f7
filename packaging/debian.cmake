# The Debian package, made by CPack (scripts/package runs it): one binary
# package, vantrel, installed under /usr. Its library dependencies are read
# off the built programs by dpkg-shlibdeps, so that no list can drift from
# what the programs really link.

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vantrel)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_CONTACT "Vantrel developers <vantrel@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "remote Morse keying with a serial-attached Zarn keyer")
# The extended description; CPack puts the summary above it.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Vantrel drives a Zarn Morse keyer on a serial port: typed text, stored
messages, speed, pause and tune go to the keyer, and its echo shows what
it actually sent. Over one TCP connection a control point keys the
transmitter of a remote side.

The package holds the desktop program vantrel, vantrel-headless (the same
station with no window, and the unattended remote side), the simulated
keyer zarnsim, and the service vantrel-remote.service.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION hamradio)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The maintainer scripts make the service's user with adduser.
set(CPACK_DEBIAN_PACKAGE_DEPENDS adduser)
# Help opens the page in the desktop's browser.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS xdg-utils)
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA
  ${CMAKE_CURRENT_SOURCE_DIR}/debian/postinst
  ${CMAKE_CURRENT_SOURCE_DIR}/debian/prerm
  ${CMAKE_CURRENT_SOURCE_DIR}/debian/postrm)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

include(CPack)
