# GoogleTest is built from the sources that Debian's googletest package installs, so the
# same code serves the native build and the mingw-w64 cross build.
macro(tavik_setup_googletest)
  set(TAVIK_GOOGLETEST_DIR /usr/src/googletest CACHE PATH "GoogleTest sources")
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
  set(gtest_force_shared_crt ON CACHE BOOL "" FORCE)
  add_subdirectory(${TAVIK_GOOGLETEST_DIR} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
endmacro()

# tavik_add_test(NAME SOURCES... LIBS... [ENVIRONMENT ...] [LABELS ...])
# One ctest entry per test program: under Wine every process start counts.
function(tavik_add_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS;ENVIRONMENT;LABELS" ${ARGN})
  tavik_executable(${name} SOURCES ${T_SOURCES} LIBS ${T_LIBS} GTest::gtest_main)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  add_test(NAME ${name} COMMAND ${name} --gtest_brief=1)
  set_tests_properties(${name} PROPERTIES
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
    ENVIRONMENT "TAVIK_SOURCE_DIR=${PROJECT_SOURCE_DIR};${T_ENVIRONMENT}"
    LABELS "${TAVIK_PLATFORM};${T_LABELS}")
endfunction()
