# croptangle_library(NAME DIR <dir> [DEPS ...]): one static library from every .cpp below <dir>.
# Sources are globbed so that adding a file needs no edit here; the include root is src/.
function(croptangle_library name)
  cmake_parse_arguments(ARG "" "DIR" "DEPS" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS "${ARG_DIR}/*.cpp")
  if(srcs)
    add_library(${name} STATIC ${srcs})
    target_include_directories(${name} PUBLIC "${CMAKE_SOURCE_DIR}/src")
    target_link_libraries(${name} PUBLIC croptangle_flags ${ARG_DEPS})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE "${CMAKE_SOURCE_DIR}/src")
    target_link_libraries(${name} INTERFACE croptangle_flags ${ARG_DEPS})
  endif()
endfunction()

# croptangle_test(NAME DIR <dir> DEPS ...): one GoogleTest binary from every .cpp below tests/<dir>.
function(croptangle_test name)
  cmake_parse_arguments(ARG "" "DIR" "DEPS" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS "${ARG_DIR}/*.cpp")
  if(NOT srcs)
    return()
  endif()
  add_executable(${name} ${srcs})
  target_include_directories(${name} PRIVATE "${CMAKE_SOURCE_DIR}/src" "${CMAKE_SOURCE_DIR}/tests")
  target_link_libraries(${name} PRIVATE croptangle_flags ${ARG_DEPS} GTest::gtest GTest::gmock GTest::gtest_main)
  # The environment list is handed through as one property value, so its separators are escaped.
  set(test_env "CROPTANGLE_BIN_DIR=${CROPTANGLE_BIN_DIR}" "CROPTANGLE_SOURCE_DIR=${CMAKE_SOURCE_DIR}"
               "SDL_VIDEODRIVER=offscreen" "SDL_AUDIODRIVER=dummy")
  string(REPLACE ";" "\\;" test_env "${test_env}")
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES ENVIRONMENT "${test_env}")
endfunction()
