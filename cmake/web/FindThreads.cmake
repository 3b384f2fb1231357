# The browser build: the target is made in cmake/web.cmake.
set(Threads_FOUND TRUE)
