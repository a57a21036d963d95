# What `cmake --install` puts where (FHS), and the Debian package CPack makes
# of it. The installed viewer finds its skin in ../share/zorvix/gui beside its
# bin/ folder (ui/core/skin_location.h), so /usr and any other prefix work.
include(GNUInstallDirs)

install(TARGETS zorvix zorvix-cli zorvix-sim zorvix-p2pd RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

install(DIRECTORY res/gui/ DESTINATION ${CMAKE_INSTALL_DATADIR}/zorvix/gui
  FILES_MATCHING PATTERN "*.bmp" PATTERN "*.desc"
  PATTERN "src" EXCLUDE)

set(ZORVIX_DESKTOP ${PROJECT_SOURCE_DIR}/res/desktop)
install(FILES ${ZORVIX_DESKTOP}/zorvix.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${ZORVIX_DESKTOP}/example.zorvix.Viewer.metainfo.xml
  DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${ZORVIX_DESKTOP}/zorvix.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
foreach(size 16 24 32 48 64 128 256)
  install(FILES ${ZORVIX_DESKTOP}/icons/${size}x${size}.png
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps RENAME zorvix.png)
endforeach()
install(FILES ${ZORVIX_DESKTOP}/zorvix-cli.bash-completion
  DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME zorvix-cli)
install(FILES docs/man/zorvix.1 docs/man/zorvix-cli.1 docs/man/zorvix-sim.1 docs/man/zorvix-p2pd.1
  DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# cpack -G DEB (in the build folder): the dependencies come from the shared
# libraries the programs link; libcurl is loaded at run time, so it is named.
set(CPACK_PACKAGE_NAME zorvix)
set(CPACK_PACKAGE_VENDOR "The Zorvix developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Desktop viewer for cloud-connected IP cameras")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "The Zorvix developers <dev@zorvix.example>")
set(CPACK_DEBIAN_PACKAGE_SECTION video)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libcurl4")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-wqy-zenhei, qt6-translations-l10n")
include(CPack)
