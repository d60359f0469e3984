# The Debian package of the Linux programs: cpack -G DEB in a build folder writes
# tavik_<version>-<revision>_<architecture>.deb with what cmake --install puts under /usr. The
# libraries it needs are found from the programs (dpkg-shlibdeps); the toolkit's platform
# plugins, loaded at run time, are named here. Build it from an optimised build (the
# linux-release preset): its programs carry the hardening flags of the top CMakeLists.txt, and
# CPack strips them.

# Who answers for the package: its Maintainer field and the signature of its changelog.
set(TAVIK_MAINTAINER "Brelmwick Tavik Maintainers <tavik@brelmwick.org>")
# The packaging's own revision of the version in project(): the package is 1.0-1.
set(TAVIK_DEBIAN_REVISION 1)

set(CPACK_PACKAGE_NAME tavik)
set(CPACK_PACKAGE_VENDOR Brelmwick)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_DEBIAN_PACKAGE_RELEASE ${TAVIK_DEBIAN_REVISION})
set(CPACK_PACKAGE_CONTACT "${TAVIK_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${TAVIK_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "printable catalogue of the installed TrueType fonts")
# Lines of at most 79 columns, as Debian's tools show them.
string(CONCAT CPACK_DEBIAN_PACKAGE_DESCRIPTION
  "Tavik writes one RTF file that any word processor opens and prints: each\n"
  "TrueType face with its name in a readable default face and a line of samples\n"
  "in the face itself. Japanese faces also get a Japanese sample and one of the\n"
  "user's own. tavik is the desktop program (one dialog, in Japanese or\n"
  "English), tavik-catalog the command-line tool.")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The programs stripped as Debian's packaging tools strip them: the symbols, and the
# compiler's comment and note sections that CPack's own stripping keeps.
set(CPACK_TAVIK_STRIP ${CMAKE_STRIP})
set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/TavikPackageStrip.cmake)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")
# A Japanese face for the dialog and the Japanese samples, the toolkit's own texts (the
# file chooser) in Japanese, and its Wayland platform plugin, without which the dialog runs
# through XWayland on a Wayland desktop.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS
  "fonts-ipafont-gothic | fonts-noto-cjk, qt6-translations-l10n, qt6-wayland")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_GENERATOR DEB)

# The changelogs Debian expects in the package's documentation folder: the packaging's
# (changelog.Debian.gz) and the program's (changelog.gz), compressed without a name or a time.
# Their date is the commit's (or SOURCE_DATE_EPOCH), so the same commit gives the same bytes.
if(DEFINED ENV{SOURCE_DATE_EPOCH})
  set(package_epoch $ENV{SOURCE_DATE_EPOCH})
else()
  execute_process(COMMAND git -C ${PROJECT_SOURCE_DIR} log -1 --format=%ct
    OUTPUT_VARIABLE package_epoch OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  if(NOT package_epoch MATCHES "^[0-9]+$")
    set(package_epoch 0) # not a git checkout: the epoch, rather than the build's time
  endif()
endif()
set(saved_epoch "$ENV{SOURCE_DATE_EPOCH}")
set(ENV{SOURCE_DATE_EPOCH} ${package_epoch})
string(TIMESTAMP TAVIK_PACKAGE_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
string(TIMESTAMP TAVIK_PACKAGE_DAY "%Y-%m-%d" UTC)
set(ENV{SOURCE_DATE_EPOCH} "${saved_epoch}")

set(changelog_dir ${PROJECT_BINARY_DIR}/packaging/debian)
find_program(TAVIK_GZIP gzip REQUIRED)
foreach(changelog changelog.Debian changelog)
  configure_file(${PROJECT_SOURCE_DIR}/packaging/debian/${changelog}.in
    ${changelog_dir}/${changelog} @ONLY)
  add_custom_command(OUTPUT ${changelog_dir}/${changelog}.gz
    COMMAND ${TAVIK_GZIP} -9 -n -c ${changelog_dir}/${changelog} > ${changelog_dir}/${changelog}.gz
    DEPENDS ${changelog_dir}/${changelog}
    COMMENT "Compressing the package's ${changelog}")
  list(APPEND changelogs ${changelog_dir}/${changelog}.gz)
endforeach()
add_custom_target(tavik_package_changelogs ALL DEPENDS ${changelogs})
install(FILES ${changelogs} DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/tavik)

include(CPack)
