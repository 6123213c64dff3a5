#pragma once
// asset_manager<T>: small descriptions of one kind of asset, one tagged
// archive "<folder><name>.bin" each, kept in memory by name.
//
// The descriptions live in 53 buckets (the CRC-32 of the name modulo 53),
// each a vector of counted handles; a lookup compares interned names only.
// A derived manager supplies the objects through the virtual create(), and
// T reads its record with load_bin(archive). Loading a name twice makes two
// descriptions of it; find() returns the first.
//
// Threads: loading and dropping run on the main thread while nothing looks
// descriptions up (the device's start and shut-down); find() is a read of
// the buckets. The spin lock guards the buckets against the rare concurrent
// load.

#include "core/archive/u_archive.h"
#include "core/containers/u_vector.h"
#include "core/fs/file_list.h"
#include "core/fs/vfs.h"
#include "core/log/log.h"
#include "core/strings/str_shared.h"
#include "core/strings/sz.h"
#include "core/threading/mutex.h"

template <class T>
class asset_manager {
public:
    using handle = typename T::ptr;
    static constexpr u32 bucket_count = 53;

    // The folder ends with '\'; `type_name` names the asset kind in logs.
    asset_manager(const char* folder, const char* type_name) : m_folder(folder), m_type_name(type_name) {}
    virtual ~asset_manager() = default;
    asset_manager(const asset_manager&) = delete;
    asset_manager& operator=(const asset_manager&) = delete;

    // Puts a new empty object (count 1 through `out`) into the handle,
    // releasing what it held; leaves it null when no memory is left.
    virtual void create(handle& out) = 0;

    // Reads the description file of a name: into `target` when given, else
    // into a new description appended to the name's bucket. Returns the
    // description, or the null handle when the file is missing or damaged
    // (a damaged file is logged and its description emptied: a new one is
    // not kept, a given target keeps its name only).
    handle load(const str_shared& name, handle* target)
    {
        char path[vfs::path_size];
        sz_printf(path, sizeof(path), "%s%s.bin", m_folder.c_str(), name.c_str());
        gtl::intrusive_ptr<vfs::ireader> file = vfs::ropen(path);
        if (!file)
            return null_handle();
        handle loaded = target ? *target : handle();
        if (!loaded)
            create(loaded);
        if (!loaded)
            return null_handle();
        loaded->name = name;
        u_archive_ptr archive = create_u_archive_stream(file);
        if (archive)
            loaded->load_bin(*archive);
        if (!archive || archive->failed()) {
            rlog("!A %s description '%s' is damaged", m_type_name.c_str(), path);
            loaded->clear();
            return null_handle();
        }
        if (target)
            return loaded;
        threading::scoped_lock<threading::spin_lock> hold(m_lock);
        if (!bucket(name).push_back(loaded))
            return null_handle();
        return loaded;
    }

    // Reads every "*.bin" of the folder and its sub-folders in listing
    // order, then marks the manager loaded.
    void load_all()
    {
        u_vector<vfs::file> files;
        vfs::file_list(files, m_folder.c_str(), "*.bin", 1, 0, 1, 0, {});
        for (const vfs::file& file : files)
            load(str_shared(file.name.c_str()), nullptr);
        m_loaded = 1;
    }

    // The first description of the name, or the null handle.
    const handle& find(const str_shared& name)
    {
        threading::scoped_lock<threading::spin_lock> hold(m_lock);
        for (const handle& description : bucket(name))
            if (description->name == name)
                return description;
        return null_handle();
    }

    // Drops every description and forgets that the folder was loaded.
    void clear()
    {
        threading::scoped_lock<threading::spin_lock> hold(m_lock);
        for (u_vector<handle>& descriptions : m_buckets)
            descriptions.clear();
        m_loaded = 0;
    }

    // The descriptions of one bucket (below bucket_count), in load order.
    const u_vector<handle>& bucket_at(u32 index) const { return m_buckets[index]; }

    bool loaded() const { return m_loaded != 0; }
    const str_shared& folder() const { return m_folder; }
    const str_shared& type_name() const { return m_type_name; }

    // The handle every failed lookup returns; lives until program exit.
    static const handle& null_handle()
    {
        static const handle none;
        return none;
    }

private:
    u_vector<handle>& bucket(const str_shared& name) { return m_buckets[name.crc() % bucket_count]; }

    u_vector<handle> m_buckets[bucket_count];
    str_shared m_folder;
    str_shared m_type_name;
    u32 m_loaded = 0;
    threading::spin_lock m_lock;
};
