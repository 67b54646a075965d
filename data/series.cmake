# The starter points series ("starter.series" at the top of the starter
# data), written by rvseries over the raceable tracks listed here: one
# FOLDER=NAME entry a track. Included by data/CMakeLists.txt.
set(RV_SERIES_TRACKS
  "cedarcreek=Cedar Creek"
  "sandhollow=Sand Hollow")
set(RV_SERIES_DIR ${CMAKE_CURRENT_BINARY_DIR}/series)
set(RV_SERIES_STAMP ${CMAKE_CURRENT_BINARY_DIR}/series.stamp)
add_custom_command(
  OUTPUT ${RV_SERIES_STAMP}
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${RV_SERIES_DIR}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${RV_SERIES_DIR}
  COMMAND rvseries ${RV_SERIES_DIR} ${RV_SERIES_TRACKS}
  COMMAND ${CMAKE_COMMAND} -E touch ${RV_SERIES_STAMP}
  DEPENDS rvseries ${CMAKE_CURRENT_LIST_FILE}
  COMMENT "Writing the starter points series"
  VERBATIM)
list(APPEND RV_STARTER_COMMANDS COMMAND ${CMAKE_COMMAND} -E copy_directory ${RV_SERIES_DIR} ${RV_STARTER_DIR})
list(APPEND RV_STARTER_DEPENDS ${RV_SERIES_STAMP})
