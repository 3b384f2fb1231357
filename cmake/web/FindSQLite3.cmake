# The browser build: the target is made in cmake/web.cmake.
set(SQLite3_FOUND TRUE)
