include(${CMAKE_CURRENT_LIST_DIR}/header_check.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/layering.cmake)

# Every header has one path, from src/: "platform/database/database_client.h". Which library
# may include which header is the link graph's to say, and the layering check holds the
# sources to it (cmake/layering.cmake).

# vorla_interface(name HEADERS ... [SOURCES ... [PRIVATE_DEPS ...]] [DEPS ...]): the part of the calling folder
# that other layers program against: its interfaces and the plain types they pass. Listed by
# name, so a new file of the folder belongs to the implementation until it is listed here.
function(vorla_interface name)
  cmake_parse_arguments(ARG "" "" "HEADERS;SOURCES;DEPS;PRIVATE_DEPS" ${ARGN})
  list(TRANSFORM ARG_HEADERS PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/)
  list(TRANSFORM ARG_SOURCES PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/)
  if(ARG_SOURCES)
    add_library(${name} STATIC ${ARG_SOURCES})
    set(scope PUBLIC)
  else()
    add_library(${name} INTERFACE)
    set(scope INTERFACE)
  endif()
  target_include_directories(${name} ${scope} ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} ${scope} ${ARG_DEPS})
  if(ARG_PRIVATE_DEPS)
    target_link_libraries(${name} PRIVATE ${ARG_PRIVATE_DEPS})
  endif()
  set_property(DIRECTORY APPEND PROPERTY VORLA_CLAIMED ${ARG_HEADERS} ${ARG_SOURCES})
  vorla_register_layer(${name} FILES ${ARG_HEADERS} ${ARG_SOURCES} HEADERS ${ARG_HEADERS} PUBLIC_DEPS ${ARG_DEPS}
    PRIVATE_DEPS ${ARG_PRIVATE_DEPS})
  vorla_header_check(${name} HEADERS ${ARG_HEADERS})
endfunction()

# vorla_library(name [DEPS ...] [PRIVATE_DEPS ...] [HEADERS_AFTER header]): a static library of
# every .cpp below the calling folder that no vorla_interface of the folder claims. DEPS are
# what its headers need, and pass on to what links it; PRIVATE_DEPS only its sources. Every
# header is checked to compile alone (and after HEADERS_AFTER if given).
#
# A piece the page does its own way is swapped here and nowhere else: DESKTOP_SOURCES are
# built for the desktop only, WEB_SOURCES (the folder's web/ forms) and WEB_DEPS for the
# page only. Both forms keep the contract written in the piece's header (docs/web-build.md
# lists them all).
function(vorla_library name)
  cmake_parse_arguments(ARG "" "HEADERS_AFTER" "DEPS;PRIVATE_DEPS;DESKTOP_SOURCES;WEB_SOURCES;WEB_DEPS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  file(GLOB_RECURSE headers CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  get_property(claimed DIRECTORY PROPERTY VORLA_CLAIMED)
  foreach(form IN ITEMS DESKTOP WEB)
    list(TRANSFORM ARG_${form}_SOURCES PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/)
    foreach(file IN LISTS ARG_${form}_SOURCES)
      if(NOT EXISTS ${file})
        message(FATAL_ERROR "${name}: ${file} is listed but not there")
      endif()
    endforeach()
    list(APPEND claimed ${ARG_${form}_SOURCES})
  endforeach()
  if(claimed)
    list(REMOVE_ITEM sources ${claimed})
    list(REMOVE_ITEM headers ${claimed})
  endif()
  if(EMSCRIPTEN)
    set(own ${ARG_WEB_SOURCES})
    list(APPEND ARG_PRIVATE_DEPS ${ARG_WEB_DEPS})
  else()
    set(own ${ARG_DESKTOP_SOURCES})
  endif()
  foreach(file IN LISTS own)
    if(file MATCHES "\\.h$")
      list(APPEND headers ${file})
    else()
      list(APPEND sources ${file})
    endif()
  endforeach()
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${ARG_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
  vorla_register_layer(${name} FILES ${sources} ${headers} HEADERS ${headers} PUBLIC_DEPS ${ARG_DEPS}
    PRIVATE_DEPS ${ARG_PRIVATE_DEPS})
  if(ARG_HEADERS_AFTER)
    vorla_header_check(${name} HEADERS ${headers} FIRST ${ARG_HEADERS_AFTER})
  else()
    vorla_header_check(${name} HEADERS ${headers})
  endif()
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

# vorla_warnings(): the project's warnings, as errors with VORLA_WERROR, on every target the
# project itself builds, set target by target once all folders are read (a target added in
# any folder gets them without a line of its own).
function(vorla_warnings)
  set(folders ${PROJECT_SOURCE_DIR})
  while(folders)
    list(POP_FRONT folders folder)
    get_property(targets DIRECTORY ${folder} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target IN LISTS targets)
      get_target_property(type ${target} TYPE)
      if(type MATCHES "^(STATIC_LIBRARY|OBJECT_LIBRARY|SHARED_LIBRARY|EXECUTABLE)$")
        target_compile_options(${target} PRIVATE -Wall -Wextra $<$<BOOL:${VORLA_WERROR}>:-Werror>)
      endif()
    endforeach()
    get_property(below DIRECTORY ${folder} PROPERTY SUBDIRECTORIES)
    list(APPEND folders ${below})
  endwhile()
endfunction()
