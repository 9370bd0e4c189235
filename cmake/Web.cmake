# The browser build of the game: game.html (our page), game.js, game.wasm and game.data (the art,
# the level pack and the two faces of the look, packed into the page's file system), which
# tools/web/finish.py then turns into what is served: index.html, the three under hashed names,
# the icons, the manifest and the service worker.
set_target_properties(tumbolunex PROPERTIES OUTPUT_NAME "game" SUFFIX ".html")
set(tl_web_fonts
  /usr/share/fonts/opentype/league-spartan/LeagueSpartan-Bold.otf
  /usr/share/fonts/truetype/quicksand/Quicksand-Bold.ttf)
find_package(Python3 REQUIRED COMPONENTS Interpreter)
set(tl_web_pack "SHELL:--preload-file ${CMAKE_SOURCE_DIR}/assets@/assets")
set(tl_web_font_files)
foreach(font ${tl_web_fonts})
  # Without the layout tables the page's text never reads (tools/web/fonts.py), at the same path
  # as on a Debian machine, where the renderer looks for it.
  get_filename_component(name ${font} NAME)
  set(stripped ${CMAKE_BINARY_DIR}/fonts/${name})
  add_custom_command(OUTPUT ${stripped}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/fonts
    COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tools/web/fonts.py ${font} ${stripped}
    DEPENDS ${font} ${CMAKE_SOURCE_DIR}/tools/web/fonts.py
    COMMENT "Font for the page: ${name}"
    VERBATIM)
  list(APPEND tl_web_font_files ${stripped})
  list(APPEND tl_web_pack "SHELL:--preload-file ${stripped}@${font}")
endforeach()
add_custom_target(tl_web_fonts DEPENDS ${tl_web_font_files})
add_dependencies(tumbolunex tl_web_fonts)
set(tl_web_funcs ${CMAKE_BINARY_DIR}/web-library-funcs.json)
file(WRITE ${tl_web_funcs} "[\"$autoResumeAudioContext\", \"$dynCall\"]\n")
target_link_options(tumbolunex PRIVATE
  ${tl_web_pack}
  "SHELL:--shell-file ${CMAKE_SOURCE_DIR}/web/shell.html"
  -lidbfs.js
  -sENVIRONMENT=web
  -sMINIFY_HTML=0 # Debian has not the HTML minifier; the page is small
  -Oz # the link's optimiser at its smallest (a few KB less than the compile's -Os)
  -sALLOW_MEMORY_GROWTH=1
  -sINITIAL_MEMORY=67108864
  -sEXPORTED_RUNTIME_METHODS=ccall
  # SDL2's audio resumes the browser's sound on the first touch with the first of these
  # (read from a file: a '$' does not survive the link command's quoting).
  "-sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=@${tl_web_funcs}")
set_property(TARGET tumbolunex APPEND PROPERTY LINK_DEPENDS ${tl_web_font_files} ${CMAKE_SOURCE_DIR}/web/shell.html
             ${CMAKE_SOURCE_DIR}/web/sw.js ${CMAKE_SOURCE_DIR}/tools/web/finish.py
             ${CMAKE_SOURCE_DIR}/assets/icon/io.github.tumbolunex.TumboLunex.svg)
add_custom_command(TARGET tumbolunex POST_BUILD
  COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tools/web/finish.py ${CMAKE_BINARY_DIR}
  COMMENT "Finishing the page: hashed names, icons, manifest, service worker, compressed copies"
  VERBATIM)
# The level bot, for a driver that steps the page itself (?step=manual) and touches where a
# level wants a tap.
target_sources(tl_app PRIVATE ${CMAKE_SOURCE_DIR}/tools/levelcheck/LevelBot.cpp
                              ${CMAKE_SOURCE_DIR}/tools/levelcheck/HazardModel.cpp)
target_include_directories(tl_app PRIVATE ${CMAKE_SOURCE_DIR}/tools)
