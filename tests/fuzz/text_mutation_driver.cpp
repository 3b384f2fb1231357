// Runs a libFuzzer-style target over JSON-like text without libFuzzer (GCC has none): first the
// seed files as they are, then a fixed-seed batch of inputs, most of them byte-wise mutations of
// the seeds (flips, inserts, deletions, copied spans, spliced tokens, extreme numbers, deep
// nesting), the rest random bytes and random JSON tokens.
//
//   json_fuzz [--runs N] [--seed S] [FILE | FOLDER]...
//
// A folder stands for the .json files directly inside it.

#include "platform/core/random.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

// Defined by the fuzz target this driver is linked with. Its return value is ignored here; a
// target reports a failure by ending the process.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

// The order matters: entries 15 to 27, from "0" to "1.0e2", are the numbers that mutate_once draws
// from by index. Adding or moving a token before or among them means changing that range too.
constexpr std::array<std::string_view, 40> kTokens = {"{",
                                                      "}",
                                                      "[",
                                                      "]",
                                                      ",",
                                                      ":",
                                                      "\"",
                                                      "\"\"",
                                                      "\\",
                                                      "\\\"",
                                                      "\\u",
                                                      "\\u00e9",
                                                      "\\ud83d",
                                                      "\\udc00",
                                                      "\\u0000",
                                                      "0",
                                                      "-0",
                                                      "1",
                                                      "-1",
                                                      "2.5",
                                                      "1e400",
                                                      "-1e400",
                                                      "1e-400",
                                                      "9223372036854775807",
                                                      "9223372036854775808",
                                                      "-9223372036854775809",
                                                      "18446744073709551616",
                                                      "1.0e2",
                                                      "true",
                                                      "false",
                                                      "null",
                                                      "NaN",
                                                      "\"notes\"",
                                                      "\"position\"",
                                                      "\"size\"",
                                                      "\"type\"",
                                                      " ",
                                                      "\n",
                                                      "\xff",
                                                      "\xc3"};

void run(const std::string& input) {
    LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(input.data()), input.size());
}

// Gives an index from 0 to n - 1. For n = 0 it gives 0 without a division by zero, but that is no
// valid index, so callers that read an element check for an empty container first.
std::size_t pick(siren::Random& random, std::size_t n) {
    return n == 0 ? 0 : static_cast<std::size_t>(random.next_u64() % n);
}

// The length runs from 0 to max_length inclusive, so the empty input is among the cases.
std::string random_bytes(siren::Random& random, std::size_t max_length) {
    std::string out(pick(random, max_length + 1), '\0');
    for (char& c : out)
        c = static_cast<char>(random.next_u64() & 0xff);
    return out;
}

// Joins up to 59 tokens with nothing between them, so neighbours can merge: "1" followed by "2.5"
// reads as 12.5.
std::string token_soup(siren::Random& random) {
    std::string out;
    const std::size_t count = pick(random, 60);
    for (std::size_t i = 0; i < count; ++i)
        out += kTokens[pick(random, kTokens.size())];
    return out;
}

// Builds one value wrapped in many arrays or objects. Depths 63, 64 and 65 step across 64 one
// level at a time, while the largest ones put real strain on a parser that recurses.
std::string nesting(siren::Random& random) {
    static constexpr std::size_t kDepths[] = {63, 64, 65, 100, 5000, 100000};
    const std::size_t depth = kDepths[pick(random, std::size(kDepths))];
    const bool objects = random.range(0, 2) == 0;
    std::string out;
    for (std::size_t i = 0; i < depth; ++i)
        out += objects ? "{\"a\":" : "[";
    out += "0";
    if (random.range(0, 2) == 0) // closed, or left open
        for (std::size_t i = 0; i < depth; ++i)
            out += objects ? "}" : "]";
    return out;
}

// Each entry is a complete JSON value, so putting one in place of another value keeps the text
// well formed while changing its type, length or magnitude.
constexpr std::array<std::string_view, 14> kValues = {
    "null",           "\"\"", "\"x\"", "[]",  "{}",  "[1, 2]", "[0, 0, 0]",
    "[1e9, 0, -1e9]", "-5",   "0",     "2.5", "1e9", "true",   "\"ramp\""};

// End of the object or array that opens at `open` (text[open] is '{' or '['), or npos.
std::size_t matching_close(const std::string& text, std::size_t open) {
    // Braces and brackets share one depth count, without checking that the kinds match. Those
    // inside strings are passed over: in {"a":"}"}, opened at 0, the brace at 6 is text and the
    // result is 8.
    int depth = 0;
    bool in_string = false;
    for (std::size_t i = open; i < text.size(); ++i) {
        const char c = text[i];
        // A backslash skips the character after it, so an escaped quote does not end the string.
        if (in_string) {
            if (c == '\\')
                ++i;
            else if (c == '"')
                in_string = false;
        } else if (c == '"') {
            in_string = true;
        } else if (c == '{' || c == '[') {
            ++depth;
        } else if ((c == '}' || c == ']') && --depth == 0) {
            return i;
        }
    }
    return std::string::npos;
}

// Mutations that keep the text JSON, so that the level checks past the parser see them.
bool mutate_structure(siren::Random& random, std::string& text, std::size_t at) {
    // Takes the first colon at or after the chosen position and replaces what follows it. In
    // {"a":5} the value spans offsets 5 to 6, and the draw of null gives {"a":null}.
    if (random.range(0, 2) == 0) { // a member's value replaced by another value
        const std::size_t colon = text.find(':', at);
        if (colon == std::string::npos) return false;
        std::size_t begin = colon + 1;
        while (begin < text.size() && text[begin] == ' ')
            ++begin;
        // An object or array ends at its matching close; any other value is taken to run up to the
        // next comma or closing brace.
        std::size_t end = begin < text.size() && (text[begin] == '{' || text[begin] == '[')
                              ? matching_close(text, begin)
                              : text.find_first_of(",}", begin);
        if (end == std::string::npos) return false;
        // The closing bracket of a replaced object or array belongs to the value, so the end moves
        // one past it. After a plain value, the brace belongs to the enclosing object and has to
        // stay.
        if (text[end] == '}' || text[end] == ']')
            end += (text[begin] == '{' || text[begin] == '[') ? 1 : 0;
        text.replace(begin, end - begin, kValues[pick(random, kValues.size())]);
        return true;
    }
    // an object (a piece, a point, a box) dropped from its array, or doubled
    const std::size_t open = text.find('{', std::max<std::size_t>(at, 1));
    // The search began at offset 1 or later, so an object opening at offset 0, normally the whole
    // level, is not the one picked.
    if (open == std::string::npos) return false;
    const std::size_t close = matching_close(text, open);
    if (close == std::string::npos) return false;
    if (random.range(0, 2) == 0) {
        // The comma after the object goes with it, so dropping the first of two leaves [{...}] and
        // not [,{...}].
        const bool comma = close + 1 < text.size() && text[close + 1] == ',';
        text.erase(open, close - open + 1 + (comma ? 1 : 0));
    } else {
        // Built by appending: prepending a literal to a temporary trips GCC 12's -Wrestrict.
        std::string copy = ",";
        // The comma leads the copy, which goes in right after the original: [{...}] becomes
        // [{...},{...}].
        copy.append(text, open, close - open + 1);
        text.insert(close + 1, copy);
    }
    return true;
}

// Makes one change to the text in place. A structural change is tried on some draws; when it finds
// nothing to work on, it returns false and a byte-level edit is made instead. The position may
// equal the text's size, which means its end: inserting there appends.
void mutate_once(siren::Random& random, std::string& text, const std::vector<std::string>& seeds) {
    const std::size_t at = pick(random, text.size() + 1);
    if (random.range(0, 2) == 0 && mutate_structure(random, text, at)) return;
    switch (random.range(0, 9)) {
    case 0: // flip bits of one byte
        // The empty check is needed because pick would return 0, which is no byte of an empty
        // text.
        if (!text.empty())
            text[pick(random, text.size())] ^= static_cast<char>(1 << random.range(0, 8));
        break;
    case 1: // a random byte in
        text.insert(at, 1, static_cast<char>(random.next_u64() & 0xff));
        break;
    // The length is 1 to 32 bytes, cut to what remains after the position, so at the very end
    // nothing is removed.
    case 2: { // a span out
        const std::size_t length =
            std::min(pick(random, 32) + 1, text.size() - std::min(at, text.size()));
        text.erase(std::min(at, text.size()), length);
        break;
    }
    case 3: { // a span copied elsewhere
        if (text.empty()) break;
        // The span is copied out by substr before the insert, so it may overlap the place it goes
        // to.
        const std::size_t from = pick(random, text.size());
        const std::size_t length = std::min(pick(random, 64) + 1, text.size() - from);
        text.insert(at, text.substr(from, length));
        break;
    }
    case 4: // a token in
        text.insert(at, kTokens[pick(random, kTokens.size())]);
        break;
    case 5: { // a number replaced by an extreme one
        // Starts at the first digit from the position on and takes in any following digits,
        // points, exponents and signs, so 12.5 is replaced whole. A minus sign in front of it
        // stays.
        const std::size_t digit = text.find_first_of("0123456789", at);
        if (digit == std::string::npos) break;
        std::size_t end = digit;
        while (end < text.size() &&
               std::string_view("0123456789.eE+-").find(text[end]) != std::string_view::npos)
            ++end;
        text.replace(digit, end - digit, kTokens[15 + pick(random, 13)]);
        break;
    }
    // The position is never past the end, so this only shortens the text, possibly to nothing.
    case 6: // cut short
        text.resize(at);
        break;
    // Keeps the start of this text and appends the tail of a seed, each cut at its own random
    // place. The seed drawn may be the one this text came from.
    case 7: { // splice with another seed
        if (seeds.empty()) break;
        const std::string& other = seeds[pick(random, seeds.size())];
        text = text.substr(0, at) +
               other.substr(std::min(pick(random, other.size() + 1), other.size()));
        break;
    }
    default: // an ASCII character replaced
        if (!text.empty())
            text[pick(random, text.size())] = static_cast<char>(random.range(0x20, 0x7f));
        break;
    }
}

// Returns false when the file cannot be opened and then leaves the output untouched; otherwise the
// old content is replaced.
bool read_file(const std::filesystem::path& path, std::string& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

} // namespace

int main(int argc, char** argv) {
    long runs = 20000;
    std::uint64_t seed = 1;
    std::vector<std::filesystem::path> files;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        // An option counts only when a value follows it. A trailing "--runs" is taken as a path
        // instead, and the driver stops when it cannot read it.
        if (arg == "--runs" && i + 1 < argc) {
            runs = std::strtol(argv[++i], nullptr, 10);
        } else if (arg == "--seed" && i + 1 < argc) {
            seed = std::strtoull(argv[++i], nullptr, 10);
        } else if (std::filesystem::is_directory(arg)) {
            for (const auto& entry : std::filesystem::directory_iterator(arg))
                if (entry.path().extension() == ".json") files.push_back(entry.path());
        } else {
            files.emplace_back(arg);
        }
    }
    // Folders are listed in no fixed order. Seeds are drawn by index, so without the sort the same
    // seed number could give different inputs on another machine.
    std::sort(files.begin(), files.end());

    std::vector<std::string> seeds;
    for (const auto& file : files) {
        std::string text;
        // An unreadable path ends the run with an error, so a mistyped seed file cannot pass
        // unnoticed as a run with fewer seeds.
        if (!read_file(file, text)) {
            std::fprintf(stderr, "cannot read %s\n", file.string().c_str());
            return 1;
        }
        run(text);
        seeds.push_back(std::move(text));
    }

    // Every random choice comes from this one generator, so the same seed and seed files repeat
    // the same inputs, and a longer run starts with those of a shorter one.
    siren::Random random(seed);
    for (long n = 0; n < runs; ++n) {
        // Kinds 0, 1 and 2 build an input from nothing; every higher kind mutates a seed if there
        // is one.
        const int kind = random.range(0, 20);
        if (kind == 0) {
            run(random_bytes(random, 64));
        } else if (kind == 1) {
            run(token_soup(random));
        } else if (kind == 2) {
            run(nesting(random));
        } else if (!seeds.empty()) {
            std::string text = seeds[pick(random, seeds.size())];
            // Mostly one or two changes, so that many inputs stay close to a real level.
            const int roll = random.range(0, 4);
            // A roll of 0 or 1 gives one change, 2 gives two, and 3 gives at least three.
            const int mutations = roll < 2 ? 1 : roll == 2 ? 2 : random.range(3, 9);
            for (int m = 0; m < mutations; ++m)
                mutate_once(random, text, seeds);
            run(text);
        } else {
            // Without seeds there is nothing to mutate, so token input takes the place of the
            // mutations.
            run(token_soup(random));
        }
    }
    // Reached only if no input ended the process, which is why the message can say that all ran
    // without a fault.
    std::printf("%zu seed files and %ld inputs (seed %llu) ran without a fault\n", seeds.size(),
                runs, static_cast<unsigned long long>(seed));
    return 0;
}
