# The browser build: pkg-config's libraries are the targets made in cmake/web.cmake.
set(PkgConfig_FOUND TRUE)
macro(pkg_check_modules prefix)
  if(NOT TARGET PkgConfig::${prefix})
    message(FATAL_ERROR "the browser build has no library for ${prefix} (cmake/web.cmake)")
  endif()
  set(${prefix}_FOUND TRUE)
endmacro()
