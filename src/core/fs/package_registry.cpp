/*
 * Loads the base package index and then the numbered patch indexes into tables of files and
 * folders, and finds files by backslash-separated path. An index is parsed record by record, its
 * folder ranges are checked, and a patch is then linked into the tree, so lookups can index the
 * tables without further checks. A lookup walks down from the root, tries the newest linked
 * version of each folder first, and for reading picks the copy nearest to the previous read.
 * Lookups take no lock: registry() publishes the object only after the tree is loaded. The
 * download queries open package files and do so under lock().
 */
#include "core/fs/package_registry.h"

#include <SDL.h>
#include <cstdio>
#include <cstring>
#include <strings.h>

#include "core/fs/compression.h"
#include "core/containers/u_vector.h"
#include "core/fs/reader.h"
#include "core/fs/vfs.h"
#include "core/log/log.h"
#include "core/u_core.h"

namespace vfs {

// ---- reading an index --------------------------------------------------------

namespace {

// Smallest records: a package is a one-byte name, the level count and the
// reserved word; an entry has 22 fixed bytes and at least a terminator; a
// copy record is 24 bytes. Counts are checked against these before anything
// is sized by them.
constexpr u32 min_package_record = 1 + 4 + 4;
constexpr u32 min_entry_record = 22 + 1;
// The 20 bytes read by read_entry_fields (2 + 2 + 4 * 4) plus the 4-byte index of the file copied.
// An entry has the same 20 bytes, then one byte each for name length and mask, which makes its 22.
constexpr u32 copy_record = 24;
// Marks folders, and all entries of a patch that added no package. Package numbers in an index
// have 16 bits, so none of them can equal it.
constexpr u32 no_package = 0xFFFFFFFFu;

} // namespace

struct package_registry::index_header {
    u32 version;
    u32 value;
    u8 block[16];
    u32 package_count;
    u32 entry_count;
    u32 copy_count;
};

// A cursor over an index image. Failures are sticky: after the first short
// read or bad value every later read yields zeros and ok() stays false, so
// a record is read whole and checked once.
class package_registry::index_reader : public reader_base {
public:
    index_reader(const void* data, u32 size, const char* what)
        : reader_base(data, s32(size)), m_what(what)
    {
    }

    bool ok() const { return !m_failed; }
    // Logs the first failure only: the rest follows from it.
    void fail(const char* why)
    {
        if (!m_failed)
            rlog("! VFS: damaged index '%s' at byte %d: %s", m_what, tell(), why);
        m_failed = true;
    }

    u8 next_u8() { return next<u8>(); }
    u16 next_u16() { return next<u16>(); }
    u32 next_u32() { return next<u32>(); }
    // A count of records of at least `record_size` bytes each, checked
    // against the bytes left.
    u32 next_count(u32 record_size, const char* why)
    {
        // The product is taken in 64 bits because a large count would wrap in 32 and pass. With
        // 100 bytes left and 23-byte records, a count of 4 (92 bytes) passes and 5 (115 bytes)
        // fails. This keeps a damaged count from causing a huge allocation.
        const u32 count = next_u32();
        if (ok() && u64(count) * record_size > u64(elapsed()))
            fail(why);
        return ok() ? count : 0;
    }
    // A NUL-terminated text inside the image; "" after a failure.
    const char* next_text()
    {
        const char* text = reinterpret_cast<const char*>(pointer());
        const void* nul = ok() ? memchr(text, 0, size_t(elapsed())) : nullptr;
        if (!nul) {
            fail("text without its terminator");
            return "";
        }
        // The step includes the terminator: "abc" moves the cursor by 4. The returned text still
        // points into the image, so it must be copied or interned before the image is released.
        advance(s32(static_cast<const char*>(nul) - text) + 1);
        return text;
    }
    // `length` bytes, or null after a failure.
    const u8* next_bytes(u32 length)
    {
        if (!ok() || length > u32(elapsed())) {
            fail("truncated record");
            return nullptr;
        }
        const u8* bytes = pointer();
        advance(s32(length));
        return bytes;
    }

    bool read_header(index_header& header)
    {
        header.version = next_u32();
        header.value = next_u32();
        r(header.block, sizeof header.block);
        header.package_count = next_count(min_package_record, "more packages than bytes");
        header.entry_count = next_count(min_entry_record, "more entries than bytes");
        // Taken unchecked here, because a patch's copy count is never used. read_copies checks it
        // for the base index, against the bytes that are then left.
        header.copy_count = next_u32();
        return ok();
    }

private:
    template <class T>
    T next()
    {
        T value{};
        if (ok() && !r(&value, sizeof value))
            fail("truncated record");
        return value;
    }

    const char* m_what;
    bool m_failed = false;
};

// ---- packages ------------------------------------------------------------------

x_reader& package_registry::package::get_handle()
{
    // The package is opened on first use. After a failure the handle is returned closed, so the
    // caller has to expect its reads to fail; the next call tries to open it again.
    if (!handle.is_open() && !handle.open(path.c_str()))
        critical_io_error(path.c_str(), "cannot open the package", __FILE__, __func__, __LINE__);
    return handle;
}

bool package_registry::package::downloaded()
{
    // Presence is tested by opening the file. A success leaves the handle open, so later calls
    // answer without touching the disk.
    return handle.is_open() || handle.open(path.c_str());
}

// Call with lock() held. It is released during each pause so that other threads can go on, and
// held again on return; whatever the caller read under it beforehand may have changed by then.
void package_registry::package::wait_downloaded()
{
    while (!downloaded()) {
        const u64 failed_at = SDL_GetTicks64();
        ++attempts;
        update_progress();
        lock().unlock();
        const u64 spent = SDL_GetTicks64() - failed_at;
        // Pads the time since the failed try to one second: after 200 ms spent the pause is 800
        // ms. The test also keeps the unsigned subtraction from wrapping when more than a second
        // has gone by.
        if (spent < 1000)
            SDL_Delay(u32(1000 - spent));
        lock().lock();
    }
    attempts = 0;
}

void package_registry::package::update_progress() { core.download_progress = 0; }

// Returns the slot to its unused state. Also used on a half-read package, whose level names are
// already stored although the slot is not yet counted.
void package_registry::package::reset()
{
    handle.close();
    name = str_shared();
    path = str_shared();
    levels.release();
    chunk = 0;
    attempts = 0;
}

// ---- loading ---------------------------------------------------------------------

package_registry::~package_registry() { clear(); }

// Pointers handed out by the find functions point into these tables and are invalid afterwards, so
// no other thread may be using the registry.
void package_registry::clear()
{
    for (u32 i = 0; i < m_package_count; ++i)
        m_packages[i].reset();
    m_package_count = 0;
    for (auto& table : m_tables)
        table.release();
    for (auto& state : m_nearest) {
        state.package.store(0, std::memory_order_relaxed);
        state.end.store(0, std::memory_order_relaxed);
    }
}

void package_registry::load_tree(const char* root)
{
    char path[long_path_size];
    std::snprintf(path, sizeof path, "%scontent.vfx", root);
    gtl::intrusive_ptr<ireader> index = ropen_os(path);
    if (!index) {
        rlog("! VFS: no package index '%s': no packed content", path);
        return;
    }
    // Patches add to a tree: without one there is nothing to add to.
    if (!load_index(base_table, root, index->data(), u32(index->size())) || !loaded())
        return;
    // Ascending order matters: each patch is merged into the tree as the earlier ones left it, and
    // links may lead only to higher tables. A patch that is missing or damaged leaves its table
    // empty, and the loop goes on with the next.
    for (u32 n = 1; n <= patch_count; ++n)
        load_patch(root, n);
}

// Table n is filled from the file numbered n - 1, so table 1 reads "patch.vfx0". True means that
// the index file was there, even if load_index then rejected its content.
bool package_registry::load_patch(const char* root, u32 n)
{
    uassert(n >= 1 && n <= patch_count);
    char path[long_path_size];
    std::snprintf(path, sizeof path, "%spatch.vfx%u", root, n - 1);
    gtl::intrusive_ptr<ireader> index = ropen_os(path);
    if (!index)
        return false;
    load_index(n, root, index->data(), u32(index->size()));
    return true;
}

bool package_registry::load_index(u32 table, const char* root, const void* data, u32 size)
{
    uassert(table < copy_table);
    uassert_msg(table == base_table ? !loaded() : loaded() && m_tables[table].size() == 0,
                "an index is loaded once, the base index first");
    char what[32];
    std::snprintf(what, sizeof what, table == base_table ? "content.vfx" : "patch.vfx%u", table - 1);
    index_reader in(data, size, what);
    // Kept so that drop_index can remove exactly the packages this index added, and merge_patch
    // can tell whether it added any.
    const u16 first_package = m_package_count;
    index_header header;
    if (!parse(in, table, root, header) || !check_tree(table, what)) {
        drop_index(table, first_package);
        return false;
    }
    // Reached only by an index that parsed and passed the tree check, so the values kept are those
    // of the last good index, patches included.
    m_header_value = header.value;
    memcpy(m_header_block, header.block, sizeof m_header_block);
    if (table != base_table)
        merge_patch(table, first_package);
    return true;
}

// The order of the calls is the layout of the image: header, packages, entries, copies. Whatever
// follows the entries of a patch is left unread.
bool package_registry::parse(index_reader& in, u32 table, const char* root, index_header& header)
{
    if (!in.read_header(header))
        return false;
    if (!read_packages(in, header.package_count, root) ||
        !read_entries(in, table, header.entry_count))
        return false;
    return table != base_table || read_copies(in, header.copy_count);
}

// Undoes a failed load. A bad base index empties the whole registry; a bad patch loses only its
// own packages and table. The latter is enough because merging comes after the checks, so no
// folder links to that table yet.
void package_registry::drop_index(u32 table, u16 first_package)
{
    if (table == base_table) {
        clear();
        return;
    }
    for (u32 i = first_package; i < m_package_count; ++i)
        m_packages[i].reset();
    m_package_count = first_package;
    m_tables[table].release();
}

bool package_registry::read_packages(index_reader& in, u32 count, const char* root)
{
    bool dropped = false;
    for (u32 i = 0; i < count && in.ok(); ++i) {
        const char* name = in.next_text();
        const u32 level_count = in.next_count(1, "more level names than bytes");
        // Null once all slots are taken. The record is still read to its end, since the next one
        // starts where this one stops; its contents are then dropped, which does not count as
        // damage.
        if (level_count > 0xFFFF)
            in.fail("more than 65,535 levels in one package");
        package* added = m_package_count < max_packages ? &m_packages[m_package_count] : nullptr;
        if (added && in.ok() && !added->levels.resize(level_count))
            in.fail("no memory for the level list");
        for (u32 level = 0; level < level_count && in.ok(); ++level) {
            const char* level_name = in.next_text();
            if (added)
                added->levels[level] = str_shared(level_name);
        }
        in.next_u32();  // reserved
        if (!in.ok()) {
            if (added)
                added->reset();
            break;
        }
        if (!added) {
            dropped = true;
            continue;
        }
        char path[long_path_size];
        // snprintf returns the length the whole text needs, so 1023 characters fit and 1024 do
        // not. A negative error result turns into a huge size_t and is refused as well.
        if (size_t(std::snprintf(path, sizeof path, "%s%s", root, name)) >= sizeof path) {
            added->reset();
            in.fail("package name too long");
            break;
        }
        added->name = str_shared(name);
        added->path = str_shared(path);
        // "content12.db" gives chunk 12. A name without that prefix or without digits after it
        // gives 0.
        if (std::sscanf(name, "content%u", &added->chunk) != 1)
            added->chunk = 0;
        // The slot counts only now, when it is complete. Every earlier way out leaves the count
        // alone, so the same slot would be filled next.
        ++m_package_count;
    }
    if (dropped && in.ok())
        rlog("! VFS: more than %u packages; the rest are dropped and their files cannot be read",
             max_packages);
    return in.ok();
}

// Fills the table in file order. The order must be kept, because folders name their children by
// index into this same table.
bool package_registry::read_entries(index_reader& in, u32 table, u32 count)
{
    u_vector32<file>& entries = m_tables[table];
    if (!entries.resize(count)) {
        in.fail("no memory for the entries");
        return false;
    }
    for (u32 i = 0; i < count && in.ok(); ++i) {
        file& entry = entries[i];
        read_entry_fields(in, entry);
        const u32 length = in.next_u8();
        const u8 mask = in.next_u8();
        // A zero length would make the terminator below land at name[-1]. Failing here makes
        // next_bytes return null, which ends the loop; the same path catches fields cut short
        // above.
        if (in.ok() && length == 0)
            in.fail("entry without a name");
        const u8* bytes = in.next_bytes(length);
        if (!bytes)
            break;
        // The last byte is the terminator, whatever it unmasks to.
        char name[256];
        // The stored length counts the terminator, so a length of 5 unmasks 4 characters. It comes
        // from one byte and is at most 255, which always fits the buffer.
        for (u32 c = 0; c + 1 < length; ++c)
            name[c] = char(bytes[c] ^ mask);
        name[length - 1] = 0;
        // The name ends at the first byte that unmasks to zero, even if the stored length is
        // greater.
        entry.name = str_shared(name, u32(strnlen(name, length - 1)), 0);
    }
    return in.ok();
}

// Files and folders share one record layout, and the flags decide what a field means: the second
// 16-bit value is a folder's child count but a file's package number. All fields are read in
// either case, to keep the cursor on the record boundary.
void package_registry::read_entry_fields(index_reader& in, file& entry)
{
    entry.flags = in.next_u16();
    const u16 count_or_package = in.next_u16();
    const u32 first_child = in.next_u32();
    const u32 offset = in.next_u32();
    const u32 size = in.next_u32();
    const u32 stored = in.next_u32();
    if (entry.is_folder()) {
        entry.count_or_size = count_or_package;
        entry.package = no_package;
        entry.first_child_or_stored = first_child;
        entry.link_or_offset = 0;
        entry.link_table_or_next_copy = 0;
    } else {
        entry.count_or_size = size;
        entry.package = count_or_package;
        entry.first_child_or_stored = stored;
        entry.link_or_offset = offset;
        // Zero would not do here, since it is the index of the first copy record.
        entry.link_table_or_next_copy = no_copy;
    }
}

// Needs the base entries to be read already, because each copy names its file by index and takes
// over its name.
bool package_registry::read_copies(index_reader& in, u32 count)
{
    u_vector32<file>& entries = m_tables[base_table];
    u_vector32<file>& copies = m_tables[copy_table];
    if (u64(count) * copy_record > u64(in.elapsed()))
        in.fail("more copies than bytes");
    else if (!copies.resize(count))
        in.fail("no memory for the copies");
    for (u32 i = 0; i < count && in.ok(); ++i) {
        file& copy = copies[i];
        read_entry_fields(in, copy);
        const u32 target = in.next_u32();
        if (!in.ok())
            break;
        // The range test must come before entries[target] is looked at.
        if (copy.is_folder() || target >= entries.size() || entries[target].is_folder()) {
            in.fail("a copy of something that is not a file");
            break;
        }
        // The chain runs from the file through the newest copy to the oldest.
        file& original = entries[target];
        // With copies 0 and 1 both of entry 5, the first pass gives 5 -> 0 and the second 5 -> 1
        // -> 0. The oldest copy inherits no_copy from the entry, and that ends the chain.
        copy.name = original.name;
        copy.link_table_or_next_copy = original.next_copy();
        original.link_table_or_next_copy = i;
    }
    return in.ok();
}

// children_of and the merge use child ranges without testing them, so this has to pass first. An
// empty table passes, and only the base table needs a folder at index 0.
bool package_registry::check_tree(u32 table, const char* what) const
{
    const u_vector32<file>& entries = m_tables[table];
    if (table == base_table && entries.size() != 0 && !entries[0].is_folder()) {
        rlog("! VFS: damaged index '%s': the root is not a folder", what);
        return false;
    }
    // Children after their folder: the tree has no cycles, so walks over it end.
    for (u32 i = 0; i < entries.size(); ++i) {
        const file& entry = entries[i];
        if (!entry.is_folder() || entry.child_count() == 0)
            continue;
        // Folder 3 with first child 4 and two children needs a table of at least 6 entries. The
        // sum is taken in 64 bits so that a huge first child cannot wrap past the test.
        if (entry.first_child() <= i || u64(entry.first_child()) + entry.child_count() > entries.size()) {
            rlog("! VFS: damaged index '%s': folder %u has children outside the table", what, i);
            return false;
        }
    }
    return true;
}

void package_registry::merge_patch(u32 table, u16 first_package)
{
    // Each patch describes one package of its own: the last one it added.
    const u32 own_package = m_package_count > first_package ? m_package_count - 1u : no_package;
    if (own_package == no_package)
        rlog("! VFS: patch.vfx%u adds no package; its files cannot be read", table - 1);
    u_vector32<file>& entries = m_tables[table];
    for (u32 i = 0; i < entries.size(); ++i) {
        file& entry = entries[i];
        // Replaces the number read from the patch index, which does not refer to the registry's
        // list of packages.
        entry.package = own_package;
        if (!entry.is_folder())
            continue;  // copies exist only in the base index
        if (entry.flags & flag_unlinked)
            entry.link_table_or_next_copy = table;  // followed once a later patch merges into it
        else
            merge_folder(table, i);
    }
}

// Until it is merged, a merge folder's name is the full path of the folder it extends. The newest
// version of that folder is found and given a link to this entry.
void package_registry::merge_folder(u32 table, u32 index)
{
    file& entry = m_tables[table][index];
    // Found from the root, through the links of earlier patches.
    u32 where = base_table;
    // Asks for the table too, because an index means nothing without it. If an earlier merge of
    // this same patch leads the search into the patch's own table, the folder is refused below,
    // since the link would not lead to a newer table.
    const file* found = find(base_table, root(), entry.name.c_str(), false, &where);
    if (found && found->is_folder()) {
        // Goes to the end of the chain, so that an existing link is not overwritten. If a base
        // folder is already continued by entry 0 of table 2, then entry 3 of table 4 is linked
        // from that entry: base -> (2, 0) -> (4, 3).
        while (found->follows_link()) {
            where = found->link_table();
            found = &m_tables[where][found->link_index()];
        }
    }
    // Links lead only to newer tables, so a chain always ends.
    if (!found || !found->is_folder() || where >= table) {
        rlog("! VFS: patch.vfx%u merges into '%s', which is not a folder of the tree; its "
             "files stay hidden",
             table - 1, entry.name.c_str());
        entry.flags |= flag_unlinked;
        entry.link_table_or_next_copy = 0;
        return;
    }
    // The lookup returned a const pointer; its distance from the start of the table gives the
    // index of the entry to change.
    file& last = m_tables[where][u32(found - m_tables[where].data())];
    last.link_table_or_next_copy = table;
    last.link_or_offset = index;
    last.flags &= ~u32(flag_unlinked);
    // The path has served its purpose, and the entry now bears the plain name of the folder it
    // continues.
    entry.name = last.name;
}

// ---- lookup ---------------------------------------------------------------------

package_registry::children package_registry::children_of(u32 table, const file& folder) const
{
    // check_tree skips childless folders, so their first child index may be out of range and must
    // not be used.
    if (!folder.is_folder() || folder.child_count() == 0)
        return {nullptr, 0};
    // The table must be the one the folder itself lies in, because the child index counts within
    // it.
    return {&m_tables[table][folder.first_child()], folder.child_count()};
}

// Names are interned exactly as written, so comparing the text is comparing
// the names, without interning the component looked for.
const package_registry::file* package_registry::find_child(u32 table, const file& folder,
                                                           const char* name, u32 length) const
{
    // A linear scan in which the first match wins. Lengths are compared as well because the
    // component usually ends at a separator and not at a NUL.
    const children range = children_of(table, folder);
    for (u32 i = 0; i < range.count; ++i) {
        const str_shared& child = range.first[i].name;
        if (child.size() == length && std::memcmp(child.c_str(), name, length) == 0)
            return &range.first[i];
    }
    return nullptr;
}

// One pass over the children for all names, instead of a scan per name. Expects out to be all null
// on entry; names it cannot settle stay null for the caller.
void package_registry::match_children(u32 table, const file& folder, const char* const* names, u32 count,
                                      const file** out) const
{
    // The names by CRC (the one the interned names carry), in an open
    // table of at least twice their number; a slot holds index + 1.
    u32 slots = 16;
    // For 10 names the size goes from 16 to 32. A power of two lets the mask replace a division,
    // and at least half of the slots stay empty, so every probe below reaches an empty slot and
    // stops.
    while (slots < 2 * count)
        slots *= 2;
    u_vector<u32> wanted;
    u_vector<u32> crcs;
    if (!wanted.resize(slots) || !crcs.resize(count))
        return;  // each name is then looked up alone
    const u32 mask = slots - 1;
    for (u32& slot : wanted)
        slot = 0;
    for (u32 i = 0; i < count; ++i) {
        const u32 length = u32(std::strlen(names[i]));
        // A name with a separator is a path and no direct child, so it is left to find.
        if (length == 0 || std::memchr(names[i], '\\', length))
            continue;
        crcs[i] = compression::crc32(names[i], length);
        u32 at = crcs[i] & mask;
        while (wanted[at] != 0)
            at = (at + 1) & mask;
        wanted[at] = i + 1;
    }
    // Once every name has its first child, later children change nothing.
    u32 left = 0;
    for (u32 slot : wanted)
        left += slot != 0;
    const children range = children_of(table, folder);
    for (u32 c = 0; c < range.count && left > 0; ++c) {
        const str_shared& child = range.first[c].name;
        const u32 crc = child.crc();
        // The probe goes on after a match: a name listed twice holds two slots, and both get the
        // same child. Comparing the CRCs first spares most text comparisons.
        for (u32 at = crc & mask; wanted[at] != 0; at = (at + 1) & mask) {
            const u32 i = wanted[at] - 1;
            if (!out[i] && crcs[i] == crc && child.size() == std::strlen(names[i]) &&
                std::memcmp(child.c_str(), names[i], child.size()) == 0) {
                out[i] = &range.first[c];  // the first child of the name, as find_child
                --left;
            }
        }
    }
}

// Looks up many names of one folder at once. A name that is missing, or whose joined path does not
// fit the buffer, ends up null.
void package_registry::find_files(const char* folder_path, const char* const* names, u32 count, const file** out)
{
    for (u32 i = 0; i < count; ++i)
        out[i] = nullptr;
    u32 table = base_table;
    const file* folder = folder_path ? find(folder_path, false, &table) : nullptr;
    // A folder continued by a newer table is left to find's own order.
    if (folder && folder->is_folder() && !folder->follows_link())
        match_children(table, *folder, names, count, out);
    char path[512];
    for (u32 i = 0; i < count; ++i) {
        if (out[i]) {
            // Copies are chosen in this second pass, in the order of the names and not of the
            // children, so each choice starts from where the file before it ends.
            if (!out[i]->is_folder())
                out[i] = nearest_copy(table, out[i]);
            continue;
        }
        const int written = std::snprintf(path, sizeof path, "%s\\%s", folder_path ? folder_path : "", names[i]);
        if (written > 0 && u32(written) < sizeof path)
            out[i] = find(path, true);
    }
}

// Walks one path component per turn; `table` is the table of the current folder throughout.
// found_table is written only on a hit, so the caller sets its default beforehand.
const package_registry::file* package_registry::find(u32 table, const file* folder, const char* path,
                                                     bool nearest, u32* found_table)
{
    if (!folder || !path)
        return nullptr;
    for (;;) {
        // The newest patch's version of this folder first. Links lead only
        // to newer tables, so this recursion is at most nine deep.
        if (folder->follows_link()) {
            const u32 linked = folder->link_table();
            // The linked folder gets the rest of the path, as it stands for this same folder. If
            // it lacks the file, the walk goes on here with the older version, so a patch hides
            // only the files it replaces.
            if (const file* hit = find(linked, &m_tables[linked][folder->link_index()], path, nearest,
                                       found_table))
                return hit;
        }
        const char* separator = strchr(path, '\\');
        const u32 length = u32(separator ? separator - path : strlen(path));
        const file* child = find_child(table, *folder, path, length);
        if (!child)
            return nullptr;
        if (!separator) {
            if (found_table)
                *found_table = table;
            return nearest && !child->is_folder() ? nearest_copy(table, child) : child;
        }
        // Path components remain, but a file has no children.
        if (!child->is_folder())
            return nullptr;
        folder = child;
        path = separator + 1;
    }
}

const package_registry::file* package_registry::find(const char* path, bool nearest, u32* found_table)
{
    return loaded() ? find(base_table, root(), path, nearest, found_table) : nullptr;
}

// no_copy lies beyond the copy table, so the range test is also the test for the end of the chain.
// Files of patches carry no_copy and thus have no other copies.
const package_registry::file* package_registry::next_copy_of(const file& entry) const
{
    const u32 next = entry.next_copy();
    return next < m_tables[copy_table].size() ? &m_tables[copy_table][next] : nullptr;
}

// With the last read ending at 5000 in package 2, copies at 9000 and 4500 there are 4000 and 500
// away, so 4500 wins; a copy in another package is passed over. If none lies in the last package,
// the entry itself is taken.
const package_registry::file* package_registry::nearest_copy(u32 table, const file* entry)
{
    nearest_state& state = m_nearest[table];
    const u32 last_package = state.package.load(std::memory_order_relaxed);
    const u32 last_end = state.end.load(std::memory_order_relaxed);
    const file* best = nullptr;
    u32 best_distance = 0;
    for (const file* copy = entry; copy; copy = next_copy_of(*copy)) {
        if (copy->package != last_package)
            continue;
        const u32 distance = copy->offset() > last_end ? copy->offset() - last_end : last_end - copy->offset();
        // A strict comparison, so of two equally distant copies the one earlier in the chain
        // stays.
        if (!best || distance < best_distance) {
            best = copy;
            best_distance = distance;
        }
    }
    if (!best)
        best = entry;
    // Recorded as if the caller now read the whole file, so pure queries should not ask for the
    // nearest copy. Package and end are stored separately and threads may mix them; that affects
    // only which copy is chosen.
    state.package.store(best->package, std::memory_order_relaxed);
    state.end.store(best->offset() + best->stored_bytes(), std::memory_order_relaxed);
    return best;
}

// ---- downloads ---------------------------------------------------------------------

bool package_registry::level_listed(const char* level)
{
    const str_shared wanted(level);
    threading::scoped_lock<threading::mutex> guard(lock());
    for (u32 i = 0; i < m_package_count; ++i)
        for (const str_shared& listed : m_packages[i].levels)
            if (listed == wanted)
                return true;
    return false;
}

// The first package that lists the level decides; later ones are not asked. A level listed nowhere
// counts as not downloaded.
bool package_registry::level_downloaded(const char* level)
{
    const str_shared wanted(level);
    threading::scoped_lock<threading::mutex> guard(lock());
    for (u32 i = 0; i < m_package_count; ++i) {
        package& candidate = m_packages[i];
        for (const str_shared& listed : candidate.levels)
            if (listed == wanted) {
                if (candidate.downloaded())
                    return true;
                package::update_progress();
                return false;
            }
    }
    package::update_progress();
    return false;
}

// Asks every package with a level whose name contains "dlc", and is true when there is none. Only
// a true answer is remembered, so after a false one each call tries the missing package again.
bool package_registry::dlc_downloaded()
{
    if (m_dlc_downloaded.load(std::memory_order_acquire))
        return true;
    threading::scoped_lock<threading::mutex> guard(lock());
    for (u32 i = 0; i < m_package_count; ++i) {
        package& candidate = m_packages[i];
        for (const str_shared& listed : candidate.levels)
            if (strstr(listed.c_str(), "dlc")) {
                if (!candidate.downloaded())
                    return false;
                // One such level is enough to require the package, so its other levels need no
                // look.
                break;
            }
    }
    m_dlc_downloaded.store(true, std::memory_order_release);
    return true;
}

gtl::intrusive_ptr<ireader> package_registry::ropen(const char* name)
{
    return ropen_package(*this, name, false, nullptr);
}

// ---- the singleton -------------------------------------------------------------

namespace {

std::atomic<package_registry*> g_registry{nullptr};

// The names of typed identifiers, for showing them by name: only under
// "-identifiers".
void load_typed_strings()
{
    if (!strstr(core.params(), "-identifiers"))
        return;
    gtl::intrusive_ptr<ireader> file = ropen_os("typed_strings.bin");
    if (file)
        g_string_container->load_stable(file->data(), size_t(file->size()));
}

} // namespace

// The first caller loads the tree under the lock while others wait; later calls cost one atomic
// load. Nothing that load_tree calls may come back here, since the pointer is still null at that
// point.
package_registry& registry()
{
    package_registry* made = g_registry.load(std::memory_order_acquire);
    if (made)
        return *made;
    threading::scoped_lock<threading::mutex> guard(lock());
    // Another thread may have finished loading while this one waited. The lock already orders the
    // two, so a relaxed load is enough.
    made = g_registry.load(std::memory_order_relaxed);
    if (!made) {
        made = new package_registry;
        made->load_tree(core.content_root());
        g_registry.store(made, std::memory_order_release);
        load_typed_strings();
    }
    return *made;
}

bool registry_exists() { return g_registry.load(std::memory_order_acquire) != nullptr; }

// Every reference and entry pointer obtained from the registry is invalid after this. Calling it
// without a registry does nothing, and a later registry() loads a new one.
void registry_destroy()
{
    threading::scoped_lock<threading::mutex> guard(lock());
    delete g_registry.exchange(nullptr, std::memory_order_acq_rel);
}

// True for folders too. Asking without the nearest copy leaves the remembered read position alone.
bool exists(const char* name) { return registry().find(name, false) != nullptr; }

u32 file_size(const char* name)
{
    const package_registry::file* entry = registry().find(name, false);
    return entry && !entry->is_folder() ? entry->size() : 0;
}

// ---- checking an index ---------------------------------------------------------

namespace {

// The extension of an index name: ".vfx", or beginning ".patc"; any case.
bool is_base_index_name(const char* extension) { return strcasecmp(extension, ".vfx") == 0; }
bool is_patch_index_name(const char* extension) { return strncasecmp(extension, ".patc", 5) == 0; }

} // namespace

// Returns the value from the header of an intact index and 0 for anything refused. When data is
// given, the name serves only to tell the kind of index and to label messages.
u32 check_package(const char* name, const void* data, u32 size)
{
    const char* extension = name ? strrchr(name, '.') : nullptr;
    if (!extension || !(is_base_index_name(extension) || is_patch_index_name(extension)))
        return 0;
    gtl::intrusive_ptr<ireader> file;
    if (!data) {
        file = ropen_os(name);
        if (!file)
            return 0;
        data = file->data();
        size = u32(file->size());
    }
    package_registry::index_header header;
    // Reads only the header, so that another format version is reported as such and not as damage.
    // The full parse below starts again at the first byte with its own reader.
    package_registry::index_reader peek(data, size, name);
    if (!peek.read_header(header))
        return 0;
    if (header.version != package_registry::format_version) {
        rlog("! VFS: '%s' has format version %u, not %u", name, header.version,
             package_registry::format_version);
        return 0;
    }
    // A patch is read on its own: its merge folders are not looked up.
    const u32 table = is_patch_index_name(extension) ? 1 : package_registry::base_table;
    // The index is parsed into a throwaway registry, so the live one is not touched. Parsing only
    // records package paths and opens no package, which is why an empty root will do.
    package_registry scratch;
    package_registry::index_reader in(data, size, name);
    return scratch.parse(in, table, "", header) && scratch.check_tree(table, name) ? header.value : 0;
}

u32 package_version() { return 1; }

} // namespace vfs
