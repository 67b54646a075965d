# The raceable starter track "cedarcreek" (rvcourse writes it,
# deterministically): its own files go into the folder "cedarcreek", the
# pictures, models and shapes it names from the data root (tile pictures,
# sky, start gate, roost) into the archive's root. Included by
# data/CMakeLists.txt before the archive is packed.
set(RV_COURSE_NAME cedarcreek)
set(RV_COURSE_DIR ${CMAKE_CURRENT_BINARY_DIR}/course/${RV_COURSE_NAME})
set(RV_COURSE_ROOT ${CMAKE_CURRENT_BINARY_DIR}/course/root)
set(RV_COURSE_STAMP ${CMAKE_CURRENT_BINARY_DIR}/course/${RV_COURSE_NAME}.stamp)

add_custom_command(
  OUTPUT ${RV_COURSE_STAMP}
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${RV_COURSE_DIR} ${RV_COURSE_ROOT}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${RV_COURSE_DIR} ${RV_COURSE_ROOT}
  COMMAND rvcourse ${RV_COURSE_DIR} ${RV_COURSE_ROOT}
  COMMAND ${CMAKE_COMMAND} -E touch ${RV_COURSE_STAMP}
  DEPENDS rvcourse
  COMMENT "Writing the track cedarcreek"
  VERBATIM)

list(APPEND RV_STARTER_COMMANDS
  COMMAND ${CMAKE_COMMAND} -E copy_directory ${RV_COURSE_DIR} ${RV_STARTER_DIR}/${RV_COURSE_NAME}
  COMMAND ${CMAKE_COMMAND} -E copy_directory ${RV_COURSE_ROOT} ${RV_STARTER_DIR})
list(APPEND RV_STARTER_DEPENDS ${RV_COURSE_STAMP})

# The terrain tests read the track from the built archive.
if(TARGET rv_terrain_tests)
  add_dependencies(rv_terrain_tests rv_game_data)
endif()
