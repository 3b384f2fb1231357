# The browser build: the target is made in cmake/web.cmake.
set(OpenGL_FOUND TRUE)
