# The project's own code builds with many warnings; with SIREN_WERROR (on in CI and in the
# developer scripts) they are errors. A user's build leaves it off, so a newer compiler's new
# warning does not stop it. Third-party headers are included as system headers so their
# warnings do not count against us.
function(siren_warnings target)
  target_compile_options(${target} PRIVATE
    -Wall -Wextra -Wpedantic $<$<BOOL:${SIREN_WERROR}>:-Werror>
    -Wshadow -Wnon-virtual-dtor -Wold-style-cast -Wcast-align -Wunused
    -Woverloaded-virtual -Wdouble-promotion -Wformat=2
    -Wimplicit-fallthrough -Wmisleading-indentation)
  # The browser build compiles with Clang, which reads two of these more widely than GCC (a
  # float widened in braces, a local named like a namespace-level constant); GCC's build is
  # the gate for them.
  if(EMSCRIPTEN)
    target_compile_options(${target} PRIVATE -Wno-double-promotion -Wno-shadow)
  endif()
endfunction()

# A project library: explicit sources, the src/ root on the include path, warnings on.
function(siren_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;PUBLIC_DEPS;PRIVATE_DEPS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${ARG_PUBLIC_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
  siren_warnings(${name})
endfunction()
