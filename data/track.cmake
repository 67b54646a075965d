# The starter track (rvtrack writes it, deterministically) goes into the
# starter data as the folder "starter_valley". Included by data/CMakeLists.txt
# before the archive is packed.
set(RV_TRACK_NAME starter_valley)
set(RV_TRACK_DIR ${CMAKE_CURRENT_BINARY_DIR}/track/${RV_TRACK_NAME})
set(RV_TRACK_STAMP ${CMAKE_CURRENT_BINARY_DIR}/track/${RV_TRACK_NAME}.stamp)

add_custom_command(
  OUTPUT ${RV_TRACK_STAMP}
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${RV_TRACK_DIR}
  COMMAND rvtrack ${RV_TRACK_DIR} ${RV_TRACK_NAME}
  COMMAND ${CMAKE_COMMAND} -E touch ${RV_TRACK_STAMP}
  DEPENDS rvtrack
  COMMENT "Writing the starter track"
  VERBATIM)

list(APPEND RV_STARTER_COMMANDS
  COMMAND ${CMAKE_COMMAND} -E copy_directory ${RV_TRACK_DIR} ${RV_STARTER_DIR}/${RV_TRACK_NAME})
list(APPEND RV_STARTER_DEPENDS ${RV_TRACK_STAMP})
