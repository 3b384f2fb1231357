#pragma once
// This build's version (the project's) and the commit it was built from, written by the build
// (cmake/build_info.cmake) into build_info.cpp on every build whose commit changed.

namespace siren {

extern const char kBuildVersion[];
extern const char kBuildCommit[]; ///< "abc1234", "abc1234-dirty", or "unknown" outside git

} // namespace siren
