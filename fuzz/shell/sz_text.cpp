// Console arguments, configuration values and command lines reach the text
// utilities and the log set-up unchecked. Every output buffer here is a heap
// block of exactly its stated size, so a one-byte overrun is reported.
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "core/log/log.h"
#include "core/strings/sz.h"
#include "fuzz_target.h"

namespace {

// A stated size of 0 still allocates one byte, so get() returns a real block while size says that
// no character may be written.
struct exact_buffer {
    explicit exact_buffer(u32 size_) : size(size_), bytes(new char[size_ ? size_ : 1]) {}
    u32 size;
    std::unique_ptr<char[]> bytes;
    char* get() { return bytes.get(); }
};

void items(const char* text, char separator, u32 index, u32 size)
{
    exact_buffer out(size);
    sz_item(text, index, out.get(), size, separator, "default", index & 1);
    // index is at most 15, so the two numbers stay within 0 to 7 and 0 to 4: index 13 gives 6 and
    // 3.
    sz_items(text, index / 2, index % 5, out.get(), size, separator);
    sz_replace_item(text, index, "new", out.get(), size, separator);
    sz_replace_items(text, index / 3, index, "new,items", out.get(), size, separator);
    sz_item_count(text, separator);
    sz_parse_item(text, index, nullptr);

    const char* cursor = text;
    // The loop has no body because sz_item_it itself must move the cursor on; a call that answered
    // true without advancing would never let it end.
    while (sz_item_it(cursor, separator, out.get(), size, true)) {
    }
    u_vector16<str_shared> shared;
    sz_stream_to_list(shared, text, separator);
    u_vector32<u_string<32>> strings;
    sz_stream_to_list(strings, text, separator);
    sz_list_to_stream(strings, separator);
}

void edits(const std::string& text, u32 size)
{
    // The edits below work in place, so each one starts from a fresh copy of the text.
    std::string copy = text;
    sz_trim(copy.data());
    copy = text;
    sz_change_symbol(copy.data(), '\\', '/');

    exact_buffer in_place(size);
    if (size > 0) {
        // Keeps room for the NUL: with size 40, a text of 50 characters is cut to 39 and ended at
        // index 39, while one of 10 is copied whole. With size 0 nothing is written.
        std::memcpy(in_place.get(), text.c_str(), text.size() < size ? text.size() : size - 1);
        in_place.get()[text.size() < size ? text.size() : size - 1] = 0;
    }
    // The pattern is the text's own first two characters, so it matches at the start of a buffer
    // that kept both, and the replacement is usually longer than what it replaces.
    sz_replace_first(in_place.get(), size, text.substr(0, 2).c_str(), text.c_str());
}

void paths(const char* text, char separator, u32 size)
{
    // Four different sizes from one input byte: 39 gives 4, 39, 19 and 6, and 0 makes them all
    // zero.
    exact_buffer a(size % 7), b(size), c(size / 2), d(size % 11);
    sz_splitpath(text, a.get(), a.size, b.get(), b.size, c.get(), c.size, d.get(), d.size);
    sz_display_path(b.get(), b.size, text, size % 64, separator);
    sz_replace_file_ext(text, ".ext");
}

} // namespace

FUZZ_TARGET(sz_text)(const uint8_t* data, size_t size)
{
    if (size < 3)
        return 0;
    const char separator = char(data[0]);
    const u32 index = data[1] % 16;
    const u32 buffer_size = data[2] % 40;
    std::string text(reinterpret_cast<const char*>(data + 3), size - 3);
    // Split at the first NUL: a text and a pattern.
    const size_t split = text.find('\0');
    std::string pattern = split == std::string::npos ? "" : text.substr(split + 1);
    // Cuts the text at its first NUL. The pattern has to be taken before this, since it lies
    // behind that NUL.
    text = text.c_str();

    items(text.c_str(), separator, index, buffer_size);
    edits(text, buffer_size);
    paths(text.c_str(), separator, buffer_size);
    sz_pattern_match(text.c_str(), pattern.c_str());

    log_create(false, text.c_str(), pattern.c_str(), "user");
    log_clear_callbacks();
    return 0;
}
