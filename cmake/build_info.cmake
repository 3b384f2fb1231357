# Writes OUT (a C++ file defining kBuildVersion and kBuildCommit) from VERSION and the commit of
# SOURCE_DIR, touching it only when its text changes so that a build without a new commit
# rebuilds nothing. Run by the build: cmake -DVERSION=... -DSOURCE_DIR=... -DOUT=... -P this.
set(commit "unknown")
find_package(Git QUIET)
if(GIT_FOUND)
  execute_process(COMMAND ${GIT_EXECUTABLE} rev-parse --short=12 HEAD
                  WORKING_DIRECTORY ${SOURCE_DIR} OUTPUT_VARIABLE head
                  OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET RESULT_VARIABLE rc)
  if(rc EQUAL 0 AND head)
    set(commit "${head}")
    execute_process(COMMAND ${GIT_EXECUTABLE} status --porcelain --untracked-files=no
                    WORKING_DIRECTORY ${SOURCE_DIR} OUTPUT_VARIABLE changes ERROR_QUIET)
    if(changes)
      set(commit "${commit}-dirty")
    endif()
  endif()
endif()
set(text "// Written by cmake/build_info.cmake.\n#include \"app/build_info.h\"\n\nnamespace siren {\n\nconst char kBuildVersion[] = \"${VERSION}\";\nconst char kBuildCommit[] = \"${commit}\";\n\n} // namespace siren\n")
if(EXISTS "${OUT}")
  file(READ "${OUT}" old)
endif()
if(NOT old STREQUAL text)
  file(WRITE "${OUT}" "${text}")
endif()
