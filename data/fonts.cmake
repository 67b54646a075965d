# The three font sheets (rvfont rasterises them from the DejaVu fonts of
# fonts-dejavu-core and fonts-dejavu-extra, deterministically) go into the
# starter data as "font.png", "numbers.png" and "numbers-condensed.png".
# Included by data/CMakeLists.txt before the archive is packed.
set(RV_FONT_SOURCE_DIR /usr/share/fonts/truetype/dejavu)
set(RV_FONTS_DIR ${CMAKE_CURRENT_BINARY_DIR}/fonts)
set(RV_FONT_FILES ${RV_FONTS_DIR}/font.png ${RV_FONTS_DIR}/numbers.png ${RV_FONTS_DIR}/numbers-condensed.png)
set(font_inputs)
foreach(ttf DejaVuSans.ttf DejaVuSans-Bold.ttf DejaVuSansCondensed-Bold.ttf)
  if(NOT EXISTS ${RV_FONT_SOURCE_DIR}/${ttf})
    message(FATAL_ERROR "${RV_FONT_SOURCE_DIR}/${ttf} is missing: install fonts-dejavu-core and fonts-dejavu-extra")
  endif()
  list(APPEND font_inputs ${RV_FONT_SOURCE_DIR}/${ttf})
endforeach()

add_custom_command(
  OUTPUT ${RV_FONT_FILES}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${RV_FONTS_DIR}
  COMMAND rvfont ${RV_FONTS_DIR} ${RV_FONT_SOURCE_DIR}
  DEPENDS rvfont ${font_inputs}
  COMMENT "Rasterising the font sheets"
  VERBATIM)

list(APPEND RV_STARTER_COMMANDS COMMAND ${CMAKE_COMMAND} -E copy ${RV_FONT_FILES} ${RV_STARTER_DIR})
list(APPEND RV_STARTER_DEPENDS ${RV_FONT_FILES})

# The graphics tests cut the built sheets and run rvfont again to compare;
# they and the widget kit's tests draw with them.
foreach(t rv_gfx_tests rv_ui_tests)
  if(TARGET ${t})
    target_compile_definitions(${t} PRIVATE RV_BUILT_FONTS_DIR="${RV_FONTS_DIR}")
    add_dependencies(${t} rv_game_data rvfont)
  endif()
endforeach()
