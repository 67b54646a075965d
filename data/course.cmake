# The raceable starter tracks "cedarcreek" and "sandhollow" (rvcourse
# writes each, deterministically): a track's own files go into its folder,
# the pictures, models and shapes it names from the data root (tile
# pictures, the default sky, start gate, roost) into the archive's root.
# Included by data/CMakeLists.txt before the archive is packed.
set(RV_COURSE_NAMES cedarcreek sandhollow)
set(RV_COURSE_NAME cedarcreek)  # the track the module tests ride
foreach(course ${RV_COURSE_NAMES})
  set(dir ${CMAKE_CURRENT_BINARY_DIR}/course/${course})
  set(root ${CMAKE_CURRENT_BINARY_DIR}/course/root-${course})
  set(stamp ${CMAKE_CURRENT_BINARY_DIR}/course/${course}.stamp)
  add_custom_command(
    OUTPUT ${stamp}
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${dir} ${root}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${dir} ${root}
    COMMAND rvcourse ${dir} ${root}
    COMMAND ${CMAKE_COMMAND} -E touch ${stamp}
    DEPENDS rvcourse
    COMMENT "Writing the track ${course}"
    VERBATIM)
  list(APPEND RV_STARTER_COMMANDS
    COMMAND ${CMAKE_COMMAND} -E copy_directory ${dir} ${RV_STARTER_DIR}/${course}
    COMMAND ${CMAKE_COMMAND} -E copy_directory ${root} ${RV_STARTER_DIR})
  list(APPEND RV_STARTER_DEPENDS ${stamp})
endforeach()

# The terrain tests read the tracks from the built archive.
if(TARGET rv_terrain_tests)
  add_dependencies(rv_terrain_tests rv_game_data)
endif()
