# The layering check. Every library of src/ says what it links; a source may include a header
# of its own library, of a library it links, or of one those pass on (their DEPS, not their
# PRIVATE_DEPS): what the include path allowed when each library had an include folder of
# its own. A header belongs to the vorla_interface that lists it, else to its folder's
# library. The check runs at every build (cmake/check_layers.cmake), so a game file that
# includes, say, platform/database/rest_client.h stops the build with the file and the line.

function(vorla_register_layer name)
  cmake_parse_arguments(ARG "" "" "FILES;HEADERS;PUBLIC_DEPS;PRIVATE_DEPS" ${ARGN})
  set_property(GLOBAL APPEND PROPERTY VORLA_LAYERS ${name})
  set_property(GLOBAL PROPERTY VORLA_LAYER_FILES_${name} ${ARG_FILES})
  set_property(GLOBAL PROPERTY VORLA_LAYER_HEADERS_${name} ${ARG_HEADERS})
  set_property(GLOBAL PROPERTY VORLA_LAYER_PUBLIC_${name} ${ARG_PUBLIC_DEPS})
  set_property(GLOBAL PROPERTY VORLA_LAYER_PRIVATE_${name} ${ARG_PRIVATE_DEPS})
endfunction()

# System headers are on every include path, so the outside libraries a layer must not use
# are named: vorla_forbid_includes(folder WHY PATTERNS ...) refuses an include of a header
# matching one of the patterns in any source below `folder`.
function(vorla_forbid_includes folder)
  cmake_parse_arguments(ARG "" "WHY" "PATTERNS" ${ARGN})
  list(JOIN ARG_PATTERNS "|" alternatives)
  set_property(GLOBAL APPEND PROPERTY VORLA_FORBIDDEN_FOLDERS ${folder})
  set_property(GLOBAL PROPERTY VORLA_FORBIDDEN_${folder} "${alternatives}")
  set_property(GLOBAL PROPERTY VORLA_FORBIDDEN_WHY_${folder} "${ARG_WHY}")
endfunction()

# The libraries `name` may include: itself, what it links, and what those pass on.
function(vorla_layer_reach name out)
  get_property(layers GLOBAL PROPERTY VORLA_LAYERS)
  get_property(public GLOBAL PROPERTY VORLA_LAYER_PUBLIC_${name})
  get_property(private GLOBAL PROPERTY VORLA_LAYER_PRIVATE_${name})
  set(reach ${name})
  set(pending ${public} ${private})
  while(pending)
    list(POP_FRONT pending dep)
    if(dep IN_LIST reach OR NOT dep IN_LIST layers)
      continue()
    endif()
    list(APPEND reach ${dep})
    get_property(passed GLOBAL PROPERTY VORLA_LAYER_PUBLIC_${dep})
    list(APPEND pending ${passed})
  endwhile()
  set(${out} ${reach} PARENT_SCOPE)
endfunction()

# Writes the rules for cmake/check_layers.cmake and runs it at every build.
function(vorla_check_layers)
  get_property(layers GLOBAL PROPERTY VORLA_LAYERS)
  set(rules ${PROJECT_BINARY_DIR}/layering_rules.cmake)
  set(text "set(VORLA_ROOT \"${PROJECT_SOURCE_DIR}\")\nset(VORLA_LAYERS \"${layers}\")\n")
  set(all_files)
  foreach(name IN LISTS layers)
    get_property(files GLOBAL PROPERTY VORLA_LAYER_FILES_${name})
    get_property(headers GLOBAL PROPERTY VORLA_LAYER_HEADERS_${name})
    vorla_layer_reach(${name} reach)
    string(APPEND text "set(VORLA_FILES_${name} \"${files}\")\nset(VORLA_REACH_${name} \"${reach}\")\n")
    foreach(header IN LISTS headers)
      file(RELATIVE_PATH include ${PROJECT_SOURCE_DIR}/src ${header})
      string(APPEND text "set(\"VORLA_OWNER_${include}\" ${name})\n")
    endforeach()
    list(APPEND all_files ${files})
  endforeach()
  get_property(folders GLOBAL PROPERTY VORLA_FORBIDDEN_FOLDERS)
  string(APPEND text "set(VORLA_FORBIDDEN_FOLDERS \"${folders}\")\n")
  foreach(folder IN LISTS folders)
    get_property(patterns GLOBAL PROPERTY VORLA_FORBIDDEN_${folder})
    get_property(why GLOBAL PROPERTY VORLA_FORBIDDEN_WHY_${folder})
    string(APPEND text "set(\"VORLA_FORBIDDEN_${folder}\" \"${patterns}\")\n")
    string(APPEND text "set(\"VORLA_FORBIDDEN_WHY_${folder}\" \"${why}\")\n")
  endforeach()
  file(CONFIGURE OUTPUT ${rules} CONTENT "${text}")
  set(stamp ${PROJECT_BINARY_DIR}/layering.checked)
  add_custom_command(OUTPUT ${stamp}
    COMMAND ${CMAKE_COMMAND} -DRULES=${rules} -DSTAMP=${stamp} -P ${PROJECT_SOURCE_DIR}/cmake/check_layers.cmake
    DEPENDS ${rules} ${PROJECT_SOURCE_DIR}/cmake/check_layers.cmake ${all_files}
    COMMENT "Checking the layers' includes"
    VERBATIM)
  add_custom_target(vorla_layering ALL DEPENDS ${stamp})
endfunction()
