// Runs a libFuzzer-style target without libFuzzer (GCC has none): over the files named on the
// command line, or over seeded random inputs, a share of them close to what the target parses.
//
//   color_record_fuzz [--runs N] [--seed S] [FILE...]

#include "platform/core/random.h"
#include "progress/base64.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// Defined by whichever fuzz target is linked with this driver. The C linkage must match on both
// sides, or the link fails.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

constexpr std::string_view kBase64Chars =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

void run(const std::string& input) {
    // The size is passed along, so zero bytes inside the input don't cut it short. The targets
    // abort on a failed check, so returning from here means the input passed.
    LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(input.data()), input.size());
}

std::string random_bytes(siren::Random& random, int max_length) {
    // The upper bound of range is left out, so the + 1 makes max_length itself possible. Length 0
    // is possible too.
    std::string out(static_cast<std::size_t>(random.range(0, max_length + 1)), '\0');
    for (char& c : out)
        c = static_cast<char>(random.next_u64() & 0xff);
    return out;
}

// Base64-alphabet text of a length that is usually a multiple of 4, '=' common at the end.
std::string alphabet_text(siren::Random& random) {
    // 0 to 10 groups of four, so up to 40 characters. One time in eight the next line adds 1 to 3
    // more, which breaks the multiple of 4.
    std::size_t length = static_cast<std::size_t>(random.range(0, 11)) * 4;
    if (random.range(0, 8) == 0) length += static_cast<std::size_t>(random.range(1, 4));
    std::string out;
    for (std::size_t i = 0; i < length; ++i) {
        // True for the last three positions: with length 8, from i = 5 on. Adding to i avoids the
        // unsigned wrap that length - 3 would give for short texts. There '=' comes up one time in
        // three, elsewhere one in 40.
        const bool near_end = i + 3 >= length;
        if (random.range(0, near_end ? 3 : 40) == 0)
            out += '=';
        else
            out += kBase64Chars[static_cast<std::size_t>(random.range(0, 64))];
    }
    return out;
}

// A well-formed record of some length (usually type code 0), then often one small mutation.
std::string near_record(siren::Random& random) {
    // Up to 33 bytes: one type byte and room for eight floats.
    std::string bytes = random_bytes(random, 33);
    if (!bytes.empty() && random.range(0, 4) != 0) bytes[0] = '\0';
    std::string text = siren::base64_encode(std::span<const std::uint8_t>(
        reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
    // An empty text has to leave here, since the mutations below need a character to index. A
    // third of the others also go out unchanged, so valid records are well covered.
    if (text.empty() || random.range(0, 3) == 0) return text;
    const auto at = static_cast<std::size_t>(random.range(0, static_cast<int>(text.size())));
    switch (random.range(0, 6)) {
    case 0:
        text[at] = kBase64Chars[static_cast<std::size_t>(random.range(0, 64))];
        break;
    case 1:
        // Inserting or erasing one character shifts the rest and changes the length, while the
        // replacing cases keep the length.
        text.insert(at, 1, '=');
        break;
    case 2:
        text.erase(at, 1);
        break;
    case 3:
        text += '=';
        break;
    case 4:
        text.back() = '=';
        break;
    default:
        // Any byte value, so this also yields characters outside the Base64 alphabet.
        text[at] = static_cast<char>(random.next_u64() & 0xff);
        break;
    }
    return text;
}

} // namespace

// Files named on the command line replace the random runs entirely. An option given last, without
// its value, is taken as a file name.
int main(int argc, char** argv) {
    long runs = 200000;
    std::uint64_t seed = 1;
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--runs" && i + 1 < argc)
            runs = std::strtol(argv[++i], nullptr, 10);
        else if (arg == "--seed" && i + 1 < argc)
            seed = std::strtoull(argv[++i], nullptr, 10);
        else
            files.emplace_back(arg);
    }

    if (!files.empty()) {
        for (const std::string& file : files) {
            std::error_code ec;
            const auto size = std::filesystem::file_size(file, ec);
            std::ifstream in(file, std::ios::binary);
            // The error code overload reports a missing file here instead of throwing. The first
            // unreadable file ends the run with status 1.
            if (ec || !in) {
                std::fprintf(stderr, "cannot read %s\n", file.c_str());
                return 1;
            }
            std::string input(static_cast<std::size_t>(size), '\0');
            in.read(input.data(), static_cast<std::streamsize>(input.size()));
            run(input);
        }
        std::printf("%zu files ran without a fault\n", files.size());
        return 0;
    }

    // One generator feeds all the inputs in turn, so the same seed and build repeat the same
    // sequence.
    siren::Random random(seed);
    for (long n = 0; n < runs; ++n) {
        // A quarter raw bytes, a quarter alphabet text and half near records: of 200000 runs,
        // 50000, 50000 and 100000.
        switch (n % 4) {
        case 0:
            run(random_bytes(random, 40));
            break;
        case 1:
            run(alphabet_text(random));
            break;
        default:
            run(near_record(random));
            break;
        }
    }
    std::printf("%ld inputs (seed %llu) ran without a fault\n", runs,
                static_cast<unsigned long long>(seed));
    return 0;
}
