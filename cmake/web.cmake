# The browser build (emcmake cmake ... -DSIREN_WEB_DEPS=<prefix from tools/web/build-deps.sh>).
# The libraries are built for WebAssembly into that prefix; here each gets the imported target
# the desktop's find_package gives, so the module CMake files stay the same. The Find modules
# in cmake/web/ only report these targets as found. Debian's header-only libraries (glm,
# nlohmann-json, stb) are linked into a folder of their own: the host's /usr/include must not
# be on the path, its C library headers are not emscripten's.
if(NOT SIREN_WEB_DEPS OR NOT EXISTS "${SIREN_WEB_DEPS}/.done")
  message(FATAL_ERROR "SIREN_WEB_DEPS must name the prefix tools/web/build-deps.sh printed")
endif()
set(SIREN_TESTS OFF CACHE BOOL "" FORCE)
set(SIREN_BENCH OFF CACHE BOOL "" FORCE)
list(PREPEND CMAKE_MODULE_PATH ${PROJECT_SOURCE_DIR}/cmake/web)

set(_web_headers ${PROJECT_BINARY_DIR}/host-headers)
file(MAKE_DIRECTORY ${_web_headers})
foreach(dir glm nlohmann stb)
  if(NOT EXISTS /usr/include/${dir})
    message(FATAL_ERROR "/usr/include/${dir} is missing: run tools/install-deps.sh")
  endif()
  file(CREATE_LINK /usr/include/${dir} ${_web_headers}/${dir} SYMBOLIC)
endforeach()

# What emscripten 3.1.6's C++ library (LLVM 14) lacks of C++20: <coroutine> under its final
# name, std::bit_cast, the floating-point from_chars and to_chars.
set(_compat ${PROJECT_SOURCE_DIR}/cmake/web/compat)
# Coroutines hand over to each other with tail calls (a WebAssembly feature of every current
# browser engine).
add_compile_options(-fexceptions -mtail-call -Wno-deprecated-experimental-coroutine
                    "SHELL:-isystem ${_compat}" "SHELL:-include ${_compat}/cxx20.h")
add_link_options(-fexceptions -mtail-call)
add_library(siren_web_compat STATIC ${_compat}/cxx20.cpp)
link_libraries(siren_web_compat)

set(_p ${SIREN_WEB_DEPS})
function(_siren_web_target name)
  cmake_parse_arguments(ARG "" "" "INCLUDES;LIBS;OPTIONS" ${ARGN})
  add_library(${name} INTERFACE IMPORTED)
  set_target_properties(${name} PROPERTIES
    INTERFACE_INCLUDE_DIRECTORIES "${ARG_INCLUDES}"
    INTERFACE_SYSTEM_INCLUDE_DIRECTORIES "${ARG_INCLUDES}"
    INTERFACE_LINK_LIBRARIES "${ARG_LIBS}"
    INTERFACE_COMPILE_OPTIONS "${ARG_OPTIONS}")
endfunction()
# SDL2's own headers come first: the sysroot's SDL 1 headers would shadow them.
_siren_web_target(SDL2::SDL2 INCLUDES ${_p}/include/SDL2 ${_p}/include LIBS ${_p}/lib/libSDL2.a)
_siren_web_target(SQLite::SQLite3 INCLUDES ${_p}/include LIBS ${_p}/lib/libsqlite3.a)
_siren_web_target(ZLIB::ZLIB INCLUDES ${_p}/include LIBS ${_p}/lib/libz.a)
_siren_web_target(PNG::PNG INCLUDES ${_p}/include LIBS ${_p}/lib/libpng.a ZLIB::ZLIB)
_siren_web_target(JPEG::JPEG INCLUDES ${_p}/include LIBS ${_p}/lib/libjpeg.a)
_siren_web_target(PkgConfig::BULLET INCLUDES ${_p}/include/bullet
  LIBS ${_p}/lib/libBulletDynamics.a ${_p}/lib/libBulletCollision.a ${_p}/lib/libLinearMath.a)
_siren_web_target(PkgConfig::IMGUI INCLUDES ${_p}/include/imgui LIBS ${_p}/lib/libimgui.a)
_siren_web_target(glm::glm INCLUDES ${_web_headers})
_siren_web_target(nlohmann_json::nlohmann_json INCLUDES ${_web_headers})
_siren_web_target(Threads::Threads)
# WebGL2 comes with emscripten's own GL library (the link options in src/app).
_siren_web_target(OpenGL::OpenGL)
_siren_web_target(OpenGL::EGL)
