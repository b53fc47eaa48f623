# One ctest entry per test suite of a googletest executable, so that a failure names its
# suite and the suites run in parallel. The suites are listed from the executable after each
# build of it (list-gtest-suites.cmake); ctest reads that list when it runs. Each suite gets
# an application-data folder of its own under APPDATA_ROOT, so that parallel suites never
# share per-user files.
#   add_gtest_suites(target TIMEOUT seconds APPDATA_ROOT folder)
function(add_gtest_suites target)
  cmake_parse_arguments(arg "" "TIMEOUT;APPDATA_ROOT" "" ${ARGN})
  # Sanitizer trees run their binaries from scripts/sanitize.sh, which knows how to start
  # them where the kernel's address layout needs it; listing them at build time might not.
  if(ORVANE_SANITIZE)
    add_test(NAME ${target} COMMAND ${target})
    set_tests_properties(${target} PROPERTIES TIMEOUT ${arg_TIMEOUT}
      ENVIRONMENT "APPDATA=${arg_APPDATA_ROOT}")
    return()
  endif()
  set(list_file ${CMAKE_CURRENT_BINARY_DIR}/${target}_suites.cmake)
  set(include_file ${CMAKE_CURRENT_BINARY_DIR}/${target}_include.cmake)
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -D EXECUTABLE=$<TARGET_FILE:${target}> -D PREFIX=${target}
      -D TIMEOUT=${arg_TIMEOUT} -D APPDATA_ROOT=${arg_APPDATA_ROOT} -D OUTPUT=${list_file}
      -P ${PROJECT_SOURCE_DIR}/cmake/list-gtest-suites.cmake
    BYPRODUCTS ${list_file}
    VERBATIM)
  file(WRITE ${include_file}
    "if(EXISTS [=[${list_file}]=])\n"
    "  include([=[${list_file}]=])\n"
    "else()\n"
    "  add_test([=[${target}_NOT_BUILT]=] [=[${target}_NOT_BUILT]=])\n"
    "endif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${include_file})
endfunction()
