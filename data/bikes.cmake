# The bikes and riders (rvbike makes them in code, deterministically): two
# sets of bike parts linked from every art prefix, each prefix's painted
# texture, the wheels, the rider figure, head and plates, and the riding
# gear and helmet textures with their alternatives. Included by
# data/CMakeLists.txt before the archive is packed.
rv_starter_folder(bikes rvbike "Making the bikes and riders")

# The title picture: rvtitle draws the first bike and its rider from the
# models just made, over the painted sky and hills.
set(RV_TITLE_DIR ${CMAKE_CURRENT_BINARY_DIR}/title)
set(RV_TITLE_STAMP ${CMAKE_CURRENT_BINARY_DIR}/title.stamp)
add_custom_command(
  OUTPUT ${RV_TITLE_STAMP}
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${RV_TITLE_DIR}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${RV_TITLE_DIR}
  COMMAND rvtitle ${RV_BIKES_DIR} ${RV_TITLE_DIR}
  COMMAND ${CMAKE_COMMAND} -E touch ${RV_TITLE_STAMP}
  DEPENDS rvtitle ${CMAKE_CURRENT_BINARY_DIR}/bikes.stamp
  COMMENT "Drawing the title picture"
  VERBATIM)
list(APPEND RV_STARTER_COMMANDS COMMAND ${CMAKE_COMMAND} -E copy_directory ${RV_TITLE_DIR} ${RV_STARTER_DIR})
list(APPEND RV_STARTER_DEPENDS ${RV_TITLE_STAMP})
