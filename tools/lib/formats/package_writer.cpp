/*
 * Writes package files that hold file contents back to back, and the binary index that says where
 * each one lies. Contents are stored first, because only then are their offsets known; the
 * placements gather in an index_layout, which build_index turns into a tree, numbers breadth first
 * and serialises. A base index starts a new set of known folders, and a patch index hangs its
 * additions on that set and then extends it, so a base has to be written before its patches.
 * Failures come back as false with a message, and package files already written stay on disk.
 */
#include "formats/package_writer.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <deque>
#include <filesystem>
#include <map>
#include <memory>

#include "core/fs/compression.h"

namespace vfx {

namespace {

// Set together with flag_folder on folders that a patch introduces; merge folders and base folders
// go without it.
constexpr u16 flag_unlinked = 4;
constexpr u16 flag_folder = 8;
constexpr u32 format_version = 1;
constexpr u32 max_packages = 127;
constexpr size_t max_name = 254;  // plus the terminator in a one-byte length

// ---- little-endian output ----------------------------------------------------

void put_u8(std::vector<u8>& out, u32 value) { out.push_back(u8(value)); }
// Takes a u32 and keeps the low 16 bits, so callers check the range first where it matters: 0x1234
// becomes 34 12.
void put_u16(std::vector<u8>& out, u32 value)
{
    put_u8(out, value);
    put_u8(out, value >> 8);
}
void put_u32(std::vector<u8>& out, u32 value)
{
    put_u16(out, value);
    put_u16(out, value >> 16);
}
void put_text(std::vector<u8>& out, const std::string& text)
{
    out.insert(out.end(), text.begin(), text.end());
    out.push_back(0);
}

// ---- the tree of an index --------------------------------------------------------

struct node {
    std::string name;       // this component, or the full path of a merge folder
    std::string path;       // full path
    bool folder = true;
    bool merge = false;     // patch: a folder of the tree it goes on
    bool fresh = false;     // patch: a folder new in this patch
    location where;         // files
    // Assigned by layout(). Both the parent's first-child field and the name mask are derived from
    // it, so it has to equal the entry's place in the written table.
    u32 index = 0;          // position in the entry table
    // Owns the children, keyed by last component. The map's order is the order they are written
    // in, so it does not depend on the order files were added.
    std::map<std::string, std::unique_ptr<node>> children;
};

// The parent of "a\b\c" is "a\b"; a path without a separator has the root, "", as its parent.
std::string parent_of(const std::string& path)
{
    const size_t separator = path.rfind('\\');
    return separator == std::string::npos ? std::string() : path.substr(0, separator);
}

std::string last_component(const std::string& path)
{
    const size_t separator = path.rfind('\\');
    return separator == std::string::npos ? path : path.substr(separator + 1);
}

// Builds the tree of a layout's files and folders. A base tree hangs below
// one root; a patch tree hangs below merge folders, one per folder of the
// existing tree that directly receives something new.
class tree_builder {
public:
    // Keeps a reference to the folder set, which therefore has to outlive the builder and stay
    // unchanged while folders and files are being added.
    tree_builder(index_kind kind, const folder_set& existing) : m_kind(kind), m_existing(existing)
    {
        m_root.path = "";
    }

    bool add_file(const index_file& file, std::string& error)
    {
        if (file.path.empty() || file.path.back() == '\\') {
            error = "a file without a name: '" + file.path + "'";
            return false;
        }
        node* parent = folder(parent_of(file.path), error);
        if (!parent)
            return false;
        // operator[] makes an empty slot for a new name, so a filled one means that a file or a
        // folder already has this path.
        std::unique_ptr<node>& slot = parent->children[last_component(file.path)];
        if (slot) {
            error = "stored twice, or both a file and a folder: '" + file.path + "'";
            return false;
        }
        slot = std::make_unique<node>();
        slot->name = last_component(file.path);
        slot->path = file.path;
        slot->folder = false;
        slot->where = file.where;
        return true;
    }

    // The folder node of `path`, made with its parents when missing.
    node* folder(const std::string& path, std::string& error)
    {
        // Tested before the lookup below, because a base build puts "" among the existing folders
        // and the root would otherwise become a merge folder.
        if (m_kind == index_kind::patch && path.empty()) {
            error = "a patch cannot add entries to the root";
            return nullptr;
        }
        // Ends the climb at the deepest folder that already exists. With "a" known, adding
        // "a\b\c\f" makes one merge folder "a" and the new folders "b" and "c" below it.
        if (m_kind == index_kind::patch && m_existing.count(path) != 0)
            return merge_folder(path);
        if (path.empty())
            return &m_root;
        // Recurses towards the root, so missing parents are made before the child that hangs on
        // them.
        node* parent = folder(parent_of(path), error);
        if (!parent)
            return nullptr;
        std::unique_ptr<node>& slot = parent->children[last_component(path)];
        if (!slot) {
            slot = std::make_unique<node>();
            slot->name = last_component(path);
            slot->path = path;
            slot->fresh = m_kind == index_kind::patch;
        } else if (!slot->folder) {
            error = "both a file and a folder: '" + path + "'";
            return nullptr;
        }
        return slot.get();
    }

    // Entry order: the root (base) or the merge folders (patch) first, then
    // breadth first, so that every folder's children are consecutive and
    // come after it.
    std::vector<node*> layout()
    {
        std::vector<node*> order;
        std::deque<node*> open;
        // A base has no merge folders and a patch never writes m_root, so just one of these two
        // sources supplies the top entries.
        if (m_kind == index_kind::base)
            open.push_back(&m_root);
        for (auto& merge : m_merges)
            open.push_back(merge.second.get());
        // All top entries are numbered before any child. This needs a pass of its own, since the
        // loop below empties the queue as it goes.
        for (node* top : open) {
            top->index = u32(order.size());
            order.push_back(top);
        }
        while (!open.empty()) {
            node* current = open.front();
            open.pop_front();
            // Numbers one folder's children in a single run, which lets put_entry describe them by
            // first index and count. A base root 0 with folder "a" and file "b" numbers them 1 and
            // 2, and the contents of "a" start at 3.
            for (auto& child : current->children) {
                child.second->index = u32(order.size());
                order.push_back(child.second.get());
                if (child.second->folder)
                    open.push_back(child.second.get());
            }
        }
        return order;
    }

private:
    node* merge_folder(const std::string& path)
    {
        std::unique_ptr<node>& slot = m_merges[path];
        if (!slot) {
            slot = std::make_unique<node>();
            // The full path serves as the name here, as a merge folder has no parent entry in the
            // patch from which a reader could put the path together.
            slot->name = path;
            slot->path = path;
            slot->merge = true;
        }
        return slot.get();
    }

    index_kind m_kind;
    const folder_set& m_existing;
    node m_root;
    // Keyed by full path, so additions to the same existing folder share one node, and the merge
    // folders are written in path order.
    std::map<std::string, std::unique_ptr<node>> m_merges;
};

// Folders and files both take 20 bytes before the name, so the fields of one kind have to stay as
// wide as those of the other.
void put_entry(std::vector<u8>& out, const node& entry)
{
    // Depends on the entry's index and wraps at 8 bits: index 0 gives 0x5A, index 1 gives 0x77,
    // and index 6 gives 90 + 174 = 264, kept as 8.
    const u8 mask = u8(0x5A + entry.index * 29);
    if (entry.folder) {
        put_u16(out, flag_folder | (entry.fresh ? flag_unlinked : 0));
        put_u16(out, u32(entry.children.size()));
        // The children are consecutive, so the first index and the count cover them all. An empty
        // folder writes 0 here, which is also the root's index in a base; the count of 0 tells
        // them apart.
        put_u32(out, entry.children.empty() ? 0 : entry.children.begin()->second->index);
        put_u32(out, 0);
        put_u32(out, 0);
        put_u32(out, 0);
    } else {
        put_u16(out, 0);
        put_u16(out, entry.where.package);
        put_u32(out, 0);
        put_u32(out, entry.where.offset);
        put_u32(out, entry.where.size);
        put_u32(out, entry.where.stored);
    }
    // The length counts the terminator, so the longest permitted name, 254 characters, just fits
    // as 255.
    put_u8(out, u32(entry.name.size() + 1));
    put_u8(out, mask);
    for (char c : entry.name)
        put_u8(out, u8(c) ^ mask);
    put_u8(out, mask);  // the terminator, masked
}

// Has to pass before put_entry runs, which narrows the name length to 8 bits and the child count
// and package number to 16 without checking. For a merge folder the name limit applies to the
// whole path.
bool check_names(const std::vector<node*>& entries, std::string& error)
{
    for (const node* entry : entries) {
        if (entry->name.size() > max_name) {
            error = "name longer than 254 characters: '" + entry->path + "'";
            return false;
        }
        if (entry->children.size() > 0xFFFF) {
            error = "more than 65,535 entries in '" + entry->path + "'";
            return false;
        }
        if (!entry->folder && entry->where.package > 0xFFFF) {
            error = "package number beyond 16 bits: '" + entry->path + "'";
            return false;
        }
    }
    return true;
}

bool put_copies(std::vector<u8>& out, const index_layout& layout, const std::vector<node*>& entries,
                std::string& error)
{
    // Each copy repeats the 20-byte layout of a file entry with the copy's own location, then adds
    // the index of the entry it duplicates, 24 bytes in all.
    for (const index_file& copy : layout.copies) {
        const auto target = std::find_if(entries.begin(), entries.end(), [&](const node* entry) {
            return !entry->folder && entry->path == copy.path;
        });
        if (target == entries.end()) {
            error = "a copy of a file the index does not hold: '" + copy.path + "'";
            return false;
        }
        put_u16(out, 0);
        put_u16(out, copy.where.package);
        put_u32(out, 0);
        put_u32(out, copy.where.offset);
        put_u32(out, copy.where.size);
        put_u32(out, copy.where.stored);
        put_u32(out, (*target)->index);
    }
    return true;
}

// The header is 36 bytes: two u32 values, the 16-byte block and three counts. The counts precede
// the data they describe, so the entries have to be laid out before this is called.
void put_header(std::vector<u8>& out, const index_layout& layout, u32 entry_count, u32 copy_count)
{
    put_u32(out, format_version);
    put_u32(out, layout.header_value);
    out.insert(out.end(), layout.header_block, layout.header_block + 16);
    put_u32(out, u32(layout.packages.size()));
    put_u32(out, entry_count);
    put_u32(out, copy_count);
}

void put_packages(std::vector<u8>& out, const index_layout& layout)
{
    // A package's position in this list is the number that file entries and copies refer to, so
    // the order must not change once files have been placed.
    for (const index_package& package : layout.packages) {
        put_text(out, package.name);
        put_u32(out, u32(package.levels.size()));
        for (const std::string& level : package.levels)
            put_text(out, level);
        put_u32(out, 0);  // reserved
    }
}

} // namespace

// When this returns false, `out` may hold part of an index and should be dropped.
bool build_index(const index_layout& layout, index_kind kind, folder_set& tree, std::vector<u8>& out,
                 std::string& error)
{
    out.clear();
    if (kind == index_kind::patch && !layout.copies.empty()) {
        error = "a patch has no copies";
        return false;
    }
    tree_builder builder(kind, tree);
    for (const std::string& folder : layout.folders)
        if (!builder.folder(folder, error))
            return false;
    for (const index_file& file : layout.files)
        if (!builder.add_file(file, error))
            return false;
    const std::vector<node*> entries = builder.layout();
    if (!check_names(entries, error))
        return false;

    // The sections follow one another without offsets to find them by, so their order is part of
    // the format: header, packages, entries, copies.
    put_header(out, layout, u32(entries.size()), u32(layout.copies.size()));
    put_packages(out, layout);
    for (const node* entry : entries)
        put_entry(out, *entry);
    if (!put_copies(out, layout, entries, error))
        return false;
    // Reached only when the index is complete, so a failed build leaves the caller's set as it
    // was. Files are not recorded; merge folders are in the set already.
    for (const node* entry : entries)
        if (entry->folder)
            tree.insert(entry->path);
    if (kind == index_kind::base)
        tree.insert("");
    return true;
}

// Returns the packets joined together. An empty result stands for empty input as well as for a
// failure, so callers handle empty input themselves.
std::vector<u8> pack_lz4(const u8* data, size_t size, u32 later_block)
{
    std::vector<u8> out;
    if (size == 0)
        return out;
    compression::compress::lz4_stream_compressor stream;
    // The input stays in place, so every block finds the 64 KiB before it
    // where the stream compressor expects them; slide() is not needed.
    if (!stream.create(const_cast<u8*>(data)))
        return out;
    // The first block is always of full package size; later_block applies from the second on,
    // capped at the same size because the packet buffer is allocated once. It has to be above
    // zero, as the loop advances by it.
    u32 block = compression::lz4_package_block_size;
    std::vector<u8> packet(compression::lz4_output_packet_size());
    for (size_t done = 0; done < size;) {
        const u32 count = u32(std::min<size_t>(block, size - done));
        // Blocks share one stream, so a packet can refer back to data of earlier blocks and the
        // packets have to be unpacked in order.
        const u32 packet_size = stream.compress(data + done, packet.data(), count);
        if (packet_size == 0)
            return {};
        out.insert(out.end(), packet.begin(), packet.begin() + packet_size);
        done += count;
        block = std::min(later_block, compression::lz4_package_block_size);
    }
    return out;
}

std::vector<u8> lz4_packet(const u8* data, size_t size)
{
    // An empty vector may hand over a null pointer, so for size 0 the compressor gets the address
    // of a real byte instead.
    static const u8 nothing = 0;
    // Allocated for the worst case, then cut to the length the compressor reports.
    std::vector<u8> packet(compression::compress::lz4_max_dst_packet_size(u32(size)));
    packet.resize(compression::compress::lz4(size ? data : &nothing, packet.data(), u32(size)));
    return packet;
}

// ---- package files --------------------------------------------------------------

// A package file being written front to back.
struct package_writer::package_file {
    std::FILE* file = nullptr;
    // Bytes appended so far, which is also the offset of the next file.
    u64 size = 0;

    // Closes the file when a caller gives up early; after close() the pointer is null and nothing
    // is left to do.
    ~package_file()
    {
        if (file)
            std::fclose(file);
    }
    bool open(const std::string& path)
    {
        // Resetting the size lets one object write several packages in turn. The previous file has
        // to be closed first, since its handle is overwritten here.
        size = 0;
        file = std::fopen(path.c_str(), "wb");
        return file != nullptr;
    }
    // Appends the bytes; their offset, or false when the package would
    // pass 4 GiB or the write fails.
    bool append(const std::vector<u8>& bytes, u32& offset)
    {
        // The sum is taken in 64 bits and cannot wrap, so offsets that pass this test fit the
        // index's 32-bit field.
        if (size + bytes.size() > u64(UINT32_MAX))
            return false;
        offset = u32(size);
        size += bytes.size();
        // Empty contents still get an offset, the current end, but skip fwrite because their data
        // pointer may be null.
        return bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    }
    bool close()
    {
        // fclose flushes buffered data, so a full disk may show up only here. The pointer is
        // cleared even on failure, as the handle is no longer valid and the destructor must not
        // close it again.
        const bool closed = std::fclose(file) == 0;
        file = nullptr;
        return closed;
    }
};

namespace {

// The stored form of a file: packets when asked and smaller, else the bytes.
std::vector<u8> stored_form(const std::vector<u8>& bytes, bool pack)
{
    if (pack && !bytes.empty()) {
        std::vector<u8> packed = pack_lz4(bytes.data(), bytes.size());
        // Packed data has to be strictly smaller. Equal sizes in the index therefore mean raw
        // bytes, and a stored size below the real one means packets.
        if (!packed.empty() && packed.size() < bytes.size())
            return packed;
    }
    return bytes;
}

// Paths are compared exactly, case included, and the first match wins. The pointer refers into
// `packages` and is valid only as long as they are.
const content_file* find_file(const std::vector<content_package>& packages, const std::string& path)
{
    for (const content_package& package : packages)
        for (const content_file& file : package.files)
            if (file.path == path)
                return &file;
    return nullptr;
}

bool worth_packing(const std::vector<u8>& bytes, const std::vector<u8>& stored)
{
    // Asks for a saving of about an eighth: 1000 bytes have to shrink to 875 or fewer. Only
    // write_folder applies this; write_base and write_patch accept a smaller gain.
    return stored.size() <= bytes.size() - bytes.size() / 8;
}

} // namespace

package_writer::package_writer(std::string output_folder) : m_folder(std::move(output_folder))
{
    // File names are appended directly to the folder, hence the separator. An empty folder stays
    // empty, which makes the names relative to the working directory.
    if (!m_folder.empty() && m_folder.back() != '/')
        m_folder += '/';
}

// Returns false so that callers can record the message and leave in one statement.
bool package_writer::fail(std::string error)
{
    m_error = std::move(error);
    return false;
}

bool package_writer::write_file(const std::string& name, const std::vector<u8>& bytes)
{
    package_file out;
    u32 offset;
    // The close is part of the test because buffered bytes may fail to reach the disk until then.
    if (!out.open(m_folder + name) || !out.append(bytes, offset) || !out.close())
        return fail("cannot write '" + m_folder + name + "'");
    return true;
}

bool package_writer::write_base(const std::vector<content_package>& packages,
                                const std::vector<content_copy>& copies)
{
    m_stored.clear();
    index_layout layout;
    layout.header_value = m_header_value;
    // Every copy is checked before the first package is created, which also guarantees that the
    // lookups in copies_in find their file.
    for (const content_copy& copy : copies)
        if (copy.package >= packages.size() || !find_file(packages, copy.path))
            return fail("a copy of a file no package holds, or in no package: '" + copy.path + "'");
    for (u32 i = 0; i < packages.size(); ++i)
        if (!store_package(i, packages[i], layout, copies_in(i, packages, copies)))
            return false;
    // A base replaces the known folders; build_index fills the set again for the patches that
    // follow.
    m_folders.clear();
    std::vector<u8> index;
    if (!build_index(layout, index_kind::base, m_folders, index, m_error))
        return false;
    // Written last, once the packages it refers to are complete and closed.
    return write_file("content.vfx", index);
}

std::vector<const content_file*> package_writer::copies_in(u32 index,
                                                           const std::vector<content_package>& packages,
                                                           const std::vector<content_copy>& copies)
{
    std::vector<const content_file*> found;
    for (const content_copy& copy : copies) {
        if (copy.package == index)
            found.push_back(find_file(packages, copy.path));
    }
    return found;
}

bool package_writer::write_patch(u32 digit, const content_package& package)
{
    if (digit > 6)
        return fail("patch digits run from 0 to 6");
    m_stored.clear();
    index_layout layout;
    layout.header_value = m_header_value;
    // A patch has a single package, numbered 0 within the patch's own index.
    if (!store_package(0, package, layout, {}))
        return false;
    std::vector<u8> index;
    // Works on a copy, so a patch that cannot be built leaves the known folders alone. After a
    // successful build the next patch treats this one's folders as existing.
    folder_set tree = m_folders;
    if (!build_index(layout, index_kind::patch, tree, index, m_error))
        return false;
    m_folders = std::move(tree);
    return write_file("patch.vfx" + std::to_string(digit), index);
}

bool package_writer::store_package(u32 index, const content_package& package, index_layout& layout,
                                   const std::vector<const content_file*>& copies)
{
    if (index >= max_packages)
        return fail("more than 127 packages");
    package_file out;
    if (!out.open(m_folder + package.name))
        return fail("cannot create '" + m_folder + package.name + "'");
    // `index` has to equal the number of packages already in the layout, or the placed files would
    // name the wrong package.
    layout.packages.push_back({package.name, package.levels});
    for (const content_file& file : package.files) {
        index_file placed;
        if (!append(out, index, file, placed))
            return fail("cannot store '" + file.path + "' in '" + package.name + "'");
        layout.files.push_back(placed);
        m_stored.push_back(placed);
    }
    // Copies come after the package's own files and are compressed anew by the same rule. They go
    // into the layout's copies and not into m_stored.
    for (const content_file* file : copies) {
        index_file placed;
        if (!append(out, index, *file, placed))
            return fail("cannot store a copy of '" + file->path + "' in '" + package.name + "'");
        layout.copies.push_back(placed);
    }
    if (!out.close())
        return fail("cannot finish '" + package.name + "'");
    return true;
}

bool package_writer::append(package_file& out, u32 index, const content_file& file, index_file& placed)
{
    // The index holds sizes in 32 bits, so this test has to precede the casts below.
    if (file.bytes.size() > UINT32_MAX)
        return false;
    const std::vector<u8> stored = stored_form(file.bytes, file.pack);
    // The offset of 0 is a placeholder that out.append replaces with the real one.
    placed = {file.path, {index, 0, u32(file.bytes.size()), u32(stored.size())}};
    return out.append(stored, placed.where.offset);
}

// ---- folder trees ---------------------------------------------------------------------

namespace {

bool read_whole(const std::filesystem::path& path, std::vector<u8>& bytes)
{
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return false;
    std::error_code error;
    const u64 size = std::filesystem::file_size(path, error);
    // file_size returns the largest possible value on an error, so that result must not reach
    // resize. An empty file reads zero bytes and counts as a success.
    bytes.resize(error ? 0 : size);
    const bool read = !error && std::fread(bytes.data(), 1, bytes.size(), file) == bytes.size();
    std::fclose(file);
    return read;
}

// Joins the components with a backslash whatever the platform's separator is, as the index splits
// paths on it: "content/config.bin" becomes "content\config.bin".
std::string content_path(const std::filesystem::path& relative)
{
    std::string path;
    for (const auto& component : relative) {
        if (!path.empty())
            path += '\\';
        path += component.string();
    }
    return path;
}

// "content\maps\<name>\level", the level's description, gives the level
// "<name>", however many folders the name has ("Oska\000" or a name of one
// folder, as the console's "change_map" is given).
std::string level_of(const std::string& path)
{
    static const std::string maps = "content\\maps\\";
    static const std::string description = "\\level";
    // The length test demands a non-empty name and keeps prefix and suffix from overlapping: in
    // "content\maps\level" both would claim the same backslash. "content\maps\Oska\000\level"
    // gives "Oska\000".
    if (path.size() <= maps.size() + description.size() || path.compare(0, maps.size(), maps) != 0 ||
        path.compare(path.size() - description.size(), description.size(), description) != 0)
        return {};
    return path.substr(maps.size(), path.size() - description.size() - maps.size());
}

} // namespace

bool package_writer::write_folder(const std::string& source, u64 package_limit)
{
    std::error_code error;
    std::vector<std::filesystem::path> files;
    for (std::filesystem::recursive_directory_iterator it(source, error), end; !error && it != end;
         it.increment(error))
        if (it->is_regular_file(error))
            files.push_back(it->path());
    if (error)
        return fail("cannot list '" + source + "': " + error.message());
    // Directory iteration has no defined order; sorting makes the split into packages the same for
    // the same tree.
    std::sort(files.begin(), files.end());

    m_stored.clear();
    index_layout layout;
    layout.header_value = m_header_value;
    std::set<std::string> levels_seen;
    package_file out;
    for (const std::filesystem::path& path : files) {
        std::vector<u8> bytes;
        if (!read_whole(path, bytes))
            return fail("cannot read '" + path.string() + "'");
        const std::vector<u8> packed = stored_form(bytes, true);
        const std::vector<u8>& stored = worth_packing(bytes, packed) ? packed : bytes;
        // A package takes its first file whatever the size, so a file above the limit gets one to
        // itself. With a limit of 100, stored sizes of 60, 50 and 200 go into content0, content1
        // and content2.
        if (!out.file || (out.size != 0 && out.size + stored.size() > package_limit)) {
            if (out.file && !out.close())
                return fail("cannot finish a package");
            const std::string name = "content" + std::to_string(layout.packages.size());
            // The list's size is the next package's number, so names run from content0 to
            // content126 at most.
            if (layout.packages.size() == max_packages || !out.open(m_folder + name))
                return fail("cannot create package '" + name + "'");
            layout.packages.push_back({name, {}});
        }
        const std::string name = content_path(std::filesystem::relative(path, source, error));
        const std::string level = level_of(name);
        // A level is listed with the package that holds its description file, even when its other
        // files fall into neighbouring packages.
        if (!level.empty() && levels_seen.insert(level).second)
            layout.packages.back().levels.push_back(level);
        index_file placed{name, {u32(layout.packages.size() - 1), 0, u32(bytes.size()), u32(stored.size())}};
        if (bytes.size() > UINT32_MAX || !out.append(stored, placed.where.offset))
            return fail("cannot store '" + path.string() + "'");
        layout.files.push_back(placed);
        m_stored.push_back(placed);
    }
    // Closes the last package. A source without files has opened none, and the index then holds
    // just the root.
    if (out.file && !out.close())
        return fail("cannot finish a package");
    m_folders.clear();
    std::vector<u8> index;
    if (!build_index(layout, index_kind::base, m_folders, index, m_error))
        return false;
    return write_file("content.vfx", index);
}

} // namespace vfx
