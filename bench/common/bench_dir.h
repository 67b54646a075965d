// A private temporary folder for the data files a benchmark writes.
#pragma once
#include <string>

// /tmp/rvbench.XXXXXX, made on the first call (the program aborts when it
// cannot be) and removed with everything in it at exit. No trailing '/'.
// The first call also points HOME, XDG_DATA_HOME and RV_HOME at it.
const std::string &bench_temp_dir();
// Copies the game data archive built beside the benchmarks into the
// temporary folder, where the file layer finds it; 1 when it could.
int bench_install_archive();
