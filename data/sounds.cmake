# The engine sounds of the five bike classes (rvsound writes them,
# deterministically) go into the starter data: the class defaults
# "default<class>.braap" at the top, their tables and waves in "sounds/".
# Included by data/CMakeLists.txt before the archive is packed.
rv_starter_folder(sounds rvsound "Writing the engine sounds")
