# Installing like a desktop program: the binary in bin/, the menu entry, the icon, the AppStream
# file and the help page under share/; `cpack` makes a .deb of the same.
include(GNUInstallDirs)

set(MOVREL_APP_ID org.movrel.Movrel)
set(_desktop ${CMAKE_SOURCE_DIR}/resources/desktop)

install(TARGETS movrel RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${_desktop}/${MOVREL_APP_ID}.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
configure_file(${_desktop}/${MOVREL_APP_ID}.metainfo.xml.in
               ${CMAKE_BINARY_DIR}/${MOVREL_APP_ID}.metainfo.xml @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/${MOVREL_APP_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${_desktop}/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES ${_desktop}/${MOVREL_APP_ID}.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
install(FILES ${_desktop}/${MOVREL_APP_ID}.png
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/48x48/apps)
# The program looks for its help page in <prefix>/share/movrel beside its bin/ folder.
install(FILES ${CMAKE_SOURCE_DIR}/resources/help/Movrel.html
        DESTINATION ${CMAKE_INSTALL_DATADIR}/movrel)

# The browser side, where Debian's browsers look for it: Chromium loads every unpacked extension
# in /usr/share/chromium/extensions; Firefox finds system add-ons in /usr/share/mozilla/extensions
# (unsigned ones only where signatures are not required; README gives the one step otherwise).
# The host manifests go to the browsers' system folders (/etc for a /usr installation; any other
# prefix, e.g. a test's, gets the same tree below it).
install(DIRECTORY ${CMAKE_BINARY_DIR}/browser/chromium/
        DESTINATION ${CMAKE_INSTALL_DATADIR}/chromium/extensions/movrel)
install(FILES ${CMAKE_BINARY_DIR}/browser/movrel-firefox.xpi
        DESTINATION ${CMAKE_INSTALL_DATADIR}/movrel/browser)
install(FILES ${CMAKE_BINARY_DIR}/browser/movrel-firefox.xpi
        DESTINATION ${CMAKE_INSTALL_DATADIR}/mozilla/extensions/{ec8030f7-c20a-464f-9b0e-13a3a9e97384}
        RENAME ${MOVREL_GECKO_ID}.xpi)
install(CODE "set(MOVREL_BROWSER_DIR \"${CMAKE_BINARY_DIR}/browser\")
              set(MOVREL_HOST_NAME \"${MOVREL_HOST_NAME}\")
              set(MOVREL_BINDIR \"${CMAKE_INSTALL_BINDIR}\")")
install(SCRIPT ${CMAKE_SOURCE_DIR}/cmake/InstallHostManifests.cmake)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME movrel)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Scrapbook for captured web pages (Japanese user interface)")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Movrel developers <movrel@localhost>")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON) # the build keeps its debug information; the package does not
# What the libraries' own dependencies do not bring: Qt's TIFF and WebP readers, Qt's Japanese
# dialog texts and the faces the user interface asks for.
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "qt6-image-formats-plugins, qt6-translations-l10n, fonts-ipafont-gothic, fonts-noto-cjk")
include(CPack)
