# The browser build: the target is made in cmake/web.cmake.
set(nlohmann_json_FOUND TRUE)
