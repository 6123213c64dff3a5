#pragma once
// Writers of packed content: the package index ("content.vfx", or a patch
// index "patch.vfx<d>") and the package files it describes, in the format
// that core/fs/package_registry.h and core/fs/vfs.h read. Used by the tests
// to build their fixtures, by tools/vfx_pack to pack a folder tree and by
// the demo-content build.
//
// Two levels:
//   - build_index() lays out an index image from an explicit description:
//     every file's package, offset and sizes are the caller's, so a test can
//     describe exactly the layout it needs (copies at chosen offsets, names
//     of packages that are never written);
//   - package_writer stores real bytes: it lays the files of each package
//     one after the other, plain or as LZ4 packets (pack_lz4), writes the
//     package files and their index into one output folder, and remembers
//     the folders of the tree so that later patches merge into them.
//
// Content paths use '\' between components ("content\maps\Oska\000\level");
// names are kept exactly as given (the registry compares them exactly).
//
// Tools code: single-threaded, standard containers, failures reported
// through an error text.

#include <set>
#include <string>
#include <vector>

#include "core/types.h"

namespace vfx {

// One stored copy of a file.
struct location {
    u32 package = 0;
    u32 offset = 0;
    u32 size = 0;    // unpacked
    u32 stored = 0;  // bytes in the package; equal to size when stored plain
};

struct index_package {
    std::string name;  // file name in the content root
    std::vector<std::string> levels;
};

struct index_file {
    std::string path;
    location where;
};

struct index_layout {
    u32 header_value = 1;
    u8 header_block[16] = {};
    std::vector<index_package> packages;
    std::vector<index_file> files;
    // Folders to list even when no file lies in them.
    std::vector<std::string> folders;
    // Base index only: further copies of paths listed in `files`.
    std::vector<index_file> copies;
};

// The folders of a tree, by path ("" is the root).
using folder_set = std::set<std::string>;

enum class index_kind { base, patch };

// Lays out the index image of `layout` into `out`. For a base index `tree`
// receives the folders it holds; a patch goes on a tree holding `tree`'s
// folders: folders already there become merge folders (named by their full
// path), new ones become new folders of the patch, and `tree` gains them. A
// patch cannot add entries directly to the root and has no copies. False
// with `error` set when the layout cannot be expressed.
bool build_index(const index_layout& layout, index_kind kind, folder_set& tree, std::vector<u8>& out,
                 std::string& error);

// The LZ4 packets of `size` bytes: 196,608 unpacked bytes per packet (the
// last one holds the rest), the 64 KiB dictionary carried from packet to
// packet. Empty for empty input. Save streams cut every packet after the
// first at `later_block` bytes.
std::vector<u8> pack_lz4(const u8* data, size_t size, u32 later_block = 0x30000);
// One LZ4 packet of the bytes, without a dictionary (one for empty input).
std::vector<u8> lz4_packet(const u8* data, size_t size);

struct content_file {
    std::string path;
    std::vector<u8> bytes;
    bool pack = false;  // stored plain anyway when packing saves nothing
};

struct content_package {
    std::string name;
    std::vector<std::string> levels;
    std::vector<content_file> files;
};

// Stores one more copy of a file of the base index in a package, after that
// package's files.
struct content_copy {
    std::string path;
    u32 package = 0;
};

class package_writer {
public:
    explicit package_writer(std::string output_folder);

    // "content.vfx" and its packages.
    bool write_base(const std::vector<content_package>& packages,
                    const std::vector<content_copy>& copies = {});
    // "patch.vfx<digit>" (0..6) and its one package, over the tree written so
    // far.
    bool write_patch(u32 digit, const content_package& package);

    // Packs every file below `source` into "content.vfx" and packages
    // "content0", "content1"... of at most `package_limit` bytes each.
    // Paths are relative to `source` with '\' separators; a file is packed
    // when that saves at least an eighth of it. Every level description
    // "content/maps/<name>/level" makes the level "<name>" (its folders
    // joined by '\') of the package that holds it.
    bool write_folder(const std::string& source, u64 package_limit = u64(1) << 30);

    void set_header_value(u32 value) { m_header_value = value; }
    // Where the last write stored each file's first copy, in write order.
    const std::vector<index_file>& stored() const { return m_stored; }
    const folder_set& folders() const { return m_folders; }
    const std::string& error() const { return m_error; }

private:
    struct package_file;

    // Writes the package file: its files, then the given copies.
    bool store_package(u32 index, const content_package& package, index_layout& layout,
                       const std::vector<const content_file*>& copies);
    bool append(package_file& out, u32 index, const content_file& file, index_file& placed);
    static std::vector<const content_file*> copies_in(u32 index,
                                                      const std::vector<content_package>& packages,
                                                      const std::vector<content_copy>& copies);
    bool write_file(const std::string& name, const std::vector<u8>& bytes);
    bool fail(std::string error);

    std::string m_folder;
    u32 m_header_value = 1;
    folder_set m_folders;
    std::vector<index_file> m_stored;
    std::string m_error;
};

} // namespace vfx
