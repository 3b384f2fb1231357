# The browser build: the target is made in cmake/web.cmake.
set(SDL2_FOUND TRUE)
