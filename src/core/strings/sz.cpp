#include "core/strings/sz.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "core/memory/u_memory.h"

namespace {

// A piece of a text that need not be NUL-terminated.
struct span {
    const char* begin;
    u32 length;
};

u32 length_of(const char* text)
{
    return text ? static_cast<u32>(std::strlen(text)) : 0u;
}

span whole(const char* text)
{
    return {text ? text : "", length_of(text)};
}

bool is_blank(char c)
{
    unsigned char code = static_cast<unsigned char>(c);
    return code >= 1 && code <= 32;
}

span trimmed(span piece)
{
    while (piece.length > 0 && is_blank(piece.begin[0])) {
        ++piece.begin;
        --piece.length;
    }
    while (piece.length > 0 && is_blank(piece.begin[piece.length - 1]))
        --piece.length;
    return piece;
}

// The separator that ends the item starting at `text`, or the text's NUL.
const char* item_end(const char* text, char separator)
{
    while (*text && *text != separator)
        ++text;
    return text;
}

bool find_item(const char* text, u32 index, char separator, span& item)
{
    const char* begin = sz_item_pos(text, index, separator);
    if (!begin)
        return false;
    item = {begin, static_cast<u32>(item_end(begin, separator) - begin)};
    return true;
}

// Items first .. first + count - 1; empty when item `first` does not exist.
span item_range(const char* text, u32 first, u32 count, char separator)
{
    span range{"", 0};
    if (!find_item(text, first, separator, range))
        return {"", 0};
    const char* end = range.begin + range.length;
    for (u32 i = 1; i < count && *end; ++i)
        end = item_end(end + 1, separator);
    range.length = static_cast<u32>(end - range.begin);
    return range;
}

// Appends pieces into a caller's buffer, cutting what does not fit below its
// last byte.
class bounded_writer {
public:
    bounded_writer(char* buffer, u32 size) : m_buffer(buffer), m_size(size) {}

    void put(const char* text, u32 length)
    {
        if (m_size == 0)
            return;
        u32 room = m_size - 1u - m_used;
        if (length > room)
            length = room;
        if (length > 0)
            std::memcpy(m_buffer + m_used, text, length);
        m_used += length;
    }
    void put(span piece) { put(piece.begin, piece.length); }

    char* finish()
    {
        if (m_size > 0)
            m_buffer[m_used] = 0;
        return m_buffer;
    }

private:
    char* m_buffer;
    u32 m_size;
    u32 m_used = 0;
};

char* write_span(char* buffer, u32 size, span piece)
{
    bounded_writer out(buffer, size);
    out.put(piece);
    return out.finish();
}

bool next_item(const char*& cursor, char separator, span& item)
{
    if (!cursor || !*cursor)
        return false;
    const char* end = item_end(cursor, separator);
    item = {cursor, static_cast<u32>(end - cursor)};
    cursor = *end ? end + 1 : end;
    return true;
}

span chosen_item(const char* text, u32 index, char separator, const char* fallback, bool trim)
{
    span item;
    if (!text || !find_item(text, index, separator, item))
        item = whole(fallback);
    return trim ? trimmed(item) : item;
}

bool is_path_separator(char c)
{
    return c == '/' || c == '\\';
}

// Start of the extension of the path's last component, or its end.
const char* extension_start(const char* path, const char* end)
{
    for (const char* p = end; p > path; --p) {
        if (is_path_separator(p[-1]))
            break;
        if (p[-1] == '.')
            return p - 1;
    }
    return end;
}

u32 token_value(span name, const u_token* table)
{
    for (const u_token* row = table; row && row->name; ++row) {
        if (std::strlen(row->name) == name.length &&
            std::memcmp(row->name, name.begin, name.length) == 0)
            return row->value;
    }
    return 0xFFFFFFFFu;
}

} // namespace

char* sz_printf(char* buffer, u32 size, const char* format, ...)
{
    if (size == 0)
        return buffer;
    va_list args;
    va_start(args, format);
    if (std::vsnprintf(buffer, size - 1u, format, args) < 0)
        buffer[0] = 0;
    va_end(args);
    buffer[size - 1u] = 0;
    return buffer;
}

char* sz_dup(const char* text)
{
    if (!text)
        return nullptr;
    u32 size = length_of(text) + 1u;
    char* copy = static_cast<char*>(memory().main_realloc(nullptr, size, 1, "sz_dup"));
    if (copy)
        std::memcpy(copy, text, size);
    return copy;
}

u32 sz_item_count(const char* text, char separator)
{
    if (!text || !*text)
        return 0;
    u32 count = 0;
    const char* last = text;
    for (const char* p = text; *p; ++p) {
        if (*p == separator) {
            ++count;
            last = p + 1;
        }
    }
    return *last ? count + 1u : count;
}

const char* sz_item_pos(const char* text, u32 index, char separator)
{
    if (!text)
        return nullptr;
    for (u32 i = 0; i < index; ++i) {
        text = item_end(text, separator);
        if (!*text)
            return nullptr;
        ++text;
    }
    return text;
}

char* sz_item(const char* text, u32 index, char* buffer, u32 size, char separator,
              const char* fallback, bool trim)
{
    return write_span(buffer, size, chosen_item(text, index, separator, fallback, trim));
}

const char* sz_item(const char* text, u32 index, u_string<32>& result, char separator,
                    const char* fallback, bool trim)
{
    span item = chosen_item(text, index, separator, fallback, trim);
    result.assign(item.begin, item.length);
    return result.c_str();
}

char* sz_copy_first(const char* text, char* buffer, u32 size, char separator)
{
    return sz_item(text, 0, buffer, size, separator, "", false);
}

char* sz_items(const char* text, u32 first, u32 count, char* buffer, u32 size, char separator)
{
    if (count == 0)
        return nullptr;
    return write_span(buffer, size, item_range(text, first, count, separator));
}

const char* sz_items(const char* text, u32 first, u32 count, u_string<32>& result,
                     char separator)
{
    if (count > 0) {
        span range = item_range(text, first, count, separator);
        result.assign(range.begin, range.length);
    }
    return result.c_str();
}

char* sz_item_it(const char*& cursor, char separator, char* buffer, u32 size, bool trim)
{
    span item{"", 0};
    bool found = next_item(cursor, separator, item);
    write_span(buffer, size, trim ? trimmed(item) : item);
    return found ? buffer : nullptr;
}

bool sz_item_it(const char*& cursor, char separator, u_string<32>& result, bool trim)
{
    span item{"", 0};
    bool found = next_item(cursor, separator, item);
    if (trim)
        item = trimmed(item);
    result.assign(item.begin, item.length);
    return found;
}

bool sz_item_it(const char*& cursor, char separator, str_shared& result, bool trim)
{
    span item{"", 0};
    bool found = next_item(cursor, separator, item);
    if (trim)
        item = trimmed(item);
    result = str_shared(item.begin, item.length, 0);
    return found;
}

namespace {

template <class List>
void stream_to_shared(List& list, const char* text, char separator)
{
    list.clear();
    str_shared item;
    while (sz_item_it(text, separator, item, false)) {
        if (!list.push_back(item))
            return;
    }
}

template <class List>
void stream_to_strings(List& list, const char* text, char separator)
{
    list.clear();
    if (!list.resize(sz_item_count(text, separator)))
        return;
    // One walk over the text instead of a search from its start per item.
    const char* begin = text;
    for (u_string<32>& item : list) {
        const char* end = item_end(begin, separator);
        item.assign(begin, static_cast<u32>(end - begin));
        item.trim();
        begin = *end ? end + 1 : end;
    }
}

template <class List>
u_string<32> join(const List& list, char separator)
{
    u_string<32> result;
    for (u32 i = 0; i < list.size(); ++i) {
        if (i > 0)
            result.append(&separator, 1);
        result.append(list[i].c_str());
    }
    return result;
}

} // namespace

void sz_stream_to_list(u_vector16<str_shared>& list, const char* text, char separator)
{
    stream_to_shared(list, text, separator);
}

void sz_stream_to_list(u_vector32<str_shared>& list, const char* text, char separator)
{
    stream_to_shared(list, text, separator);
}

void sz_stream_to_list(u_vector16<u_string<32>>& list, const char* text, char separator)
{
    stream_to_strings(list, text, separator);
}

void sz_stream_to_list(u_vector32<u_string<32>>& list, const char* text, char separator)
{
    stream_to_strings(list, text, separator);
}

void sz_stream_to_list(u_vector16<const char*>& list, char* text, char separator)
{
    list.clear();
    if (!text || !*text || !list.push_back(text))
        return;
    for (char* p = text;;) {
        p += item_end(p, separator) - p;
        // A refused item leaves the rest of the text whole in the last one.
        if (!*p || !list.push_back(p + 1))
            return;
        *p++ = 0;
    }
}

u_string<32> sz_list_to_stream(const u_vector16<str_shared>& list, char separator)
{
    return join(list, separator);
}

u_string<32> sz_list_to_stream(const u_vector32<str_shared>& list, char separator)
{
    return join(list, separator);
}

u_string<32> sz_list_to_stream(const u_vector16<u_string<32>>& list, char separator)
{
    return join(list, separator);
}

u_string<32> sz_list_to_stream(const u_vector32<u_string<32>>& list, char separator)
{
    return join(list, separator);
}

char* sz_replace_item(const char* text, u32 index, const char* item, char* buffer, u32 size,
                      char separator)
{
    return sz_replace_items(text, index, index, item, buffer, size, separator);
}

char* sz_replace_items(const char* text, u32 first, u32 last, const char* replacement,
                       char* buffer, u32 size, char separator)
{
    span all = whole(text);
    span range;
    if (!find_item(all.begin, first, separator, range))
        return write_span(buffer, size, all);
    if (last > first)
        range = item_range(all.begin, first, last - first + 1u, separator);
    const char* tail = range.begin + range.length;
    bounded_writer out(buffer, size);
    out.put(all.begin, static_cast<u32>(range.begin - all.begin));
    out.put(whole(replacement));
    out.put(tail, static_cast<u32>(all.begin + all.length - tail));
    return out.finish();
}

u32 sz_parse_item(const char* text, const u_token* table)
{
    if (!text)
        return 0xFFFFFFFFu;
    return token_value(whole(text), table);
}

u32 sz_parse_item(const char* text, u32 index, const u_token* table)
{
    return token_value(chosen_item(text, index, ',', "", false), table);
}

char* sz_trim(char* text)
{
    return sz_trim_left(sz_trim_right(text));
}

char* sz_trim_left(char* text)
{
    if (!text)
        return text;
    span rest = trimmed(whole(text));
    if (rest.length == 0) {
        text[0] = 0;
        return text;
    }
    // trimmed() kept the end: only the front changed.
    std::memmove(text, rest.begin, length_of(rest.begin) + 1u);
    return text;
}

char* sz_trim_right(char* text)
{
    if (!text)
        return text;
    u32 length = length_of(text);
    while (length > 0 && is_blank(text[length - 1]))
        --length;
    text[length] = 0;
    return text;
}

char* sz_change_symbol(char* text, char from, char to)
{
    for (char* p = text; p && *p; ++p) {
        if (*p == from)
            *p = to;
    }
    return text;
}

char* sz_replace_first(char* text, u32 size, const char* pattern, const char* replacement)
{
    if (!text || size == 0 || !pattern || !*pattern)
        return text;
    u32 limit = size - 1u;
    u32 length = length_of(text);
    if (length > limit) {
        text[limit] = 0;
        length = limit;
    }
    char* hit = std::strstr(text, pattern);
    if (!hit)
        return text;
    span with = whole(replacement);
    u32 at = static_cast<u32>(hit - text);
    u32 tail = at + length_of(pattern);
    u32 tail_length = length - tail;
    u32 new_tail = at + with.length;
    u32 end = limit;
    if (new_tail < limit) {
        u32 moved = tail_length < limit - new_tail ? tail_length : limit - new_tail;
        std::memmove(text + new_tail, text + tail, moved);
        end = new_tail + moved;
    }
    u32 room = limit - at;
    std::memcpy(text + at, with.begin, with.length < room ? with.length : room);
    text[end] = 0;
    return text;
}

bool sz_pattern_match(const char* text, const char* pattern)
{
    if (!text || !pattern)
        return false;
    // Greedy matching that, on a mismatch, lets the last '*' swallow one more
    // character: linear in practice and never exponential.
    const char* star = nullptr;
    const char* resume = nullptr;
    while (*text) {
        if (*pattern == '*') {
            star = pattern++;
            resume = text;
        } else if (*pattern && (*pattern == '?' || *pattern == *text)) {
            ++pattern;
            ++text;
        } else if (star) {
            pattern = star + 1;
            text = ++resume;
        } else {
            return false;
        }
    }
    while (*pattern == '*')
        ++pattern;
    return *pattern == 0;
}

char* sz_timestamp(char* buffer, u32 size)
{
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return sz_printf(buffer, size, "%04d-%02d-%02d_%02d-%02d-%02d", local.tm_year + 1900,
                     local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
}

u_string<32> sz_replace_file_ext(const char* path, const char* extension)
{
    span all = whole(path);
    const char* end = extension_start(all.begin, all.begin + all.length);
    u_string<32> result;
    result.assign(all.begin, static_cast<u32>(end - all.begin));
    result.append(extension);
    return result;
}

namespace {

struct path_output {
    char* buffer;
    u32 size;
    span part;
};

void clear_outputs(path_output* outputs, u32 count)
{
    for (u32 i = 0; i < count; ++i) {
        if (outputs[i].buffer && outputs[i].size > 0)
            outputs[i].buffer[0] = 0;
    }
}

bool outputs_paired(const path_output* outputs, u32 count)
{
    for (u32 i = 0; i < count; ++i) {
        if ((outputs[i].buffer == nullptr) != (outputs[i].size == 0))
            return false;
    }
    return true;
}

// Splits into drive, folder, name and extension.
void split_path(const char* path, path_output* outputs)
{
    const char* rest = path;
    outputs[0].part = {path, 0};
    if (path[0] && path[1] == ':') {
        outputs[0].part.length = 2;
        rest = path + 2;
    }
    const char* end = rest + std::strlen(rest);
    const char* name = rest;
    for (const char* p = rest; p < end; ++p) {
        if (is_path_separator(*p))
            name = p + 1;
    }
    const char* dot = extension_start(name, end);
    outputs[1].part = {rest, static_cast<u32>(name - rest)};
    outputs[2].part = {name, static_cast<u32>(dot - name)};
    outputs[3].part = {dot, static_cast<u32>(end - dot)};
}

} // namespace

bool sz_splitpath(const char* path, char* drive, u32 drive_size, char* folder, u32 folder_size,
                  char* name, u32 name_size, char* extension, u32 extension_size)
{
    constexpr u32 count = 4;
    path_output outputs[count] = {{drive, drive_size, {}},
                                  {folder, folder_size, {}},
                                  {name, name_size, {}},
                                  {extension, extension_size, {}}};
    clear_outputs(outputs, count);
    if (!path || !outputs_paired(outputs, count))
        return false;
    split_path(path, outputs);
    for (const path_output& output : outputs) {
        if (output.buffer && output.part.length >= output.size) {
            clear_outputs(outputs, count);
            return false;
        }
    }
    for (const path_output& output : outputs) {
        if (output.buffer)
            write_span(output.buffer, output.size, output.part);
    }
    return true;
}

char* sz_display_path(char* buffer, u32 size, const char* path, u32 maximum, char separator)
{
    span all = whole(path);
    if (size == 0)
        return buffer;
    if (maximum > size - 1u)
        maximum = size - 1u;
    if (all.length <= maximum)
        return write_span(buffer, size, all);

    // Fill from the end: trailing separators, then the last component with
    // the separator before it, leaving three places for "...".
    constexpr u32 dots = 3;
    u32 out = maximum;
    u32 in = all.length;
    if (maximum > dots) {
        while (in > 0 && out > dots && all.begin[in - 1] == separator)
            buffer[--out] = all.begin[--in];
    }
    while (in > 0 && out > dots) {
        char c = all.begin[--in];
        buffer[--out] = c;
        if (c == separator)
            break;
    }
    u32 shown_dots = out < dots ? out : dots;
    out -= shown_dots;
    std::memset(buffer + out, '.', shown_dots);
    std::memcpy(buffer, all.begin, out);
    buffer[maximum] = 0;
    return buffer;
}

wchar_t* wsz_replace(const wchar_t* text, wchar_t* buffer, u32 size, const wchar_t* pattern,
                     const wchar_t* replacement)
{
    if (size == 0)
        return buffer;
    const wchar_t* in = text ? text : L"";
    u32 pattern_length = pattern ? static_cast<u32>(std::wcslen(pattern)) : 0u;
    u32 replacement_length = replacement ? static_cast<u32>(std::wcslen(replacement)) : 0u;
    u32 used = 0;
    auto put = [&](const wchar_t* piece, u32 length) {
        u32 room = size - 1u - used;
        u32 copied = length < room ? length : room;
        if (copied > 0)
            std::wmemcpy(buffer + used, piece, copied);
        used += copied;
    };
    while (*in) {
        if (pattern_length > 0 && std::wcsncmp(in, pattern, pattern_length) == 0) {
            put(replacement, replacement_length);
            in += pattern_length;
        } else {
            put(in++, 1);
        }
    }
    buffer[used] = 0;
    return buffer;
}

size_t sz_wc2mb(char* buffer, u32 size, const wchar_t* text, u32 limit, u32)
{
    std::mbstate_t state{};
    const wchar_t* source = text ? text : L"";
    if (!buffer)
        return std::wcsrtombs(nullptr, &source, 0, &state);
    if (size == 0)
        return 0;
    u32 capacity = limit < size - 1u ? limit : size - 1u;
    size_t written = std::wcsrtombs(buffer, &source, capacity, &state);
    buffer[written == static_cast<size_t>(-1) ? 0 : written] = 0;
    return written;
}

size_t sz_mb2wc(wchar_t* buffer, u32 limit, const char* text, u32, u32)
{
    if (!buffer || limit == 0)
        return 0;
    std::mbstate_t state{};
    const char* source = text ? text : "";
    size_t written = std::mbsrtowcs(buffer, &source, limit - 1u, &state);
    buffer[written == static_cast<size_t>(-1) ? 0 : written] = 0;
    return written;
}
