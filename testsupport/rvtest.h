// Helpers shared by every test program. The test main points HOME,
// XDG_DATA_HOME and RV_HOME at folders inside one private temporary folder
// (new ones for each test), so no test ever reads or writes a real user's
// files.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// 1 in the sanitizer build, where the long rides run shorter.
#if defined(__SANITIZE_ADDRESS__)
constexpr int RVTEST_SANITIZED = 1;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr int RVTEST_SANITIZED = 1;
#else
constexpr int RVTEST_SANITIZED = 0;
#endif
#else
constexpr int RVTEST_SANITIZED = 0;
#endif

// The private folder of this test, ending in '/' (a new one for each test
// of a process, with its own user, data and home folders).
const std::string &rvtest_dir();
// Adds a reset that runs before every test but the first of a process, so
// a test program run whole starts each test from the state a fresh process
// has. Returns 1, for use in a static initialiser:
//   static const int reset_files = rvtest_register_reset(file_index_reset);
int rvtest_register_reset(void (*reset)());
// Folder 0 and folder 1 of the search, as the environment names them (each ends in '/').
std::string rvtest_user_dir();   // $XDG_DATA_HOME/Rutvane/
std::string rvtest_home_dir();   // $RV_HOME/

// Writes bytes to path, creating parent folders; 1 or 0.
int rvtest_write_file(const std::string &path, const void *bytes, size_t n);
int rvtest_write_file(const std::string &path, const std::string &text);
// Whole file, or empty with *ok = 0 when it cannot be read.
std::vector<uint8_t> rvtest_read_file(const std::string &path, int *ok = nullptr);
// The folder holding the running test program (ends in /), for finding built tools.
std::string rvtest_bin_dir();
// Copies the built data archive (bin/zzzz.saf) into RV_HOME, so data names
// ("@cedarcreek/...") read its members; 1 or 0.
int rvtest_install_built_archive();
