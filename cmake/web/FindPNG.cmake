# The browser build: the target is made in cmake/web.cmake.
set(PNG_FOUND TRUE)
