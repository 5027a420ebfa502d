include(${CMAKE_CURRENT_LIST_DIR}/header_check.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/layering.cmake)

# vorla_library(name DEPS ... [HEADERS_AFTER header]): a static library of every .cpp below the
# calling folder, with every header checked to compile alone (and after HEADERS_AFTER if given).
# Its headers are seen only by itself and by what links it (see vorla_own_headers).
function(vorla_library name)
  cmake_parse_arguments(ARG "" "HEADERS_AFTER" "DEPS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  # The web build leaves out a few files and adds their browser form (see cmake/web.cmake).
  foreach(left_out IN LISTS VORLA_WEB_LEAVES_OUT)
    list(FILTER sources EXCLUDE REGEX "/${left_out}$")
  endforeach()
  list(APPEND sources ${VORLA_WEB_SOURCES_${name}})
  add_library(${name} STATIC ${sources})
  vorla_own_headers(${name})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  if(EMSCRIPTEN AND NOT name STREQUAL vorla_web_page)
    target_link_libraries(${name} PUBLIC vorla_web_page)
  endif()
  if(ARG_HEADERS_AFTER)
    vorla_header_check(${name} FIRST ${ARG_HEADERS_AFTER})
  else()
    vorla_header_check(${name})
  endif()
endfunction()

# vorla_header_library(name DEPS ...): headers only, below the calling folder.
function(vorla_header_library name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  add_library(${name} INTERFACE)
  vorla_own_headers(${name} SCOPE INTERFACE)
  target_link_libraries(${name} INTERFACE ${ARG_DEPS})
  vorla_header_check(${name})
endfunction()

# vorla_test(name SOURCES ... DEPS ... [LABELS ...]): a GoogleTest program run by ctest.
function(vorla_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;LABELS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gtest_main GTest::gmock)
  if(NOT ARG_LABELS)
    set(ARG_LABELS unit)
  endif()
  include(GoogleTest)
  gtest_discover_tests(${name} PROPERTIES LABELS "${ARG_LABELS}" DISCOVERY_TIMEOUT 60)
endfunction()
