# What `cmake --install` puts under the prefix, and the Debian package CPack makes of it:
#   bin/guiaradio, bin/guiaradio-data
#   share/man/man1/guiaradio.1, guiaradio-data.1   (the version filled in from project())
#   share/bash-completion/completions/guiaradio-data
#   share/doc/guiaradio/README.md and the docs
include(GNUInstallDirs)

# Installing (and packaging) takes the build as it is; `make install` and `make package` build
# first, and the tests that install never start a build of their own.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY TRUE)

set(GUIARADIO_MAN_PAGES guiaradio.1 guiaradio-data.1)
include(${CMAKE_SOURCE_DIR}/cmake/readme_fields.cmake)
readme_fields_roff(${CMAKE_SOURCE_DIR}/README.md README_FIELDS)
foreach(page ${GUIARADIO_MAN_PAGES})
  configure_file(${CMAKE_SOURCE_DIR}/man/${page}.in ${CMAKE_BINARY_DIR}/man/${page} @ONLY)
  install(FILES ${CMAKE_BINARY_DIR}/man/${page} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endforeach()

install(TARGETS guiaradio guiaradio-data RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${CMAKE_SOURCE_DIR}/completion/guiaradio-data
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)
file(GLOB guiaradio_docs ${CMAKE_SOURCE_DIR}/docs/*.md)
install(FILES ${CMAKE_SOURCE_DIR}/README.md ${guiaradio_docs} DESTINATION ${CMAKE_INSTALL_DOCDIR})

# `make package`: guiaradio_<version>_<arch>.deb, its library dependencies found by dpkg-shlibdeps.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME guiaradio)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "VELTRAMOS")
set(GUIARADIO_MAINTAINER "VELTRAMOS guiaradio maintainers <guiaradio@veltramos.example>"
    CACHE STRING "Maintainer field of the Debian package: who builds and hands it out")
set(CPACK_PACKAGE_CONTACT "${GUIARADIO_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "directory of licensed radio amateurs for the terminal")
set(CPACK_PACKAGE_DESCRIPTION
    "guiaradio is the guide of licensed radio amateurs of the VELTRAMOS federation: look-ups by\n"
    "call sign, suffix, name, surname, commune and radio club, operator details, statistics by\n"
    "region, province and commune, and printed listings, in an 80x25 text screen.\n"
    "guiaradio-data turns a federation's own CSV lists into the data files and back, checks and\n"
    "rebuilds key files and prints the listings from the command line.")
string(REPLACE ";" "" CPACK_PACKAGE_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION hamradio)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Found at run time through fontconfig, not linked, so shlibdeps cannot see it: the PDF listings'
# font.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-dejavu-core")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "cups-client")
include(CPack)
