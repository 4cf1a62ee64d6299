# The Debian package: `cpack -G DEB` in the build folder (or `./run package`) makes
# norvane_VERSION_amd64.deb with the three programs and their desktop integration.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME norvane)
set(CPACK_PACKAGE_VERSION "${NORVANE_VERSION_TEXT}")
set(CPACK_PACKAGE_VENDOR "Norvane")
set(CPACK_PACKAGE_CONTACT "Norvane <support@norvane.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Bank checks by e-mail: Drafton writes, Cashel receives and prints")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Bank checks by e-mail: Drafton writes, Cashel receives and prints
 Drafton, the check writer, encrypts a check into an e-check file that only the
 payee's address can open and mails it. Cashel, the check receiver, fetches
 e-checks from a POP3 mailbox, stores them and prints them with their MICR line.
 echeck does the same from the command line.")
set(CPACK_DEBIAN_PACKAGE_SECTION office)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://${NORVANE_WEB_SITE}/")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
# Libraries from the binaries; what they load at run time (the SQLite driver, the X11 platform
# plugin, the fonts the check faces are drawn in) by name.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "libqt6sql6-sqlite, qt6-qpa-plugins, fonts-liberation2, fonts-dancingscript")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "cups-client, xdg-utils")
# Only the programs' own files: the prefix conveniences (mimeapps.list, a MIME database refresh)
# are dpkg triggers' work in a package.
set(CPACK_INSTALL_CMAKE_PROJECTS "${CMAKE_BINARY_DIR};Norvane;Runtime;/")
include(CPack)
