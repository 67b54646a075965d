# The seven stock bike-part shapes (rvshapes writes them) go into the starter
# data, and their digest, which start-up compares the data folders' copies
# against, is compiled into rv_fixed_files_digest. Included by
# data/CMakeLists.txt before the archive is packed.
set(RV_SHAPES_DIR ${CMAKE_CURRENT_BINARY_DIR}/shapes)
set(RV_SHAPE_FILES)
foreach(name generic_frame generic_fork_upper generic_fork_lower generic_swingarm front_wheel rear_wheel
        generic_rider)
  list(APPEND RV_SHAPE_FILES ${RV_SHAPES_DIR}/${name}.shp)
endforeach()
set(fixed_digest_source ${CMAKE_CURRENT_BINARY_DIR}/fixed_files_digest.cpp)

add_custom_command(
  OUTPUT ${RV_SHAPE_FILES}
  COMMAND rvshapes ${RV_SHAPES_DIR}
  DEPENDS rvshapes
  COMMENT "Writing the stock shape files"
  VERBATIM)

add_custom_command(
  OUTPUT ${fixed_digest_source}
  COMMAND rvshapes --digest ${RV_SHAPES_DIR} ${fixed_digest_source}
  DEPENDS rvshapes ${RV_SHAPE_FILES}
  COMMENT "Digest of the stock shape files"
  VERBATIM)

add_library(rv_fixed_files_digest STATIC ${fixed_digest_source})
target_include_directories(rv_fixed_files_digest PRIVATE ${CMAKE_SOURCE_DIR})
rv_target_flags(rv_fixed_files_digest)

list(APPEND RV_STARTER_COMMANDS COMMAND ${CMAKE_COMMAND} -E copy ${RV_SHAPE_FILES} ${RV_STARTER_DIR})
list(APPEND RV_STARTER_DEPENDS ${RV_SHAPE_FILES})

# The rider tests check the digest against the files in the built archive.
if(TARGET rv_riders_tests)
  target_link_libraries(rv_riders_tests PRIVATE rv_fixed_files_digest)
  add_dependencies(rv_riders_tests rv_game_data)
endif()
