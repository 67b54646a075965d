// A private temporary folder for the data files a benchmark writes.
#pragma once
#include <string>

// /tmp/rvbench.XXXXXX, made on the first call (the program aborts when it
// cannot be) and removed with everything in it at exit. No trailing '/'.
// The first call also points HOME, XDG_DATA_HOME and RV_HOME at it.
const std::string &bench_temp_dir();
// Copies the built data archive (bin/zzzz.saf beside the build's bench
// folder) into the private folder, so the game finds it there; 1 or 0.
int bench_install_archive();
