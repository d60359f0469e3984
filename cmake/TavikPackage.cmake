# The Debian package of the Linux programs: cpack -G DEB in a build folder writes
# tavik_<version>_<architecture>.deb with what cmake --install puts under /usr. The libraries
# it needs are found from the programs (dpkg-shlibdeps); the toolkit's platform plugins,
# loaded at run time, are named here.
set(CPACK_PACKAGE_NAME tavik)
set(CPACK_PACKAGE_VENDOR Brelmwick)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "printable catalogue of the installed TrueType fonts")
string(CONCAT CPACK_DEBIAN_PACKAGE_DESCRIPTION
  "Tavik writes one RTF file that any word processor opens and prints: each TrueType\n"
  "face with its name in a readable default face and a line of samples in the face\n"
  "itself. Japanese faces also get a Japanese sample and one of the user's own. tavik\n"
  "is the desktop program (one dialog in Japanese), tavik-catalog the command-line tool.")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Brelmwick")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")
# A Japanese face for the dialog and the Japanese samples, the toolkit's own texts (the
# file chooser) in Japanese.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-ipafont-gothic | fonts-noto-cjk, qt6-translations-l10n")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_GENERATOR DEB)
include(CPack)
