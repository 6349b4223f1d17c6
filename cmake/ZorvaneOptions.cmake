# Compiler flags shared by every target of the project, and the helpers that
# module folders use to declare their libraries, tests, fuzzers and benchmarks.

add_library(zorvane_flags INTERFACE)
target_compile_options(zorvane_flags INTERFACE -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor
                                               -Wold-style-cast -Wcast-align -Wunused)
if(ZORVANE_WERROR)
  target_compile_options(zorvane_flags INTERFACE -Werror)
endif()
if(ZORVANE_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()
if(ZORVANE_TSAN)
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()
if(ZORVANE_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "ZORVANE_FUZZ needs clang (CC=clang CXX=clang++)")
  endif()
  set(ZORVANE_FUZZ_SANITIZERS "address,undefined" CACHE STRING
      "Sanitizers the fuzz targets are built with (comma-separated, may be empty)")
  add_compile_options(-fsanitize=fuzzer-no-link -fno-omit-frame-pointer
                      -fsanitize-coverage-ignorelist=${PROJECT_SOURCE_DIR}/fuzz/coverage-ignore.txt)
  # Links the coverage callbacks into every executable (build tools included),
  # which no sanitizer runtime brings along when the list below is empty.
  add_link_options(-fsanitize=fuzzer-no-link)
  if(ZORVANE_FUZZ_SANITIZERS)
    add_compile_options(-fsanitize=${ZORVANE_FUZZ_SANITIZERS})
    add_link_options(-fsanitize=${ZORVANE_FUZZ_SANITIZERS})
  endif()
endif()

# zorvane_module(<name> SOURCES ... [DEPS ...]) -> static library zorvane_<name>,
# include root is src/ so code includes "settings/app_settings.hpp".
function(zorvane_module name)
  cmake_parse_arguments(M "" "" "SOURCES;DEPS" ${ARGN})
  add_library(zorvane_${name} STATIC ${M_SOURCES})
  target_include_directories(zorvane_${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(zorvane_${name} PUBLIC ${M_DEPS} PRIVATE zorvane_flags)
endfunction()

# zorvane_test(<name> SOURCES ... [DEPS ...] [PROPERTIES ...] [PER_SUITE]) -> GoogleTest executable
# registered with CTest; PROPERTIES are set on each of its tests. PER_SUITE registers one test per
# suite of the sources (named <name>.<suite>) instead of one per case, where each process costs
# much (a Wine start), and one more that runs whatever the scan of the sources missed.
function(zorvane_test name)
  cmake_parse_arguments(T "PER_SUITE" "" "SOURCES;DEPS;PROPERTIES" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PRIVATE ${T_DEPS} GTest::gmock GTest::gtest GTest::gtest_main zorvane_flags)
  target_compile_definitions(${name} PRIVATE ZORVANE_TEST_DATA_DIR="${PROJECT_SOURCE_DIR}/tests/data")
  if(T_PER_SUITE)
    set(suites)
    foreach(source IN LISTS T_SOURCES)
      file(STRINGS ${source} heads REGEX "^(TEST|TEST_F|TEST_P|TYPED_TEST)\\([A-Za-z0-9_]+,")
      foreach(head IN LISTS heads)
        string(REGEX REPLACE "^[A-Z_]+\\(([A-Za-z0-9_]+),.*" "\\1" suite "${head}")
        list(APPEND suites ${suite})
      endforeach()
    endforeach()
    list(REMOVE_DUPLICATES suites)
    # Only GoogleTest's own verdict counts: a process that crashes under Wine
    # ends with exit code 0 once Wine's debugger has printed its backtrace.
    set(verdict PASS_REGULAR_EXPRESSION "\\[  PASSED  \\]" FAIL_REGULAR_EXPRESSION "\\[  FAILED  \\]")
    set(filters)
    foreach(suite IN LISTS suites)
      # A parameterised suite's cases are named <instantiation>/<suite>.<case>/<n>.
      set(filter "${suite}.*:*/${suite}.*")
      add_test(NAME ${name}.${suite} COMMAND ${name} --gtest_filter=${filter})
      set_tests_properties(${name}.${suite} PROPERTIES TIMEOUT 300 ${verdict} ${T_PROPERTIES})
      list(APPEND filters ${filter})
    endforeach()
    list(JOIN filters ":" all)
    add_test(NAME ${name}.unscanned COMMAND ${name} --gtest_filter=-${all})
    set_tests_properties(${name}.unscanned PROPERTIES TIMEOUT 300 ${verdict} ${T_PROPERTIES})
  else()
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300 ${T_PROPERTIES})
  endif()
  # "unit_tests" builds every such executable and what it runs, without the
  # programs and fixtures that only the end-to-end tests start.
  if(NOT TARGET unit_tests)
    add_custom_target(unit_tests)
  endif()
  add_dependencies(unit_tests ${name})
endfunction()

# zorvane_tsan_test(<name> SOURCES ... [DEPS ...]) -> GoogleTest executable whose cases are labelled
# tsan and built by "tsan_tests": the ThreadSanitizer build runs them, the other builds run them as
# plain tests, and the sanitizer build, whose stage runs none of them, leaves them out.
function(zorvane_tsan_test name)
  if(ZORVANE_SANITIZE)
    return()
  endif()
  cmake_parse_arguments(T "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PRIVATE ${T_DEPS} GTest::gtest GTest::gtest_main zorvane_flags)
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300 LABELS tsan)
  add_dependencies(tsan_tests ${name})
endfunction()

# zorvane_fuzzer(<name> SOURCES ... [DEPS ...]) -> executable fuzz_<name>: a libFuzzer one in a
# fuzzing build, and in a sanitizer build one that replays the inputs it is given
# (fuzz/replay_main.cpp), so the sanitizer build checks what fuzzing kept.
function(zorvane_fuzzer name)
  cmake_parse_arguments(F "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(fuzz_${name} ${F_SOURCES})
  target_include_directories(fuzz_${name} PRIVATE ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(fuzz_${name} PRIVATE ${F_DEPS} zorvane_flags)
  if(ZORVANE_FUZZ)
    target_link_options(fuzz_${name} PRIVATE -fsanitize=fuzzer)
  else()
    target_link_libraries(fuzz_${name} PRIVATE zorvane_fuzz_replay)
  endif()
  # "fuzzers" builds every fuzz target and only what they need.
  if(NOT TARGET fuzzers)
    add_custom_target(fuzzers)
  endif()
  add_dependencies(fuzzers fuzz_${name})
endfunction()

# zorvane_benchmark(<name> SOURCES ... [DEPS ...]) -> Google Benchmark executable bench_<name>.
function(zorvane_benchmark name)
  cmake_parse_arguments(B "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(bench_${name} ${B_SOURCES})
  target_include_directories(bench_${name} PRIVATE ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(bench_${name} PRIVATE ${B_DEPS} benchmark::benchmark benchmark::benchmark_main zorvane_flags)
endfunction()

# Adds every listed sub-folder that exists, in the order given; the order is the
# dependency order of the modules.
function(zorvane_add_existing)
  foreach(dir ${ARGN})
    if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/CMakeLists.txt)
      add_subdirectory(${dir})
    endif()
  endforeach()
endfunction()
