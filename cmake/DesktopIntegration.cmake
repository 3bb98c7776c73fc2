# How the program shows up on the desktop: its launcher entry (also the handler of halvio://
# addresses), its icon, its AppStream description; and the Debian package of it all.
include(GNUInstallDirs)

set(HALVIO_DESKTOP_FILE ${HALVIO_APP_ID}.desktop)
set(HALVIO_METAINFO_FILE ${HALVIO_APP_ID}.metainfo.xml)

# Installed: found on the PATH.
set(HALVIO_PROGRAM_EXEC halvio)
configure_file(${PROJECT_SOURCE_DIR}/data/halvio.desktop.in ${PROJECT_BINARY_DIR}/install/${HALVIO_DESKTOP_FILE} @ONLY)
configure_file(${PROJECT_SOURCE_DIR}/data/halvio.metainfo.xml.in ${PROJECT_BINARY_DIR}/install/${HALVIO_METAINFO_FILE}
               @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/install/${HALVIO_DESKTOP_FILE} DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
# The entry is D-Bus activatable: the bus starts the program by this file.
set(HALVIO_PROGRAM_SERVICE_EXEC ${CMAKE_INSTALL_FULL_BINDIR}/halvio)
configure_file(${PROJECT_SOURCE_DIR}/data/halvio.service.in ${PROJECT_BINARY_DIR}/install/${HALVIO_APP_ID}.service @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/install/${HALVIO_APP_ID}.service DESTINATION ${CMAKE_INSTALL_DATADIR}/dbus-1/services)
install(FILES ${PROJECT_BINARY_DIR}/install/${HALVIO_METAINFO_FILE} DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${PROJECT_SOURCE_DIR}/data/icons/halvio.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps RENAME ${HALVIO_APP_ID}.svg)
install(FILES ${PROJECT_SOURCE_DIR}/data/icons/halvio-symbolic.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/symbolic/apps RENAME ${HALVIO_APP_ID}-symbolic.svg)

# The same entry for the program in the build tree, for the tests' own desktop.
set(HALVIO_PROGRAM_EXEC "$<TARGET_FILE:halvio>")
configure_file(${PROJECT_SOURCE_DIR}/data/halvio.desktop.in ${PROJECT_BINARY_DIR}/build-tree.desktop.in @ONLY)
file(GENERATE OUTPUT ${PROJECT_BINARY_DIR}/build-tree/${HALVIO_DESKTOP_FILE}
     INPUT ${PROJECT_BINARY_DIR}/build-tree.desktop.in)
set(HALVIO_BUILD_TREE_DESKTOP_FILE ${PROJECT_BINARY_DIR}/build-tree/${HALVIO_DESKTOP_FILE})
set(HALVIO_PROGRAM_SERVICE_EXEC "$<TARGET_FILE:halvio>")
configure_file(${PROJECT_SOURCE_DIR}/data/halvio.service.in ${PROJECT_BINARY_DIR}/build-tree.service.in @ONLY)
file(GENERATE OUTPUT ${PROJECT_BINARY_DIR}/build-tree/${HALVIO_APP_ID}.service
     INPUT ${PROJECT_BINARY_DIR}/build-tree.service.in)
set(HALVIO_BUILD_TREE_SERVICE_FILE ${PROJECT_BINARY_DIR}/build-tree/${HALVIO_APP_ID}.service)

# `cpack -G DEB` in a Release build configured with -DCMAKE_INSTALL_PREFIX=/usr (scripts/package).
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME halvio)
set(CPACK_PACKAGE_VENDOR Halvio)
set(CPACK_PACKAGE_CONTACT "Halvio <support@${HALVIO_SERVICE_DOMAIN}>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Your business's web app, reminders and morning summary on the desktop")
set(CPACK_PACKAGE_DESCRIPTION "\
Halvio signs this computer in to your business and shows its web app in one
window: appointments, follow-ups, jobs, quotes and to-dos.

Each morning, at a time you pick, a notification sums up the day, and anything
with a time pops up as a reminder when it is due, even while Halvio is closed.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
# Libraries the programs link, found by dpkg-shlibdeps; the keyring and the bus are services.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "default-dbus-session-bus | dbus-session-bus")
# A dictionary for the web engine's spelling checks (Enchant reads hunspell's).
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "gnome-keyring, xdg-utils, hunspell-en-us | hunspell-dictionary")
set(CPACK_STRIP_FILES ON)
include(CPack)

# The package's own documents: its copyright, changelog and manual pages, compressed as Debian
# ships them (gzip -9, without the file's name and time, so that the package is reproducible).
find_program(GZIP gzip REQUIRED)
set(halvio_documents)
foreach(document changelog halvio.1 halvio-notifier.8)
  configure_file(${PROJECT_SOURCE_DIR}/data/${document}.in ${PROJECT_BINARY_DIR}/documents/${document} @ONLY)
  add_custom_command(OUTPUT ${PROJECT_BINARY_DIR}/documents/${document}.gz
                     COMMAND ${GZIP} -9nkf ${document}
                     WORKING_DIRECTORY ${PROJECT_BINARY_DIR}/documents
                     DEPENDS ${PROJECT_BINARY_DIR}/documents/${document})
  list(APPEND halvio_documents ${PROJECT_BINARY_DIR}/documents/${document}.gz)
endforeach()
add_custom_target(halvio-documents ALL DEPENDS ${halvio_documents})
install(FILES ${PROJECT_SOURCE_DIR}/data/copyright ${PROJECT_BINARY_DIR}/documents/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES ${PROJECT_BINARY_DIR}/documents/halvio.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${PROJECT_BINARY_DIR}/documents/halvio-notifier.8.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man8)
