# Build helpers shared by every module.
find_package(Threads REQUIRED)

# The fuzz builds' coverage ignore list, used as a copy named by its hash:
# a change to the list changes the command line, so it rebuilds and misses
# the compiler cache. (A definition carrying the hash would not: the cache
# keys its results on the preprocessed text, which no such name changes.)
if(RV_FUZZ)
  set(RV_FUZZ_IGNORE_SOURCE ${CMAKE_SOURCE_DIR}/cmake/fuzz_coverage_ignore.txt)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${RV_FUZZ_IGNORE_SOURCE})
  file(SHA1 ${RV_FUZZ_IGNORE_SOURCE} RV_FUZZ_IGNORE_HASH)
  set(RV_FUZZ_IGNORE ${CMAKE_BINARY_DIR}/generated/fuzz_coverage_ignore_${RV_FUZZ_IGNORE_HASH}.txt)
  configure_file(${RV_FUZZ_IGNORE_SOURCE} ${RV_FUZZ_IGNORE} COPYONLY)
endif()

# -Wformat-security: a format that is not a literal (a name from a file or a
# peer passed as the format) is an error under RV_WERROR.
function(rv_target_flags target)
  # The code throws no exceptions and catches none.
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wformat-security -Wno-unused-parameter -fno-exceptions)
  if(RV_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
  if(RV_SANITIZE)
    target_compile_options(${target} PRIVATE -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
    target_link_options(${target} PUBLIC -fsanitize=address,undefined)
  endif()
  if(RV_FUZZ)
    target_compile_options(${target} PRIVATE -fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined
                           -fsanitize-coverage-ignorelist=${RV_FUZZ_IGNORE})
    target_link_options(${target} PUBLIC -fsanitize=address,undefined)
  endif()
endfunction()

# rv_module(NAME lib DIR folder DEPS libs... [TEST_DEPS libs...] [GL_TESTS])
#   lib          from folder/*.cpp
#   lib_tests    from folder/tests/*.cpp (GoogleTest, one CTest entry per test)
#   fuzz_<stem>  from folder/fuzz/*.cpp (only with RV_FUZZ)
function(rv_module)
  cmake_parse_arguments(M "GL_TESTS" "NAME;DIR" "DEPS;TEST_DEPS" ${ARGN})
  set(dir ${CMAKE_SOURCE_DIR}/${M_DIR})
  file(GLOB srcs CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.c)
  if(NOT srcs)  # a module that has no code yet
    set(srcs ${CMAKE_BINARY_DIR}/generated/empty_${M_NAME}.cpp)
    file(WRITE ${srcs} "")
  endif()
  add_library(${M_NAME} STATIC ${srcs})
  target_include_directories(${M_NAME} PUBLIC ${CMAKE_SOURCE_DIR} ${CMAKE_BINARY_DIR}/generated)
  target_link_libraries(${M_NAME} PUBLIC ${M_DEPS})
  rv_target_flags(${M_NAME})

  if(NOT RV_FUZZ)
    file(GLOB tests CONFIGURE_DEPENDS ${dir}/tests/*.cpp)
    if(tests)
      if(M_GL_TESTS)  # tests that open a window excuse the system libraries' leaks
        list(APPEND tests ${CMAKE_SOURCE_DIR}/testsupport/gl_leaks.cpp)
      endif()
      add_executable(${M_NAME}_tests ${tests})
      set_target_properties(${M_NAME}_tests PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
      target_link_libraries(${M_NAME}_tests PRIVATE ${M_NAME} ${M_TEST_DEPS} rv_testsupport)
      rv_target_flags(${M_NAME}_tests)
      gtest_discover_tests(${M_NAME}_tests DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
                           PROPERTIES TIMEOUT 300)
    endif()
  else()
    file(GLOB fuzzers CONFIGURE_DEPENDS ${dir}/fuzz/*.cpp)
    foreach(f ${fuzzers})
      get_filename_component(stem ${f} NAME_WE)
      add_executable(fuzz_${stem} ${f})
      set_target_properties(fuzz_${stem} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzzers)
      target_link_libraries(fuzz_${stem} PRIVATE ${M_NAME} ${M_TEST_DEPS})
      rv_target_flags(fuzz_${stem})
      target_link_options(fuzz_${stem} PRIVATE -fsanitize=fuzzer)
    endforeach()
  endif()
endfunction()
