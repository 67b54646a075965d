# The HUD's pictures (rvhud draws them, deterministically): "tach.png",
# "shifter.png" and "pitboard.png" at the top of the starter data.
# Included by data/CMakeLists.txt before the archive is packed.
set(RV_HUD_DIR ${CMAKE_CURRENT_BINARY_DIR}/hud)
set(RV_HUD_STAMP ${CMAKE_CURRENT_BINARY_DIR}/hud.stamp)

add_custom_command(
  OUTPUT ${RV_HUD_STAMP}
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${RV_HUD_DIR}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${RV_HUD_DIR}
  COMMAND rvhud ${RV_HUD_DIR}
  COMMAND ${CMAKE_COMMAND} -E touch ${RV_HUD_STAMP}
  DEPENDS rvhud
  COMMENT "Drawing the HUD pictures"
  VERBATIM)

list(APPEND RV_STARTER_COMMANDS COMMAND ${CMAKE_COMMAND} -E copy_directory ${RV_HUD_DIR} ${RV_STARTER_DIR})
list(APPEND RV_STARTER_DEPENDS ${RV_HUD_STAMP})
