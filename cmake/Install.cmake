# What `cmake --install` puts where, and the Debian package made from it (`cpack -G DEB`, or
# scripts/package.sh). The game finds its data beside the binary: PREFIX/bin/tumbolunex reads
# PREFIX/share/tumbolunex/assets.
include(GNUInstallDirs)
# scripts/package.sh installs the binary into games/ (Debian keeps games in /usr/games); a
# plain install puts it in bin/. Either way the data is found from the binary's place.

set(TL_APP_ID io.github.tumbolunex.TumboLunex)
set(TL_ICON_SVG ${CMAKE_SOURCE_DIR}/assets/icon/${TL_APP_ID}.svg)
set(TL_ICON_SIZES 16 24 32 48 64 128 256 512)

install(TARGETS tumbolunex RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(DIRECTORY ${CMAKE_SOURCE_DIR}/assets/ DESTINATION ${CMAKE_INSTALL_DATADIR}/tumbolunex/assets)
install(FILES ${CMAKE_SOURCE_DIR}/dist/linux/${TL_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_SOURCE_DIR}/dist/linux/${TL_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${TL_ICON_SVG} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)

# The icon in the hicolor sizes, drawn from the SVG by the same reader the game uses.
add_executable(tumbolunex-rasterize ${CMAKE_SOURCE_DIR}/tools/rasterize/main.cpp)
target_link_libraries(tumbolunex-rasterize PRIVATE PkgConfig::SDL2)
tl_warnings(tumbolunex-rasterize)
set(tl_icon_pngs)
foreach(size ${TL_ICON_SIZES})
  list(APPEND tl_icon_pngs ${CMAKE_BINARY_DIR}/icons/${size}x${size}.png)
  install(FILES ${CMAKE_BINARY_DIR}/icons/${size}x${size}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps RENAME ${TL_APP_ID}.png)
endforeach()
add_custom_command(OUTPUT ${tl_icon_pngs}
                   COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/icons
                   COMMAND tumbolunex-rasterize ${TL_ICON_SVG} ${CMAKE_BINARY_DIR}/icons ${TL_ICON_SIZES}
                   DEPENDS tumbolunex-rasterize ${TL_ICON_SVG}
                   COMMENT "Drawing the application icon")
add_custom_target(tl_icons ALL DEPENDS ${tl_icon_pngs})

# The man page, made from --help and --version so it never drifts from them.
find_program(HELP2MAN help2man)
find_program(GZIP gzip)
if(HELP2MAN AND GZIP)
  set(tl_man ${CMAKE_BINARY_DIR}/man/tumbolunex.6)
  add_custom_command(OUTPUT ${tl_man}.gz
                     COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/man
                     COMMAND ${HELP2MAN} --no-info --no-discard-stderr --section=6
                             "--name=a one-touch arcade game" --output=${tl_man} $<TARGET_FILE:tumbolunex>
                     COMMAND ${GZIP} -9nf ${tl_man}
                     DEPENDS tumbolunex
                     COMMENT "Writing the man page")
  add_custom_target(tl_man ALL DEPENDS ${tl_man}.gz)
  install(FILES ${tl_man}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
else()
  message(STATUS "help2man or gzip not found: no man page (scripts/setup.sh installs help2man)")
endif()

# Screenshots for the store listing, taken by the game itself (`cmake --build . --target
# tl_screenshots`; scripts/package.sh does it). Installed when they have been made.
add_custom_target(tl_screenshots
                  COMMAND ${CMAKE_COMMAND} -DGAME=$<TARGET_FILE:tumbolunex> -DOUT=${CMAKE_BINARY_DIR}/screenshots
                          -P ${CMAKE_SOURCE_DIR}/cmake/Screenshots.cmake
                  DEPENDS tumbolunex
                  COMMENT "Taking the store screenshots")
install(DIRECTORY ${CMAKE_BINARY_DIR}/screenshots/ DESTINATION ${CMAKE_INSTALL_DATADIR}/tumbolunex/screenshots
        OPTIONAL FILES_MATCHING PATTERN "*.png")

# Debian's documentation files.
set(tl_doc ${CMAKE_INSTALL_DATADIR}/doc/tumbolunex)
install(FILES ${CMAKE_SOURCE_DIR}/dist/debian/copyright DESTINATION ${tl_doc})
if(GZIP)
  add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/changelog.gz
                     COMMAND ${GZIP} -9nc ${CMAKE_SOURCE_DIR}/dist/debian/changelog > ${CMAKE_BINARY_DIR}/changelog.gz
                     DEPENDS ${CMAKE_SOURCE_DIR}/dist/debian/changelog)
  add_custom_target(tl_changelog ALL DEPENDS ${CMAKE_BINARY_DIR}/changelog.gz)
  install(FILES ${CMAKE_BINARY_DIR}/changelog.gz DESTINATION ${tl_doc})
endif()

# ---- the Debian package ------------------------------------------------------------------------
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tumbolunex)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The TumboLunex developers")
set(CPACK_PACKAGE_CONTACT "The TumboLunex developers <maintainers@users.noreply.c-seed-c49df32b.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "one-touch arcade game")
set(CPACK_PACKAGE_DESCRIPTION "The character runs straight up or down the field and every tap turns it
round. Enemies, laser barriers, bumpers and turning circles sit in the
lanes: a level mode with a chaser climbing behind, and an endless mode
between two gates. Played with a mouse, a touch screen, the keyboard or
a gamepad.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://tumbolunex.github.io/")
# The libraries the binary links to, found by dpkg-shlibdeps, plus the link opener, the two fonts of
# the look, and libcurl, which the game loads only when it first fetches from an address.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "xdg-utils, fonts-league-spartan, fonts-quicksand, libcurl4")
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
include(CPack)
