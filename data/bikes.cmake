# The bikes and riders (rvbike makes them in code, deterministically): two
# sets of bike parts linked from every art prefix, each prefix's painted
# texture, the wheels, the rider figure, head and plates, and the riding
# gear and helmet textures with their alternatives. Included by
# data/CMakeLists.txt before the archive is packed.
set(RV_BIKES_DIR ${CMAKE_CURRENT_BINARY_DIR}/bikes)
set(RV_BIKES_STAMP ${RV_BIKES_DIR}/.rvbike)
add_custom_command(
  OUTPUT ${RV_BIKES_STAMP}
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${RV_BIKES_DIR}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${RV_BIKES_DIR}
  COMMAND rvbike ${RV_BIKES_DIR}
  COMMAND ${CMAKE_COMMAND} -E touch ${RV_BIKES_STAMP}
  DEPENDS rvbike
  COMMENT "Making the bikes and riders"
  VERBATIM)

list(APPEND RV_STARTER_COMMANDS COMMAND ${CMAKE_COMMAND} -E copy_directory ${RV_BIKES_DIR} ${RV_STARTER_DIR}
     COMMAND ${CMAKE_COMMAND} -E rm -f ${RV_STARTER_DIR}/.rvbike)
list(APPEND RV_STARTER_DEPENDS ${RV_BIKES_STAMP})
