# Which library may use which is declared by linking, and the include path follows it: each
# library's headers sit in an include folder of its own, holding only a link to its source
# folder (build/include/vorla_game/game -> src/game), made public to what links the library.
# A layer that includes a header of a library it does not link fails to compile.
function(vorla_own_headers name)
  cmake_parse_arguments(ARG "" "SCOPE" "" ${ARGN})
  if(NOT ARG_SCOPE)
    set(ARG_SCOPE PUBLIC)
  endif()
  file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR}/src ${CMAKE_CURRENT_SOURCE_DIR})
  set(root ${PROJECT_BINARY_DIR}/include/${name})
  get_filename_component(parent ${root}/${folder} DIRECTORY)
  file(MAKE_DIRECTORY ${parent})
  file(CREATE_LINK ${CMAKE_CURRENT_SOURCE_DIR} ${root}/${folder} SYMBOLIC)
  target_include_directories(${name} ${ARG_SCOPE} ${root})
endfunction()

# System headers are on every include path, so the libraries a layer must not use are also
# checked by name: vorla_forbid_includes(folder WHY PATTERNS ...) stops the configure when a
# source below `folder` includes a header matching one of the patterns.
function(vorla_forbid_includes folder)
  cmake_parse_arguments(ARG "" "WHY" "PATTERNS" ${ARGN})
  file(GLOB_RECURSE files CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${folder}/*.h ${PROJECT_SOURCE_DIR}/${folder}/*.cpp)
  list(JOIN ARG_PATTERNS "|" alternatives)
  foreach(file IN LISTS files)
    file(STRINGS ${file} hits REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"](${alternatives})")
    if(hits)
      file(RELATIVE_PATH shown ${PROJECT_SOURCE_DIR} ${file})
      list(GET hits 0 hit)
      message(FATAL_ERROR "${shown}: ${hit}: ${ARG_WHY}")
    endif()
  endforeach()
endfunction()
