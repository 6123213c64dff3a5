#pragma once
// File lists: content found by listing folders rather than by name.
//
// The level list ("content\maps\", pattern "*\level"), the downloadable-
// content descriptors ("content\dlc\", "*.key"), the motions of a skeleton
// ("*.m2"), the textures read at start-up ("content\textures\", "*.dc") and
// the environment files of the asset managers ("*.bin") are found by walking
// the package tree. vfs::file_list collects the matching entries into a list
// sorted by name without duplicates; users that need no list drive an
// iterator themselves with init() and next().
//
//     u_vector<vfs::file> levels;
//     vfs::file_list(levels, "content\\maps\\", "*\\level", 1, 0, 1, 0, {});
//     // "edition\\level_folder\\level", ... in lower case, sorted, once each
//
// The walk is depth first: a folder's linked patch folders are listed before
// its own entries, and a sub-folder's contents come right after the
// sub-folder, before its next sibling. A listing starts at the oldest
// version of the listed folder (the base index's, when it has one) so that
// the base entries and every patch's additions are all listed; a file that a
// patch replaces is met twice (the patch's entry first) and kept once by
// file_list. Reported names are relative to the listed folder, joined by
// '\' and lower-cased (A to Z only); patterns must be written in lower case.
//
// The same walk runs over OS folders (file_list_iterator_os_impl, '/' as the
// separator, names as the file system spells them, hidden dot-files left
// out); nothing in the engine needs it yet but tools and tests.
//
// An iterator is a local object of one thread. The package walk only reads
// the registry's tree and allocates nothing after init; both walks keep at
// most 16 levels of fixed path buffers. A deeper folder, or a path that
// does not fit 260 characters, is left out with a "!" log line.

#include <dirent.h>

#include "core/containers/u_vector.h"
#include "core/fs/os_file.h"
#include "core/fs/package_registry.h"
#include "core/strings/u_string.h"
#include "core/threading/fastdelegate.h"
#include "core/types.h"

namespace vfs {

constexpr u32 attribute_hidden = 0x02;
constexpr u32 attribute_folder = 0x10;
// Levels of the walk's stack, the listed folder's included.
constexpr u32 file_list_depth = 16;

// One result of a walk.
struct iterator_file {
    char name[path_size] = {};  // relative to the listed folder
    u64 time = 0;               // 0 for package entries
    u64 size = 0;               // a file's unpacked size; a package folder's child count
    u32 attributes = 0;

    bool is_folder() const { return (attributes & attribute_folder) != 0; }
};

// One element of a list.
struct file {
    u_string<36> name;
    u64 time = 0;
    u64 size = 0;
    u32 attributes = 0;
};

} // namespace vfs

template <>
struct relocatable<vfs::file> : std::true_type {};

namespace vfs {

// Decides whether a result is kept (non-zero) after the other tests; may
// change the result.
using file_list_filter = fastdelegate::FastDelegate1<iterator_file&, int>;

// A level of the walk: one open folder and its current entry.
struct file_list_level {
    char path[path_size];  // listed folder + this folder's relative path, ending in the separator
    u32 path_length;
    const char* name;      // the current entry's name, valid until the level advances
    u64 time;
    u64 size;
    u32 attributes;
    bool just_entered;     // advance before looking at the current entry
    s32 cursor;            // -2 just entered, -1 link handled, else the next child
};

struct file_list_package_data : file_list_level {
    const package_registry::file* folder;
    const package_registry::file* current;
    u32 table;             // the entry table the folder's children live in
};

struct file_list_os_data : file_list_level {
    DIR* handle;
};

// The walk shared by the package and OS iterators: Impl supplies the level
// operations findnext, find, hidden and subdir, and the constants separator
// (char) and fold_case (bool).
template <class Impl, class Level>
class file_list_iterator_base {
public:
    file_list_iterator_base(const file_list_iterator_base&) = delete;
    file_list_iterator_base& operator=(const file_list_iterator_base&) = delete;

    // The next result; false at the end (also for an iterator whose init
    // failed).
    bool next(iterator_file& out);

protected:
    // `folder` ends with the separator (an empty text means the root);
    // `patterns` is a ','-separated list, null or empty for every file.
    file_list_iterator_base(const char* folder, const char* patterns, bool files, bool folders,
                            bool drop_extensions, bool flat, file_list_filter filter);
    ~file_list_iterator_base() = default;

    // A level on top of the stack, just entered, its path `path` followed,
    // when `name` is given, by `name` (lower-cased with fold_case) and the
    // separator; null (logged) when the stack is full or the path does not
    // fit.
    Level* push(const char* path, const char* name);
    void pop() { --m_depth; }
    u32 depth() const { return m_depth; }
    Level& level(u32 index) { return m_levels[index]; }

    char m_folder[path_size];
    u32 m_prefix_length;  // of m_folder, cut from reported names

private:
    Impl& impl() { return static_cast<Impl&>(*this); }
    // Writes the current entry's name relative to the listed folder into
    // out.name, with a trailing separator for folders. False (logged) when
    // it does not fit.
    bool relative_name(const Level& level, bool folder, iterator_file& out) const;
    bool matches(const char* name) const;
    bool accepted(iterator_file& out) { return m_filter.empty() || m_filter(out) != 0; }
    bool folder_result(Level& level, iterator_file& out, bool& pushed);
    bool file_result(Level& level, iterator_file& out);

    u_vector16<u_string<32>> m_patterns;
    bool m_files;
    bool m_folders;
    bool m_drop_extensions;
    bool m_flat;
    file_list_filter m_filter;
    Level m_levels[file_list_depth];
    u32 m_depth = 0;
};

// The walk over the package tree.
class file_list_iterator_package_impl
    : public file_list_iterator_base<file_list_iterator_package_impl, file_list_package_data> {
public:
    static constexpr char separator = '\\';
    static constexpr bool fold_case = true;

    file_list_iterator_package_impl(const char* folder, const char* patterns, bool files,
                                    bool folders, bool drop_extensions, bool flat,
                                    file_list_filter filter = {});

    // Opens the walk on the listed folder of `registry` (vfs::registry()
    // when null). False, and no results, when the folder does not exist.
    bool init(package_registry* registry = nullptr);

    // Level operations. findnext moves a level to its next entry, first
    // through its folder's link, and pops it after its last child. find
    // pushes a level for the current entry, a sub-folder (`path` is not
    // used); it fails while the level has no child as its current entry.
    void findnext(file_list_package_data& level);
    bool find(const char* path, file_list_package_data& level);
    bool hidden(const file_list_package_data&) const { return false; }
    bool subdir(const file_list_package_data& level) const
    {
        return (level.attributes & attribute_folder) != 0;
    }

private:
    bool push_folder(const char* path, const char* name, const package_registry::file& folder,
                     u32 table);

    package_registry* m_registry = nullptr;
};

// The walk over OS folders; `folder` may begin with "@bundle/".
class file_list_iterator_os_impl
    : public file_list_iterator_base<file_list_iterator_os_impl, file_list_os_data> {
public:
    static constexpr char separator = '/';
    static constexpr bool fold_case = false;

    file_list_iterator_os_impl(const char* folder, const char* patterns, bool files, bool folders,
                               bool drop_extensions, bool flat, file_list_filter filter = {});
    ~file_list_iterator_os_impl();

    // Opens the walk on the listed folder. False, and no results, when it
    // cannot be opened.
    bool init();

    void findnext(file_list_os_data& level);
    bool find(const char* path, file_list_os_data& level);
    bool hidden(const file_list_os_data& level) const
    {
        return (level.attributes & attribute_hidden) != 0;
    }
    bool subdir(const file_list_os_data& level) const
    {
        return (level.attributes & attribute_folder) != 0;
    }

private:
    bool open(file_list_os_data& level);
};

// Appends the results of a package walk to `out`, sorts `out` by name (then
// time) and keeps the first of every run of equal names. Returns the number
// of elements. The switches are those of the iterator; `registry` is
// vfs::registry() when null. A list that reaches 65,535 elements stops
// growing (logged).
u32 file_list(u_vector<file>& out, const char* folder, const char* patterns, int files, int folders,
              int drop_extensions, int flat, file_list_filter filter, package_registry* registry = nullptr);
// Every file of the registry's tree, named relative to the root.
u32 file_list(u_vector<file>& out, package_registry* registry);
// The same as the first form over an OS folder.
u32 file_list_os(u_vector<file>& out, const char* folder, const char* patterns, int files,
                 int folders, int drop_extensions, int flat, file_list_filter filter);

} // namespace vfs
