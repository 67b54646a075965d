# The robot lines files of cedarcreek ("lines_novice", "lines_amateur",
# "lines_expert"): rvlines teaches them from the track rvcourse wrote, the
# same bytes every time, and they go into the archive's "cedarcreek/".
# Included by data/CMakeLists.txt after course.cmake.
set(RV_LINES_DIR ${CMAKE_CURRENT_BINARY_DIR}/lines/${RV_COURSE_NAME})
set(RV_LINES_STAMP ${CMAKE_CURRENT_BINARY_DIR}/lines/${RV_COURSE_NAME}.stamp)

add_custom_command(
  OUTPUT ${RV_LINES_STAMP}
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${RV_LINES_DIR}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${RV_LINES_DIR}
  COMMAND rvlines ${CMAKE_CURRENT_BINARY_DIR}/course ${RV_COURSE_NAME} ${RV_LINES_DIR}
  COMMAND ${CMAKE_COMMAND} -E touch ${RV_LINES_STAMP}
  DEPENDS rvlines ${RV_COURSE_STAMP}
  COMMENT "Teaching the robot lines of ${RV_COURSE_NAME}"
  VERBATIM)

list(APPEND RV_STARTER_COMMANDS
  COMMAND ${CMAKE_COMMAND} -E copy_directory ${RV_LINES_DIR} ${RV_STARTER_DIR}/${RV_COURSE_NAME})
list(APPEND RV_STARTER_DEPENDS ${RV_LINES_STAMP})

# The robot tests ride cedarcreek from the built archive.
if(TARGET rv_riders_tests)
  add_dependencies(rv_riders_tests rv_game_data)
endif()
