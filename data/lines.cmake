# The robot lines files of each starter track ("lines_novice",
# "lines_amateur", "lines_expert"): rvlines teaches them from the track
# rvcourse wrote, the same bytes every time, and they go into the track's
# folder in the archive. Included by data/CMakeLists.txt after course.cmake.
foreach(course ${RV_COURSE_NAMES})
  set(dir ${CMAKE_CURRENT_BINARY_DIR}/lines/${course})
  set(stamp ${CMAKE_CURRENT_BINARY_DIR}/lines/${course}.stamp)
  add_custom_command(
    OUTPUT ${stamp}
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${dir}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${dir}
    COMMAND rvlines ${CMAKE_CURRENT_BINARY_DIR}/course ${course} ${dir}
    COMMAND ${CMAKE_COMMAND} -E touch ${stamp}
    DEPENDS rvlines ${CMAKE_CURRENT_BINARY_DIR}/course/${course}.stamp
    COMMENT "Teaching the robot lines of ${course}"
    VERBATIM)
  list(APPEND RV_STARTER_COMMANDS
    COMMAND ${CMAKE_COMMAND} -E copy_directory ${dir} ${RV_STARTER_DIR}/${course})
  list(APPEND RV_STARTER_DEPENDS ${stamp})
endforeach()

# The robot tests ride the starter tracks from the built archive.
if(TARGET rv_riders_tests)
  add_dependencies(rv_riders_tests rv_game_data)
endif()
