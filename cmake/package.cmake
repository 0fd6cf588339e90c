# What `cmake --install` puts under the prefix (and, through debhelper, the Debian package of
# debian/ under /usr):
#   bin/guiaradio, bin/guiaradio-data
#   share/man/man1/guiaradio.1, guiaradio-data.1   (the version filled in from project())
#   share/bash-completion/completions/guiaradio-data
#   share/doc/guiaradio/README.md and the docs
include(GNUInstallDirs)

# Installing takes the build as it is; `make install` builds first, and the tests that install
# never start a build of their own.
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
