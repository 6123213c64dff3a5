#pragma once
// The package registry: where every content file lives.
//
// All content ships in a few large package files described by one index,
// "content.vfx", and up to seven patch indexes ("patch.vfx0" .. "patch.vfx6")
// that add and replace files without touching the packages already shipped.
// The registry reads these indexes once, at start-up, into a tree of folders
// and files, keeps one read handle per package and answers where a file is:
// package, offset, stored size and unpacked size. vfs.h reads the bytes.
//
// Layout of the tree. Nine entry tables: table 0 holds the base index (its
// entry 0 is the root), table n (1..7) the patch with digit n-1, table 8 the
// extra copies of base files. A folder's children are consecutive entries of
// its own table. A patch folder that continues an older folder is reached
// through that folder's link (link table, link index), so a lookup searches
// the newest patch first and falls back towards the base.
//
// Names are separated by '\' only and compared exactly (interned handles
// compared by identity): "a/b" or "A\b" do not find "a\b".
//
// Copies: a file may be stored several times; a lookup with `nearest` picks
// the copy in the package of the previous read from the same table whose
// offset lies nearest to that read's end, so a level reads with little
// seeking.
//
// The indexes come from outside: every count, index and size is checked
// against the bytes really there and against the tables. A damaged index
// logs a "!" line and loads nothing of itself (a damaged base index leaves
// the registry empty; a damaged patch is skipped); an entry whose children
// or package do not exist is never followed.
//
// Threads: made on the main thread before anything else reads content, then
// read-only except for the nearest-copy state (relaxed atomics: it only
// steers which copy is read), the package handles (opened and used only
// under the "vfs" lock, vfs.h) and the downloaded-content flag. Lookups run
// on any thread without the "vfs" lock; interning a path component takes
// the string table's lock.

#include <atomic>

#include "core/containers/u_vector.h"
#include "core/fs/os_file.h"
#include "core/memory/intrusive_ptr.h"
#include "core/strings/str_shared.h"
#include "core/types.h"

namespace vfs {

class ireader;

class package_registry {
public:
    static constexpr u32 table_count = 9;
    static constexpr u32 base_table = 0;
    static constexpr u32 patch_count = 7;
    static constexpr u32 copy_table = 8;
    static constexpr u32 max_packages = 127;
    // The index's format version, the only one read.
    static constexpr u32 format_version = 1;

    static constexpr u16 flag_unlinked = 4;  // folder: its link is not followed
    static constexpr u16 flag_folder = 8;
    static constexpr u32 no_copy = 0xFFFFFFFFu;

    // One entry of the tree. The last four words mean different things for
    // folders and files; use the accessors.
    struct file {
        str_shared name;  // this path component
        u32 flags = 0;    // 16 bits on disk
        u32 count_or_size = 0;
        u32 package = 0;  // files: index into the package table
        u32 first_child_or_stored = 0;
        u32 link_or_offset = 0;
        u32 link_table_or_next_copy = 0;

        bool is_folder() const { return (flags & flag_folder) != 0; }
        // A folder whose link leads to the folder continuing it.
        bool follows_link() const
        {
            return is_folder() && !(flags & flag_unlinked) && link_table_or_next_copy != 0;
        }

        // Folders.
        u32 child_count() const { return count_or_size; }
        u32 first_child() const { return first_child_or_stored; }
        u32 link_table() const { return link_table_or_next_copy; }
        u32 link_index() const { return link_or_offset; }

        // Files.
        u32 size() const { return count_or_size; }
        u32 stored_size() const { return first_child_or_stored; }
        u32 offset() const { return link_or_offset; }
        u32 next_copy() const { return link_table_or_next_copy; }
        // Stored as LZ4 packets (a stored size of 0 or equal to the size
        // means plain bytes).
        bool packed() const { return stored_size() != 0 && stored_size() != size(); }
        // Bytes the file takes in its package.
        u32 stored_bytes() const { return packed() ? stored_size() : size(); }
    };

    // A package file and its read handle.
    class package {
    public:
        package() = default;
        package(const package&) = delete;
        package& operator=(const package&) = delete;

        // The read handle, opened on first use; when the file cannot be
        // opened the failure is logged and the closed handle returned (its
        // reads fail). Call with the "vfs" lock held.
        x_reader& get_handle();
        // True when the package is open or can be opened now. "vfs" lock.
        bool downloaded();
        // Blocks until the package can be opened, releasing the "vfs" lock
        // (held once by the caller) while it sleeps about a second between
        // attempts.
        void wait_downloaded();
        // Clears the core's download progress value.
        static void update_progress();
        // Back to an unused slot: handle closed, names released.
        void reset();

        str_shared name;  // as written in the index
        str_shared path;  // content root + name
        u_vector16<str_shared> levels;
        x_reader handle;
        // N when the name reads "content%d", else 0.
        u32 chunk = 0;
        u32 attempts = 0;
    };

    package_registry() = default;
    ~package_registry();
    package_registry(const package_registry&) = delete;
    package_registry& operator=(const package_registry&) = delete;

    // Reads root + "content.vfx" and then the patches 1..7. A missing or
    // damaged base index leaves the registry empty and reads no patch.
    void load_tree(const char* root);
    // Reads the patch index "<root>patch.vfx<n-1>" into table n (1..7).
    // False when the file cannot be opened (patches are optional).
    bool load_patch(const char* root, u32 n);

    // Loads an index from memory: the base index when table is 0, else the
    // patch of table n. False (logged, nothing of it kept) when damaged.
    // load_tree and load_patch read the files and come here.
    bool load_index(u32 table, const char* root, const void* data, u32 size);

    // The entry for `path` below `folder` of `table`, or null. With
    // `nearest` a file's copies are considered and the table's nearest-copy
    // state moves to the chosen copy. `found_table`, when given, receives
    // the table the entry lives in (the argument table unless the entry was
    // found through a folder link).
    const file* find(u32 table, const file* folder, const char* path, bool nearest,
                     u32* found_table = nullptr);
    // Lookup from the root; null when the registry is empty.
    const file* find(const char* path, bool nearest, u32* found_table = nullptr);
    // The entries of several files of one folder, each as find gives the
    // path "<folder>\<name>" (nearest copies too) and in that order: out[i]
    // for names[i], null when missing. The folder is found once and its
    // children gone through once for all the names; a name it does not hold
    // is looked up from the root.
    void find_files(const char* folder, const char* const* names, u32 count, const file** out);

    // True when the base index holds entries.
    bool loaded() const { return m_tables[base_table].size() != 0; }
    const file* root() const { return loaded() ? &m_tables[base_table][0] : nullptr; }

    // The entries of one table, for listings; index bounds are the caller's.
    u32 table_size(u32 table) const { return m_tables[table].size(); }
    const file& entry(u32 table, u32 index) const { return m_tables[table][index]; }
    // The children of a folder in its table, or an empty range.
    struct children {
        const file* first;
        u32 count;
    };
    children children_of(u32 table, const file& folder) const;

    u32 package_count() const { return m_package_count; }
    // Null for an index beyond the table.
    package* get_package(u32 index) { return index < m_package_count ? &m_packages[index] : nullptr; }

    // Whether the first package that lists exactly this level can be opened;
    // false when none lists it.
    bool level_downloaded(const char* level);
    // Whether any package lists exactly this level.
    bool level_listed(const char* level);
    // Whether every package listing a level whose name holds "dlc" can be
    // opened; once true, it stays true without asking again.
    bool dlc_downloaded();

    u32 header_value() const { return m_header_value; }
    const u8* header_block() const { return m_header_block; }

    // vfs::ropen_package of this registry (vfs.h).
    gtl::intrusive_ptr<ireader> ropen(const char* name);

private:
    friend u32 check_package(const char* name, const void* data, u32 size);

    struct nearest_state {
        std::atomic<u32> package{0};
        std::atomic<u32> end{0};
    };
    struct index_header;
    class index_reader;

    void clear();
    // Reads header, packages, entries and (base index) copies into `table`.
    bool parse(index_reader& in, u32 table, const char* root, index_header& header);
    bool read_packages(index_reader& in, u32 count, const char* root);
    bool read_entries(index_reader& in, u32 table, u32 count);
    static void read_entry_fields(index_reader& in, file& entry);
    bool read_copies(index_reader& in, u32 count);
    // Folders' children lie after them and inside the table; the base
    // index's root is a folder.
    bool check_tree(u32 table, const char* what) const;
    // Forgets a damaged index: the whole registry for the base index, else
    // the patch's table and the packages it added.
    void drop_index(u32 table, u16 first_package);
    void merge_patch(u32 table, u16 first_package);
    void merge_folder(u32 table, u32 index);
    const file* find_child(u32 table, const file& folder, const char* name, u32 length) const;
    // find_files' one pass over the children of `folder`: out[i] is the
    // first child named names[i] (names holding a separator are left out).
    void match_children(u32 table, const file& folder, const char* const* names, u32 count,
                        const file** out) const;
    const file* next_copy_of(const file& entry) const;
    const file* nearest_copy(u32 table, const file* entry);

    u_vector32<file> m_tables[table_count];
    nearest_state m_nearest[table_count];
    package m_packages[max_packages];
    u16 m_package_count = 0;
    std::atomic<bool> m_dlc_downloaded{false};
    u32 m_header_value = 0;
    u8 m_header_block[16] = {};
};

// The registry, made on first call from the content root (core start-up).
package_registry& registry();
bool registry_exists();
// Closes every package and frees the registry (core shut-down).
void registry_destroy();

// Whether the package tree holds `name` (file or folder).
bool exists(const char* name);
// The unpacked size of a package file, 0 when absent.
u32 file_size(const char* name);

// Reads an index named `name` (its extension ".vfx" or beginning ".patc",
// any case; other names give 0) from `data`, or from the OS file when data
// is null. Returns the header value of a sound version-1 index, else 0.
u32 check_package(const char* name, const void* data, u32 size);
u32 package_version();

} // namespace vfs
