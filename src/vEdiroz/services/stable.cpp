/*
 * Loads a language table into a character map and hash buckets of pooled entries, resolves keys to
 * stored texts, and converts between stored bytes and wide characters through the map. Loading
 * goes version, map, entries, so a file whose map is refused adds no entry. append, translate and
 * unload change the chains under the bucket lock, while encode and decode use only the map and
 * take no lock.
 */
#include "vEdiroz/services/stable.h"

#include <cstdio>
#include <cstring>

#include "core/fs/reader.h"
#include "core/fs/vfs.h"
#include "core/log/log.h"
#include "vEdiroz/console/command.h"

namespace localization {

stable* g_stable = nullptr;
stable* g_stable_ext = nullptr;
language_switch_fn g_language_switch = nullptr;

namespace {

constexpr u32 chunk_version = 0;
constexpr u32 chunk_cmap = 1;
constexpr u32 chunk_entries = 2;
// The map keeps a 16-bit count.
constexpr u32 cmap_limit = 0xFFFF;

class cmd_lang_text final : public uconsole::command {
public:
    cmd_lang_text() : command("lang_text", flag_enabled) {}
    void execute(const char* arguments) override
    {
        if (!g_language_switch) {
            rlog("~ engine not available: lang_text %s", arguments);
            return;
        }
        g_language_switch(arguments, false);
    }
    void status(uconsole::status_text& text) override
    {
        snprintf(text, sizeof(text), "%s", g_stable ? g_stable->language().c_str() : "");
    }
    void info(uconsole::status_text& text) override { snprintf(text, sizeof(text), "%s", "<language_text #>"); }
};

// Kept so that existing configurations naming it still run.
class cmd_retranslate final : public uconsole::command {
public:
    cmd_retranslate() : command("retranslate", flag_enabled | flag_empty_arguments) {}
    void execute(const char*) override {}
};

cmd_lang_text* s_lang_text = nullptr;
cmd_retranslate* s_retranslate = nullptr;

} // namespace

// Each object is made only while its pointer is null, so a second call keeps the loaded table and
// the registered commands.
void stable::initialize()
{
    if (!s_lang_text)
        s_lang_text = new cmd_lang_text;
    if (!s_retranslate)
        s_retranslate = new cmd_retranslate;
    if (!g_stable)
        g_stable = new stable;
}

void stable::destroy()
{
    delete g_stable;
    g_stable = nullptr;
    delete s_lang_text;
    s_lang_text = nullptr;
    delete s_retranslate;
    s_retranslate = nullptr;
}

stable::~stable()
{
    // Entries go back here while the pool and the lock still exist; members are destroyed only
    // after this body.
    unload();
}

bool stable::load(const char* language, const char* folder)
{
    char path[260];
    // snprintf answers the length it needed, so 260 or more means the path was cut short and must
    // not be opened.
    if (snprintf(path, sizeof(path), "%sstable_%s.lng", folder, language) >= int(sizeof(path))) {
        rlog("! stable::load: path too long for language '%s'", language);
        return false;
    }
    rlog("begin stable::load(%s)", language);
    gtl::intrusive_ptr<vfs::ireader> reader = vfs::ropen(path);
    if (!reader) {
        rlog("fail stable::load(%s)", language);
        return false;
    }
    return load(*reader, str_shared(language));
}

bool stable::load(vfs::reader_base& reader, const str_shared& language)
{
    // Set before the checks because read_cmap names the language in its log lines.
    m_language = language;
    bool loaded = reader.chunk_find(chunk_version) >= sizeof(u32);
    if (loaded) {
        reader.r_u32();
        loaded = read_cmap(reader);
    } else {
        rlog("! stable::load(%s): no version chunk", language.c_str());
    }
    // Entries have no say in the result: a file with a good map and no entry chunk still counts as
    // loaded.
    if (loaded)
        read_entries(reader);
    rlog("end stable::load(%s)", language.c_str());
    return loaded;
}

bool stable::read_cmap(vfs::reader_base& reader)
{
    const u32 size = reader.chunk_find(chunk_cmap);
    // An odd last byte is ignored: 7 bytes give 3 characters. The checks come before the resize,
    // so a refused size leaves the old map in place.
    const u32 count = size / 2;
    if (count == 0 || count > cmap_limit) {
        rlog("! stable::load(%s): character map of %u bytes refused", m_language.c_str(), size);
        return false;
    }
    if (!m_cmap.resize(count)) {
        rlog("! stable::load(%s): no memory for %u characters", m_language.c_str(), count);
        return false;
    }
    for (u32 i = 0; i < count; ++i)
        m_cmap[i] = wchar_t(reader.r_u16());
    return true;
}

void stable::read_entries(vfs::reader_base& reader)
{
    vfs::reader_base entries;
    if (!reader.chunk_open_try_current(chunk_entries, entries))
        return;
    while (!entries.eof()) {
        str_shared key;
        str_shared text;
        entries.r_stringz(key, 0);
        entries.r_stringz(text, 0);
        append(key, text);
    }
}

void stable::append(const str_shared& key, const str_shared& text)
{
    threading::scoped_lock<threading::spin_lock> hold(m_lock);
    // A reference to the bucket slot itself, so assigning head below relinks the chain. A key
    // appended twice resolves to the later text, which sits in front of the earlier one.
    entry*& head = bucket(key);
    entry* created = m_pool.create(key, text, head);
    if (!created) {
        rlog("! stable: no memory for the entry '%s'", key.c_str());
        return;
    }
    head = created;
}

void stable::assign_cmap(const u_vector<wchar_t>& map)
{
    // Stored texts hold map indices, so entries already in the table decode through the new map
    // from here on.
    m_cmap = map;
}

void stable::unload()
{
    threading::scoped_lock<threading::spin_lock> hold(m_lock);
    for (entry*& head : m_buckets) {
        while (head) {
            // Read before the destroy, since the entry's memory goes back to the pool.
            entry* next = head->next;
            m_pool.destroy(head);
            head = next;
        }
    }
}

// The answer refers to the entry's text or to the caller's own key, not to a copy: it must not be
// used after unload, nor after a temporary key is gone.
const str_shared& stable::translate(const str_shared& key, int* found)
{
    if (found)
        *found = 0;
    if (!key.size())
        return key;
    threading::scoped_lock<threading::spin_lock> hold(m_lock);
    entry*& head = bucket(key);
    entry* previous = nullptr;
    for (entry* item = head; item; previous = item, item = item->next) {
        if (!(item->key == key))
            continue;
        // With A, B, C in the bucket, a hit on C links B to C's successor and leaves C, A, B. A
        // hit on the head needs no relinking.
        if (previous) {
            previous->next = item->next;
            item->next = head;
            head = item;
        }
        if (found)
            *found = 1;
        return item->text;
    }
    return key;
}

void stable::decode(const str_shared& stored, wchar_t* out, u32 size) const
{
    assert(size > 0);
    const char* text = stored.c_str();
    u32 written = 0;
    // One place is kept for the terminator, so size 1 gives an empty text. Character 0 is skipped
    // but its bytes are consumed, which lets decoding go on behind an unmapped index.
    for (stored_char next = decode_char(text); next.bytes && written + 1 < size; next = decode_char(text)) {
        text += next.bytes;
        if (next.c)
            out[written++] = next.c;
    }
    out[written] = 0;
}

stable::stored_char stable::decode_char(const char* stored) const
{
    const u8* text = reinterpret_cast<const u8*>(stored);
    u32 index = text[0];
    if (!index)
        return {0, 0};
    u32 bytes = 1;
    if (index >= single_byte_limit) {
        if (!text[1])
            return {0, 0};
        // Second bytes start at 1 so that no zero falls inside a text. Bytes 225, 11 give 224 + 1
        // * 255 + 10 = 489.
        index = single_byte_limit + (index - single_byte_limit) * second_byte_span + (text[1] - 1u);
        bytes = 2;
    }
    return {index < m_cmap.size() ? m_cmap[index] : wchar_t(0), bytes};
}

// A linear scan in which the lowest index wins, so a character listed twice in the map is encoded
// the same way each time.
s32 stable::find_index(wchar_t c) const
{
    for (u32 i = 0; i < m_cmap.size(); ++i) {
        if (m_cmap[i] == c)
            return s32(i);
    }
    return -1;
}

str_shared stable::encode(const wchar_t* text) const
{
    const u32 length = u32(wcslen(text));
    u_vector<char, allocator_t, u32> bytes;
    if (!bytes.reserve(length * 2 + 1))
        return str_shared();
    // Looked up once, ahead of the loop, because each lookup may scan the whole map.
    const s32 missing = find_index(missing_char);
    for (u32 i = 0; i < length; ++i) {
        s32 index = find_index(text[i]);
        if (index < 0 || u32(index) >= encodable_limit)
            index = missing;
        if (index < 0 || u32(index) >= encodable_limit)
            continue;
        // Index 0 would be stored as a zero byte, which ends a stored text, so encoding stops
        // here.
        if (index == 0)
            break;
        // The inverse of decode_char: 489 leaves 265 above the limit, giving lead 224 + 1 and
        // second byte 10 + 1. The highest index, 8383, gives 255, 255.
        const u32 n = u32(index);
        // Room for two bytes a character was reserved above.
        if (n < single_byte_limit) {
            (void)bytes.push_back(char(n));
        } else {
            (void)bytes.push_back(char(single_byte_limit + (n - single_byte_limit) / second_byte_span));
            (void)bytes.push_back(char((n - single_byte_limit) % second_byte_span + 1));
        }
    }
    if (bytes.empty())
        return str_shared();
    return str_shared(bytes.data(), bytes.size(), 0);
}

bool stable::valid_char(wchar_t c) const
{
    return find_index(c) >= 0;
}

bool stable::valid_string(const wchar_t* text) const
{
    for (; *text; ++text) {
        if (!valid_char(*text))
            return false;
    }
    return true;
}

u32 stable::extract_char(const char* stored, char* out, u32 size)
{
    const u8 lead = u8(stored[0]);
    if (!lead)
        return 0;
    // A lead byte at the text's end counts as one byte here, whereas decode_char answers 0 bytes
    // for it. A two-byte character needs an out of at least 3 bytes.
    const u32 length = (lead >= single_byte_limit && stored[1]) ? 2 : 1;
    if (size <= length)
        return 0;
    memcpy(out, stored, length);
    out[length] = 0;
    return length;
}

} // namespace localization
