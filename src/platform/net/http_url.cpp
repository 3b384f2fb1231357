// Which addresses the HTTP client fetches, and how they are shown; the same for every
// transfer engine.

#include "platform/net/http_url.h"

#include "platform/net/http_client.h"

#include <filesystem>

namespace siren {

namespace {

// The limit is inclusive: 2048 bytes pass, 2049 do not.
constexpr std::size_t kMaxUrlBytes = 2048;

} // namespace

std::string net_url::shown(std::string_view url) {
    std::string s(url.substr(0, 200));
    for (char& c : s)
        if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7f) c = '?';
    return s;
}

bool is_fetchable_url(std::string_view url, bool allow_file) {
    using net_url::has_prefix;
    if (url.empty() || url.size() > kMaxUrlBytes) return false;
    for (const char ch : url) {
        const auto c = static_cast<unsigned char>(ch);
        // Spaces and non-ASCII bytes must already be escaped by the caller.
        if (c <= 0x20 || c >= 0x7f) return false;
    }
    if (has_prefix(url, "http://")) return url.size() > 7 && url[7] != '/';
    if (has_prefix(url, "https://")) return url.size() > 8 && url[8] != '/';
    // Only local files named by an absolute path; no host part.
    if (allow_file && has_prefix(url, "file:///")) return url.size() > 8;
    return false;
}

std::string file_url(const std::string& path) {
    std::error_code ec;
    std::filesystem::path p = std::filesystem::absolute(path, ec);
    const std::string text =
        (ec ? std::filesystem::path(path) : p.lexically_normal()).generic_string();
    std::string out = "file://";
    static constexpr char kHex[] = "0123456789ABCDEF";
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                           (c >= '0' && c <= '9') || c == '/' || c == '.' || c == '_' || c == '-';
        if (plain) {
            out.push_back(ch);
        } else {
            out.push_back('%');
            // High four bits first, then the low four: a space, 0x20, gives "20".
            out.push_back(kHex[c >> 4]);
            out.push_back(kHex[c & 15]);
        }
    }
    return out;
}

} // namespace siren
