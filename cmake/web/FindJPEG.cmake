# The browser build: the target is made in cmake/web.cmake.
set(JPEG_FOUND TRUE)
