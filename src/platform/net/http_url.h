#pragma once
// Address helpers shared by the HTTP client's two transfer engines (libcurl on the desktop,
// the browser's fetch). Internal to platform/net.

#include <string>
#include <string_view>

namespace siren::net_url {

inline bool has_prefix(std::string_view s, std::string_view prefix) {
    return s.size() >= prefix.size() && s.substr(0, prefix.size()) == prefix;
}

/// A shown address: printable, bounded, so a hostile one cannot garble the log.
std::string shown(std::string_view url);

} // namespace siren::net_url
