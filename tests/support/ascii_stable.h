#pragma once
// A string table of ASCII and U+F8FF for tests of texts, whose map gives
// each ASCII character its own code as index, so that the stored form of
// ASCII text is the text itself: stored forms made with `stored`, entries
// added with `add` (or `echo`, a key whose text is the key); installed as
// the main table for the scope of the object and the one before put back
// after.

#include <string>

#include "core/containers/u_vector.h"
#include "vEdiroz/services/stable.h"

namespace support {

class ascii_stable {
public:
    ascii_stable()
    {
        u_vector<wchar_t> map;
        for (wchar_t c = 0; c < 127; ++c)
            (void)map.push_back(c);
        (void)map.push_back(localization::stable::missing_char);
        table.assign_cmap(map);
        m_previous = localization::g_stable;
        localization::g_stable = &table;
    }
    ~ascii_stable() { localization::g_stable = m_previous; }
    ascii_stable(const ascii_stable&) = delete;
    ascii_stable& operator=(const ascii_stable&) = delete;

    str_shared stored(const std::wstring& text) const { return table.encode(text.c_str()); }
    // The stored text back as wide characters.
    std::wstring plain(const str_shared& stored_text) const
    {
        wchar_t out[8192];
        table.decode(stored_text, out, 8192);
        return out;
    }
    void add(const char* key, const std::wstring& text) { table.append(str_shared(key), stored(text)); }
    void echo(const std::string& key) { add(key.c_str(), std::wstring(key.begin(), key.end())); }

    localization::stable table;

private:
    localization::stable* m_previous = nullptr;
};

} // namespace support
