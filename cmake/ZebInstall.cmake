# What `cmake --install` puts in place: the three programs, every manual page
# in doc/ (compressed, as Debian keeps them) and the README as documentation;
# `cpack -G DEB` makes a Debian package of the same.
include(GNUInstallDirs)
set(ZEB_PACKAGE_CONTACT "zebterm maintainers <zebterm@example.org>" CACHE STRING
    "Maintainer of the Debian package, as Name <address>")

foreach(program zebterm zebtoasc asctozeb)
  if(TARGET ${program})
    install(TARGETS ${program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  endif()
endforeach()

# A page added to doc/ is installed without a change here. -n keeps the time
# out of the archive, so the same page gives the same file.
find_program(GZIP_PROGRAM gzip REQUIRED)
file(GLOB manual_pages CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/doc/*.1)
set(compressed_pages "")
foreach(page ${manual_pages})
  get_filename_component(name ${page} NAME)
  set(compressed ${PROJECT_BINARY_DIR}/doc/${name}.gz)
  add_custom_command(OUTPUT ${compressed}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/doc
    COMMAND ${GZIP_PROGRAM} -9 -n -c ${page} > ${compressed}
    DEPENDS ${page} VERBATIM)
  list(APPEND compressed_pages ${compressed})
endforeach()
add_custom_target(manual_pages ALL DEPENDS ${compressed_pages})
install(FILES ${compressed_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

install(FILES README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES packaging/deb/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})
# Debian's changelog, signed by the package's maintainer and compressed as its policy wants it.
configure_file(packaging/deb/changelog.in ${PROJECT_BINARY_DIR}/packaging/changelog @ONLY)
set(changelog ${PROJECT_BINARY_DIR}/packaging/changelog.gz)
add_custom_command(OUTPUT ${changelog}
  COMMAND ${GZIP_PROGRAM} -9 -n -c ${PROJECT_BINARY_DIR}/packaging/changelog > ${changelog}
  DEPENDS ${PROJECT_BINARY_DIR}/packaging/changelog VERBATIM)
add_custom_target(package_changelog ALL DEPENDS ${changelog})
install(FILES ${changelog} DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(CPACK_PACKAGE_NAME zebterm)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "${ZEB_PACKAGE_CONTACT}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "PC as screen, keyboard, printer and disk of a ZEB68 system")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "zebterm serves a ZEB68 system on a serial line (a USB serial adapter will do)
as its screen, keyboard, printer and disk, in a terminal. zebtoasc and
asctozeb convert between the system's packed ZEB-Lx text files and plain text.")
set(CPACK_DEBIAN_PACKAGE_SECTION comm)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_STRIP_FILES ON)
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
    WORLD_READ WORLD_EXECUTE)
# The programs' libraries (ncurses, libc, libstdc++) as dpkg-shlibdeps finds
# them; without it, the ones the build links by hand.
find_program(DPKG_SHLIBDEPS dpkg-shlibdeps)
if(DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6, libstdc++6, libncursesw6, libtinfo6")
  if(ZEB_HAVE_PDF)
    string(APPEND CPACK_DEBIAN_PACKAGE_DEPENDS ", libcairo2, libpango-1.0-0, libpangocairo-1.0-0")
  endif()
endif()
# The PDF printer's font; lp for text jobs through the spooler.
if(ZEB_HAVE_PDF)
  set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-dejavu-core")
endif()
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "cups-client | cups-bsd")
set(CPACK_GENERATOR DEB)
include(CPack)
