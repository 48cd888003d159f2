# The Debian package of an install (make package, or cpack -G DEB in the build directory). Its
# run-time dependencies are read off the installed programs by dpkg-shlibdeps, so a library a
# program starts to link is declared without an edit here.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME korvel)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "KORVEL developers <korvel@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "recovers tape files from recordings of LVOV cassettes")
# dpkg shows the summary as the first line, above this text.
set(CPACK_PACKAGE_DESCRIPTION [[KORVEL reads a WAV recording of an LVOV home computer cassette, decodes the
tape file on it and saves it as an LVT tape image, which emulators load.
korvel is an interactive text-mode program in Russian; korvel-convert does
the same conversion from the command line; korvel-extract writes every tape
file off whole recordings of a cassette side, with listings of its BASIC
programs; korvel-list shows LVT images as the machine shows them.]])
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
include(CPack)
