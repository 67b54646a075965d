# The HUD's pictures (rvhud draws them, deterministically): "tach.png",
# "shifter.png" and "pitboard.png" at the top of the starter data.
# Included by data/CMakeLists.txt before the archive is packed.
rv_starter_folder(hud rvhud "Drawing the HUD pictures")
