# The browser build: the target is made in cmake/web.cmake.
set(glm_FOUND TRUE)
