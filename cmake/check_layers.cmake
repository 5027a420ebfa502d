# cmake -DRULES=<layering_rules.cmake> -DSTAMP=<file> [-DPLANTED=<file> -DPLANTED_AS=<path>
#       -DPLANTED_IN=<library>] -P check_layers.cmake
# Checks every source of every library against the rules cmake/layering.cmake wrote; touches
# STAMP when all hold. PLANTED checks one more file as if it stood at PLANTED_AS in the
# library PLANTED_IN (the layering tests plant a file that must be refused).
cmake_minimum_required(VERSION 3.25)
include(${RULES})

set(problems)

function(check_file file shown library)
  file(STRINGS ${file} lines REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]")
  foreach(folder IN LISTS VORLA_FORBIDDEN_FOLDERS)
    string(FIND "${shown}" "${folder}/" at)
    if(NOT at EQUAL 0)
      continue()
    endif()
    foreach(line IN LISTS lines)
      if(line MATCHES "^[ \t]*#[ \t]*include[ \t]*[<\"](${VORLA_FORBIDDEN_${folder}})")
        string(STRIP "${line}" line)
        list(APPEND problems "${shown}: ${line}: ${VORLA_FORBIDDEN_WHY_${folder}}")
      endif()
    endforeach()
  endforeach()
  foreach(line IN LISTS lines)
    if(NOT line MATCHES "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\"")
      continue()
    endif()
    set(include ${CMAKE_MATCH_1})
    set(owner "${VORLA_OWNER_${include}}")
    if(owner AND NOT owner IN_LIST VORLA_REACH_${library})
      list(JOIN VORLA_REACH_${library} ", " reach)
      list(APPEND problems
        "${shown}: #include \"${include}\": that header is ${owner}'s, and ${library} reaches only ${reach}")
    endif()
  endforeach()
  set(problems ${problems} PARENT_SCOPE)
endfunction()

foreach(library IN LISTS VORLA_LAYERS)
  foreach(file IN LISTS VORLA_FILES_${library})
    file(RELATIVE_PATH shown ${VORLA_ROOT} ${file})
    check_file(${file} ${shown} ${library})
  endforeach()
endforeach()
if(PLANTED)
  check_file(${PLANTED} ${PLANTED_AS} ${PLANTED_IN})
endif()

if(problems)
  # One line a problem, unwrapped, so an editor can jump to it.
  list(JOIN problems "\n" text)
  message(NOTICE "${text}")
  message(FATAL_ERROR "Includes across the layers (above)")
endif()
file(TOUCH ${STAMP})
