# The engine sounds of the five bike classes (rvsound writes them,
# deterministically) go into the starter data: the class defaults
# "default<class>.braap" at the top, their tables and waves in "sounds/".
# Included by data/CMakeLists.txt before the archive is packed.
set(RV_SOUNDS_DIR ${CMAKE_CURRENT_BINARY_DIR}/sounds)
set(RV_SOUNDS_STAMP ${CMAKE_CURRENT_BINARY_DIR}/sounds.stamp)

add_custom_command(
  OUTPUT ${RV_SOUNDS_STAMP}
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${RV_SOUNDS_DIR}
  COMMAND rvsound ${RV_SOUNDS_DIR}
  COMMAND ${CMAKE_COMMAND} -E touch ${RV_SOUNDS_STAMP}
  DEPENDS rvsound
  COMMENT "Writing the engine sounds"
  VERBATIM)

list(APPEND RV_STARTER_COMMANDS COMMAND ${CMAKE_COMMAND} -E copy_directory ${RV_SOUNDS_DIR} ${RV_STARTER_DIR})
list(APPEND RV_STARTER_DEPENDS ${RV_SOUNDS_STAMP})
