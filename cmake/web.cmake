# The web build's libraries, under the names the desktop build finds them by, so every
# module's CMakeLists.txt builds unchanged. The C libraries come from the prefix that
# scripts/web-deps cross-builds; the header-only ones are Debian's own headers.
set(VORLA_WEB_DEPS "${CMAKE_BINARY_DIR}/deps/prefix" CACHE PATH "Prefix of the cross-built libraries")
if(NOT EXISTS "${VORLA_WEB_DEPS}/.built-sdl2")
  message(FATAL_ERROR "No cross-built libraries in ${VORLA_WEB_DEPS}: run scripts/web-deps first")
endif()

# Debian's header-only libraries, reached through links so the compiler never sees the
# rest of the host's /usr/include (glibc's headers would shadow emscripten's).
set(web_headers "${CMAKE_BINARY_DIR}/web-headers")
file(MAKE_DIRECTORY "${web_headers}")
foreach(dir nlohmann glm fmt spdlog stb)
  if(NOT EXISTS "${web_headers}/${dir}")
    file(CREATE_LINK "/usr/include/${dir}" "${web_headers}/${dir}" SYMBOLIC)
  endif()
endforeach()

set(web_compile_options -sUSE_SDL=0 -fexceptions -Wno-deprecated-experimental-coroutine)
add_compile_options(${web_compile_options})
add_link_options(-fexceptions)
include_directories(SYSTEM "${VORLA_WEB_DEPS}/include" "${web_headers}")

function(web_interface name)
  cmake_parse_arguments(ARG "" "" "LIBS;DEFS;INCLUDES" ${ARGN})
  add_library(${name} INTERFACE IMPORTED GLOBAL)
  target_link_libraries(${name} INTERFACE ${ARG_LIBS})
  target_compile_definitions(${name} INTERFACE ${ARG_DEFS})
  target_include_directories(${name} INTERFACE ${ARG_INCLUDES})
endfunction()

set(lib "${VORLA_WEB_DEPS}/lib")
web_interface(nlohmann_json::nlohmann_json)
web_interface(glm::glm)
web_interface(fmt::fmt DEFS FMT_HEADER_ONLY)
web_interface(spdlog::spdlog DEFS SPDLOG_HEADER_ONLY SPDLOG_FMT_EXTERNAL FMT_HEADER_ONLY)
web_interface(SQLite::SQLite3 LIBS "${lib}/libsqlite3.a")
web_interface(SQLiteCpp LIBS "${lib}/libSQLiteCpp.a" SQLite::SQLite3)
web_interface(Threads::Threads)
# Linked by full path: -lSDL2_mixer would make emcc reach for its own port.
web_interface(PkgConfig::SDL2
  LIBS "${lib}/libSDL2_ttf.a" "${lib}/libSDL2_mixer.a" "${lib}/libfreetype.a" "${lib}/libSDL2.a"
  INCLUDES "${VORLA_WEB_DEPS}/include/SDL2")
# WebGL 2 is OpenGL ES 3.0; the renderer's GL calls are written for both.
web_interface(PkgConfig::EPOXY INCLUDES "${PROJECT_SOURCE_DIR}/src/backend/web/gl")
# PNG through stb (Debian's libstb-dev): the web build has no libpng.
web_interface(PkgConfig::PNG)
# SHA-256 is our own in the web build (src/leaderboard_store/web/sha256.cpp).
web_interface(PkgConfig::CRYPTO)
# HTTP goes through the browser's fetch (the web forms of the REST client and the sender).
web_interface(PkgConfig::HTTPLIB)
# Redis is the server's; the page's leaderboard is a server's or the device's SQLite file.
web_interface(PkgConfig::HIREDIS)

# A module's own pkg-config look-up finds the target above of the same name.
function(pkg_check_modules prefix)
  if(NOT TARGET PkgConfig::${prefix})
    message(FATAL_ERROR "The web build has no ${prefix}: add it to cmake/web.cmake")
  endif()
endfunction()

# What the page cannot run: servers and the replay verifier, the headless runner, the desktop
# program, tests, tools, and clips saved to a pictures folder (the page has none).
list(REMOVE_ITEM VORLA_MODULES src/server src/verifier apps/vorla apps/vorla-leaderboard fuzz
     tools/soundgen tests bench src/platform/media)
# The page's forms of a library's pieces are listed in that library's own CMakeLists.txt
# (WEB_SOURCES); these are the page's own libraries, linked only by what needs them.
list(PREPEND VORLA_MODULES src/backend/web/page src/backend/web/png)
list(APPEND VORLA_MODULES src/backend/web/browser)
list(APPEND VORLA_MODULES apps/vorla-web)
