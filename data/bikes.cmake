# The bikes and riders (rvbike makes them in code, deterministically): two
# sets of bike parts linked from every art prefix, each prefix's painted
# texture, the wheels, the rider figure, head and plates, and the riding
# gear and helmet textures with their alternatives. Included by
# data/CMakeLists.txt before the archive is packed.
rv_starter_folder(bikes rvbike "Making the bikes and riders")
