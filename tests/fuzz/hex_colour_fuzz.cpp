// Fuzz target: any text as a promoted game's "hexColor". The parser must agree with a plain
// reference reading of the rule: three pairs, each two hex digits or one digit with a space
// before or after it, anything after the sixth character ignored, alpha always 255.

#include "ads/cross_promotion.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string_view>

namespace {

int reference_digit(char c) {
    const std::string_view digits = "0123456789abcdef";
    const char lower = (c >= 'A' && c <= 'F') ? static_cast<char>(c - 'A' + 'a') : c;
    const auto at = digits.find(lower);
    return at == std::string_view::npos ? -1 : static_cast<int>(at);
}

std::optional<int> reference_pair(std::string_view pair) {
    if (pair.front() == ' ')
        pair.remove_prefix(1);
    else if (pair.back() == ' ')
        pair.remove_suffix(1);
    int value = 0;
    for (const char c : pair) {
        const int d = reference_digit(c);
        if (d < 0) return std::nullopt;
        value = value * 16 + d;
    }
    return value;
}

[[noreturn]] void fail(const char* what, std::string_view input) {
    std::fprintf(stderr, "hex colour fuzz: %s\ninput:", what);
    for (const char c : input.substr(0, 64))
        std::fprintf(stderr, " %02x", static_cast<unsigned char>(c));
    std::fprintf(stderr, "\n");
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::optional<siren::Color> got = siren::CrossPromotion::HexColor_Parser(text);
    std::optional<int> want[3];
    bool ok = text.size() >= 6;
    for (int i = 0; ok && i < 3; ++i) {
        want[i] = reference_pair(text.substr(static_cast<std::size_t>(i) * 2, 2));
        ok = want[i].has_value();
    }
    if (got.has_value() != ok) fail(ok ? "refused a colour" : "accepted a non-colour", text);
    if (!got) return 0;
    const float channels[3] = {got->r, got->g, got->b};
    for (int i = 0; i < 3; ++i)
        if (channels[i] * 255.0f < static_cast<float>(*want[i]) - 1e-3f ||
            channels[i] * 255.0f > static_cast<float>(*want[i]) + 1e-3f)
            fail("wrong channel", text);
    if (got->a != 1.0f) fail("not opaque", text);
    return 0;
}
