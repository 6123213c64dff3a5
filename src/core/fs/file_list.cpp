/*
 * Lists the files and folders below a folder, taken either from the package registry or from the
 * disk, into a vector sorted by name without duplicates. One walk serves both sources: next()
 * works on the top of a stack of levels and calls the source's findnext() to load that level's
 * next entry and find() to push a level for a sub-folder. findnext() pops its own level when the
 * folder runs out, and the walk ends when the stack is empty. init() has to come before next(),
 * since it pushes the first level.
 */
#include "core/fs/file_list.h"

#include <cstring>
#include <sys/stat.h>

#include "core/containers/shell_sort.h"
#include "core/log/log.h"
#include "core/strings/sz.h"

namespace vfs {

namespace {

// Folds ASCII letters only: 'Q' becomes 'q', while digits, punctuation and bytes above 0x7F pass
// unchanged whatever the locale.
char fold(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

// Appends `text` at out[length], lower-cased when asked; false when it and
// the NUL do not fit `size`.
bool append(char* out, u32& length, u32 size, const char* text, bool fold_case)
{
    for (; *text; ++text) {
        // One place is kept for the NUL: with size 4 and length 0, "abc" fits, and a fourth
        // character meets 3 + 1 >= 4. The characters before it have then overwritten the old NUL,
        // so after a failure the buffer may be unterminated and has to be reset or dropped.
        if (length + 1 >= size)
            return false;
        out[length++] = fold_case ? fold(*text) : *text;
    }
    out[length] = '\0';
    return true;
}

bool append_char(char* out, u32& length, u32 size, char c)
{
    // A single character is tested before it is stored, so a failure here leaves the buffer
    // unchanged and still terminated.
    const char text[2] = {c, '\0'};
    return append(out, length, size, text, false);
}

} // namespace

// ---- the walk --------------------------------------------------------------

template <class Impl, class Level>
file_list_iterator_base<Impl, Level>::file_list_iterator_base(const char* folder, const char* patterns,
                                                              bool files, bool folders,
                                                              bool drop_extensions, bool flat,
                                                              file_list_filter filter)
    : m_files(files), m_folders(folders), m_drop_extensions(drop_extensions), m_flat(flat),
      m_filter(filter)
{
    m_folder[0] = '\0';
    m_prefix_length = 0;
    if (folder && !append(m_folder, m_prefix_length, path_size, folder, false)) {
        rlog("! file list: folder '%.64s...' is too long; nothing is listed", folder);
        m_folder[0] = '\0';
        m_prefix_length = 0;
    }
    sz_stream_to_list(m_patterns, patterns, ',');
}

// Opens a level for `path`, or for path + name + separator when a name is given. m_depth grows
// only once the whole path fits, so a refused level never joins the stack and the caller can carry
// on in the folder it was in.
template <class Impl, class Level>
Level* file_list_iterator_base<Impl, Level>::push(const char* path, const char* name)
{
    if (m_depth == file_list_depth) {
        rlog("! file list: '%s%s' lies more than %u levels below '%s'; not listed", path,
             name ? name : "", file_list_depth, m_folder);
        return nullptr;
    }
    Level& level = m_levels[m_depth];
    level.path_length = 0;
    level.path[0] = '\0';
    const bool fits = append(level.path, level.path_length, path_size, path, false) &&
                      (!name || (append(level.path, level.path_length, path_size, name, Impl::fold_case) &&
                                 append_char(level.path, level.path_length, path_size, Impl::separator)));
    if (!fits) {
        rlog("! file list: the path of '%s' in '%s' is too long; not listed", name ? name : "", path);
        return nullptr;
    }
    level.name = "";
    level.time = 0;
    level.size = 0;
    level.attributes = 0;
    level.just_entered = true;
    // The cursor also holds the stage of the walk: -2 before the first findnext(), -1 while a
    // package folder's link is being followed, 0 and up once its own entries are read.
    level.cursor = -2;
    ++m_depth;
    return &level;
}

template <class Impl, class Level>
bool file_list_iterator_base<Impl, Level>::relative_name(const Level& level, bool folder,
                                                          iterator_file& out) const
{
    u32 length = 0;
    out.name[0] = '\0';
    // Each level's path starts with m_folder, so skipping m_prefix_length characters leaves the
    // part below the listed folder: with a prefix of 10, a path of 14 characters puts its last 4
    // before the name. A folder's name ends in a separator.
    const bool fits = append(out.name, length, path_size, level.path + m_prefix_length, false) &&
                      append(out.name, length, path_size, level.name, Impl::fold_case) &&
                      (!folder || append_char(out.name, length, path_size, Impl::separator));
    if (!fits)
        rlog("! file list: the name of '%s' in '%s' is too long; not listed", level.name, level.path);
    return fits;
}

template <class Impl, class Level>
bool file_list_iterator_base<Impl, Level>::matches(const char* name) const
{
    // An empty pattern list accepts every name; otherwise one match is enough.
    if (m_patterns.empty())
        return true;
    for (const u_string<32>& pattern : m_patterns)
        if (sz_pattern_match(name, pattern.c_str()))
            return true;
    return false;
}

// next() at a folder: a sub-folder is reported when folders are, and entered
// unless the listing is flat. `pushed` says whether a level was entered.
template <class Impl, class Level>
bool file_list_iterator_base<Impl, Level>::folder_result(Level& level, iterator_file& out, bool& pushed)
{
    pushed = false;
    // A folder whose name does not fit is dropped with all it contains: `pushed` stays false, so
    // next() steps over it.
    if (!relative_name(level, true, out))
        return false;
    out.time = level.time;
    out.size = level.size;
    out.attributes = level.attributes;
    // The filter decides only whether the folder is reported. A refused folder is still entered,
    // and the patterns are not applied to folders at all.
    const bool result = m_folders && accepted(out);
    if (!m_flat && impl().find(level.path, level)) {
        // Back at this level, move past the folder before anything else.
        level.just_entered = true;
        pushed = true;
    }
    return result;
}

// next() at a file: a file that passes the flat rule, the patterns and the
// filter, its extension dropped when asked.
template <class Impl, class Level>
bool file_list_iterator_base<Impl, Level>::file_result(Level& level, iterator_file& out)
{
    if (!m_files || !relative_name(level, false, out))
        return false;
    if (m_flat && std::strchr(out.name, Impl::separator))
        return false;
    // The patterns see the name with its extension, while the filter below sees it after the
    // extension has been cut.
    if (!matches(out.name))
        return false;
    if (m_drop_extensions) {
        char* dot = std::strrchr(out.name, '.');
        const char* last_separator = std::strrchr(out.name, Impl::separator);
        // Only a dot in the last component starts an extension: "c.tar.gz" becomes "c.tar", but a
        // file "c" inside a folder "a.b" keeps its name.
        if (dot && (!last_separator || dot > last_separator))
            *dot = '\0';
    }
    out.time = level.time;
    out.size = level.size;
    out.attributes = level.attributes;
    return accepted(out);
}

// Each turn looks afresh at the top level, because findnext() and find() may have pushed or popped
// one. Entries that are not reported just lead to another turn, so false means that the whole walk
// is over.
template <class Impl, class Level>
bool file_list_iterator_base<Impl, Level>::next(iterator_file& out)
{
    while (m_depth != 0) {
        Level& level = m_levels[m_depth - 1];
        if (level.just_entered) {
            level.just_entered = false;
            impl().findnext(level);
            continue;
        }
        // Cursor -1: the current entry is the folder's own continuation in
        // a patch, already walked as a level of its own.
        if (level.cursor < 0 || impl().hidden(level)) {
            impl().findnext(level);
            continue;
        }
        if (impl().subdir(level)) {
            bool pushed;
            const bool result = folder_result(level, out, pushed);
            if (pushed) {
                // The folder is returned before its contents. There is no findnext() here because
                // the child is now on top; the parent moves on when the child has been popped.
                if (result)
                    return true;
                continue;
            }
            impl().findnext(level);
            if (result)
                return true;
            continue;
        }
        const bool result = file_result(level, out);
        // `out` has its own copy of the name, so the level can advance before the return. It may
        // be popped by this call and is not used afterwards.
        impl().findnext(level);
        if (result)
            return true;
    }
    return false;
}

// ---- the package walk ------------------------------------------------------

namespace {

// The oldest version of the folder at `path` (components separated by '\',
// no trailing one; empty for the root), searching each folder's own
// children before the patch folders its link leads to. Texts are compared
// exactly, without interning.
const package_registry::file* find_oldest(const package_registry& registry, const char* path,
                                          u32& table)
{
    // The search starts in the base table so that the walk can follow the links forward from
    // there; starting at a later version would miss the children of the earlier ones.
    table = package_registry::base_table;
    const package_registry::file* folder = registry.root();
    while (folder && *path) {
        const char* separator = std::strchr(path, '\\');
        const u32 length = u32(separator ? separator - path : std::strlen(path));
        const package_registry::file* found = nullptr;
        for (u32 version = table; folder && !found;) {
            const package_registry::children range = registry.children_of(version, *folder);
            for (u32 i = 0; i < range.count && !found; ++i) {
                const str_shared& name = range.first[i].name;
                if (name.size() == length && std::memcmp(name.c_str(), path, length) == 0)
                    found = &range.first[i];
            }
            if (found) {
                // The next component is searched from the table where this one was found, since a
                // folder's children are looked up together with its table.
                table = version;
            } else if (folder->follows_link() && folder->link_table() < package_registry::table_count &&
                       folder->link_index() < registry.table_size(folder->link_table())) {
                version = folder->link_table();
                folder = &registry.entry(version, folder->link_index());
            } else {
                folder = nullptr;
            }
        }
        // A file in the middle or at the end of the path counts as not found.
        if (!found || !found->is_folder())
            return nullptr;
        folder = found;
        path = separator ? separator + 1 : path + length;
    }
    return folder;
}

} // namespace

file_list_iterator_package_impl::file_list_iterator_package_impl(const char* folder, const char* patterns,
                                                                 bool files, bool folders,
                                                                 bool drop_extensions, bool flat,
                                                                 file_list_filter filter)
    : file_list_iterator_base(folder, patterns, files, folders, drop_extensions, flat, filter)
{
}

bool file_list_iterator_package_impl::init(package_registry* registry)
{
    m_registry = registry ? registry : &vfs::registry();
    char path[path_size];
    // The search works on a copy without the trailing separator, while m_folder keeps its own for
    // building names. An empty folder leaves the path empty and yields the root.
    std::memcpy(path, m_folder, m_prefix_length + 1);
    if (m_prefix_length != 0 && path[m_prefix_length - 1] == separator)
        path[m_prefix_length - 1] = '\0';
    u32 table;
    const package_registry::file* folder = find_oldest(*m_registry, path, table);
    if (!folder)
        return false;
    // A listed folder given without its trailing separator still lists
    // names relative to it.
    if (m_prefix_length != 0 && m_folder[m_prefix_length - 1] != separator &&
        !append_char(m_folder, m_prefix_length, path_size, separator)) {
        rlog("! file list: folder '%.64s...' is too long; nothing is listed", m_folder);
        return false;
    }
    return push_folder(m_folder, nullptr, *folder, table);
}

bool file_list_iterator_package_impl::push_folder(const char* path, const char* name,
                                                  const package_registry::file& folder, u32 table)
{
    file_list_package_data* level = push(path, name);
    if (!level)
        return false;
    // The folder and its table belong together: children_of() needs both, and a continuation lies
    // in a different table from the level below it.
    level->folder = &folder;
    level->current = nullptr;
    level->table = table;
    return true;
}

// On the first call a linked folder is pushed as a level above this one, so the linked versions
// are walked first, to the end of the chain, and this folder's own children come after them. The
// link's table and index are checked against the registry before use.
void file_list_iterator_package_impl::findnext(file_list_package_data& level)
{
    const package_registry::file& folder = *level.folder;
    if (level.cursor == -2) {
        level.cursor = -1;
        const u32 link_table = folder.link_table();
        if (folder.follows_link() && link_table < package_registry::table_count &&
            folder.link_index() < m_registry->table_size(link_table)) {
            const package_registry::file& linked = m_registry->entry(link_table, folder.link_index());
            // The continuation keeps this level's path: it is the same folder.
            if (push_folder(level.path, nullptr, linked, link_table)) {
                level.current = &linked;
                level.attributes = attribute_folder;
                return;
            }
        }
    }
    // Reached in the same call when no continuation was pushed, or in a later one after it has
    // been popped.
    if (level.cursor == -1)
        level.cursor = 0;
    const package_registry::children children = m_registry->children_of(level.table, folder);
    // The cursor is 0 or more by now, so the cast is exact. An empty folder has count 0 and is
    // popped at once.
    if (u32(level.cursor) >= children.count) {
        pop();
        return;
    }
    const package_registry::file& entry = children.first[level.cursor++];
    level.current = &entry;
    level.name = entry.name.c_str();
    level.time = 0;
    // For a folder the size is its number of children, not bytes.
    level.size = entry.is_folder() ? entry.child_count() : entry.size();
    level.attributes = entry.is_folder() ? attribute_folder : 0;
}

bool file_list_iterator_package_impl::find(const char*, file_list_package_data& level)
{
    // A negative cursor means that `current` is the continuation, which already has a level of its
    // own.
    if (level.cursor < 0 || !subdir(level))
        return false;
    return push_folder(level.path, level.name, *level.current, level.table);
}

// ---- the OS walk -----------------------------------------------------------

file_list_iterator_os_impl::file_list_iterator_os_impl(const char* folder, const char* patterns,
                                                       bool files, bool folders, bool drop_extensions,
                                                       bool flat, file_list_filter filter)
    : file_list_iterator_base(folder, patterns, files, folders, drop_extensions, flat, filter)
{
}

// findnext() closes each folder it reads to the end; this closes those still open when a walk is
// abandoned, as when collect() finds its vector full.
file_list_iterator_os_impl::~file_list_iterator_os_impl()
{
    for (u32 i = 0; i < depth(); ++i)
        if (level(i).handle)
            closedir(level(i).handle);
}

bool file_list_iterator_os_impl::init()
{
    char resolved[long_path_size];
    if (!_get_fname_in_bundle(m_folder, resolved, sizeof(resolved)))
        return false;
    u32 length = 0;
    // m_folder is replaced by the resolved path plus a separator, and the prefix grows with it, so
    // reported names stay relative to the listed folder. An empty resolved path gets no separator
    // and is opened as ".".
    m_folder[0] = '\0';
    if (!append(m_folder, length, path_size, resolved, false) ||
        (length != 0 && m_folder[length - 1] != separator &&
         !append_char(m_folder, length, path_size, separator))) {
        rlog("! file list: folder '%.64s...' is too long; nothing is listed", resolved);
        m_folder[0] = '\0';
        m_prefix_length = 0;
        return false;
    }
    m_prefix_length = length;
    file_list_os_data* top = push(m_folder, nullptr);
    if (!top)
        return false;
    top->handle = nullptr;
    if (!open(*top)) {
        pop();
        return false;
    }
    return true;
}

bool file_list_iterator_os_impl::open(file_list_os_data& level)
{
    level.handle = opendir(level.path[0] ? level.path : ".");
    return level.handle != nullptr;
}

void file_list_iterator_os_impl::findnext(file_list_os_data& level)
{
    // Disk folders have no continuation. If the cursor stayed at -2, the increment below would
    // make it -1 and next() would skip the first entry.
    if (level.cursor < 0)
        level.cursor = 0;
    while (level.handle) {
        const dirent* entry = readdir(level.handle);
        if (!entry)
            break;
        const char* name = entry->d_name;
        // Entering "." or ".." would walk the same folders again.
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)
            continue;
        char path[path_size];
        u32 length = 0;
        struct stat info;
        // stat() follows symbolic links, so a link to a folder is walked like a folder, and one
        // whose target is gone is skipped, as is an entry whose path does not fit.
        if (!append(path, length, path_size, level.path, false) ||
            !append(path, length, path_size, name, false) || stat(path, &info) != 0)
            continue;
        // d_name stays valid until the next readdir of this folder, which is
        // the next findnext of this level.
        level.name = name;
        level.time = u64(info.st_mtime);
        level.size = u64(info.st_size);
        level.attributes = (S_ISDIR(info.st_mode) ? attribute_folder : 0) |
                           (name[0] == '.' ? attribute_hidden : 0);
        ++level.cursor;
        return;
    }
    if (level.handle)
        closedir(level.handle);
    // The handle is closed before pop() because the destructor looks only at levels still on the
    // stack.
    level.handle = nullptr;
    pop();
}

bool file_list_iterator_os_impl::find(const char*, file_list_os_data& level)
{
    if (level.cursor < 0 || !subdir(level))
        return false;
    file_list_os_data* child = push(level.path, level.name);
    if (!child)
        return false;
    child->handle = nullptr;
    // A folder that cannot be opened is taken off the stack again. It can still be reported
    // itself, and next() goes on with its siblings.
    if (!open(*child)) {
        rlog("! file list: cannot open folder '%s'", child->path);
        pop();
        return false;
    }
    return true;
}

// The template's members are defined only in this source file, so both versions are instantiated
// here for code that sees just the header.
template class file_list_iterator_base<file_list_iterator_package_impl, file_list_package_data>;
template class file_list_iterator_base<file_list_iterator_os_impl, file_list_os_data>;

// ---- lists -----------------------------------------------------------------

namespace {

// Equal names are ordered by time, so sort_unique(), which keeps the first of a run, keeps the one
// with the smallest time.
bool name_before(const file& a, const file& b)
{
    const int order = std::strcmp(a.name.c_str(), b.name.c_str());
    return order < 0 || (order == 0 && a.time < b.time);
}

// Appends to whatever `out` already holds. A null element means that the vector takes no more, and
// the walk stops there.
template <class Iterator>
void collect(Iterator& iterator, u_vector<file>& out)
{
    iterator_file found;
    while (iterator.next(found)) {
        file* element = out.emplace_back();
        if (!element) {
            rlog("! file list: more than %u names; the rest is left out", out.size());
            return;
        }
        element->name = found.name;
        element->time = found.time;
        element->size = found.size;
        element->attributes = found.attributes;
    }
}

// Sorts the whole vector, earlier contents included, then packs the first of each run of equal
// names to the front. For b, a, a the sorted order is a, a, b: the second a is skipped, b moves to
// index 1 and 2 is returned. Names can repeat because a file lies in several package versions, or
// because dropping the extension made two names equal.
u32 sort_unique(u_vector<file>& out)
{
    _shell_sort(out.data(), out.size(), name_before);
    u32 kept = 0;
    for (u32 i = 0; i < out.size(); ++i) {
        if (kept != 0 && std::strcmp(out[kept - 1].name.c_str(), out[i].name.c_str()) == 0)
            continue;
        // Skips moving an element onto itself while no duplicate has been met.
        if (kept != i)
            out[kept] = std::move(out[i]);
        ++kept;
    }
    out.truncate(kept);
    return kept;
}

} // namespace

u32 file_list(u_vector<file>& out, const char* folder, const char* patterns, int files, int folders,
              int drop_extensions, int flat, file_list_filter filter, package_registry* registry)
{
    file_list_iterator_package_impl iterator(folder, patterns, files, folders, drop_extensions, flat,
                                             filter);
    if (iterator.init(registry))
        collect(iterator, out);
    // Also runs when init() failed; the result then counts only what the vector held before.
    return sort_unique(out);
}

// Lists every file in the registry from the root down, with full names and without folder entries.
u32 file_list(u_vector<file>& out, package_registry* registry)
{
    file_list_iterator_package_impl iterator("", "*", true, false, false, false);
    if (iterator.init(registry))
        collect(iterator, out);
    return sort_unique(out);
}

u32 file_list_os(u_vector<file>& out, const char* folder, const char* patterns, int files,
                 int folders, int drop_extensions, int flat, file_list_filter filter)
{
    file_list_iterator_os_impl iterator(folder, patterns, files, folders, drop_extensions, flat, filter);
    if (iterator.init())
        collect(iterator, out);
    return sort_unique(out);
}

} // namespace vfs
