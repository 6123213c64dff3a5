/*
 * Takes archives, child sections and array streams from a pool per concrete type, puts them in a
 * counted reference and starts them reading or writing; destroy_me gives them back. The section
 * paths hand out the archive itself or a child over a chunk. The array paths pass the count
 * through such a section, or through the archive itself, and wrap it in a stream that holds it.
 */
#include "core/archive/u_archive.h"

#include "core/memory/segregated_storage.h"

namespace {

// One pool per kind of object, made on first use.
template <class T>
segregated_storage<T, 64>& archive_pool()
{
    // A function-local static is made once even when two threads arrive together. Create and
    // destroy reach the same pool as long as both name the same T.
    static segregated_storage<T, 64> pool;
    return pool;
}

template <class Archive>
archive_ptr_t<Archive> make_reader(const gtl::intrusive_ptr<vfs::ireader>& owner, const vfs::reader_base& range,
                                   archive_stable* table)
{
    Archive* archive = archive_pool<Archive>().create();
    if (!archive)
        return nullptr;
    // The reference is taken before reading begins, so one made and dropped during read_begin
    // cannot be the last and free the archive.
    archive_ptr_t<Archive> held(archive);
    archive->read_begin(owner, range, table);
    return held;
}

template <class Archive>
archive_ptr_t<Archive> make_writer(const gtl::intrusive_ptr<vfs::istorage>& storage, u8 options,
                                   archive_stable* table)
{
    Archive* archive = archive_pool<Archive>().create();
    if (!archive)
        return nullptr;
    archive_ptr_t<Archive> held(archive);
    // write_begin is not given the options, so they have to be in the archive before it runs.
    archive->set_options(options);
    archive->write_begin(storage, table);
    return held;
}

} // namespace

// ---- sections --------------------------------------------------------------

template <class Archive>
typename archive_impl<Archive>::ptr archive_impl<Archive>::section_child(const vfs::reader_base& chunk)
{
    Archive* child = archive_pool<Archive>().create();
    if (!child)
        return nullptr;
    ptr held(child);
    child->section_read_begin(chunk, *this);
    return held;
}

template <class Archive>
typename archive_impl<Archive>::ptr archive_impl<Archive>::r_section_general()
{
    vfs::reader_base chunk;
    // Only the chunk case uses the range. An absent section and a pool with no memory both come
    // back as null, so a caller cannot tell them apart.
    switch (find_section(chunk)) {
    case section_at::in_place: return ptr(self());
    case section_at::chunk: return section_child(chunk);
    case section_at::absent: break;
    }
    return nullptr;
}

template <class Archive>
typename archive_impl<Archive>::ptr archive_impl<Archive>::w_section_general(const char* name)
{
    if (w_section_in_place(name))
        return ptr(self());
    Archive* child = archive_pool<Archive>().create();
    if (!child)
        return nullptr;
    ptr held(child);
    child->section_write_begin(*this, name);
    return held;
}

// ---- arrays ----------------------------------------------------------------

template <class Archive>
typename archive_impl<Archive>::array_ptr archive_impl<Archive>::make_array(Archive* parent, u64 key,
                                                                             const char* record_format, u32 count)
{
    // ptr(parent) adds a reference of the stream's own, so a chunk's child archive outlives the
    // local reference in r_array or w_array.
    return array_ptr(archive_pool<archive_array_stream<Archive>>().create(ptr(parent), key, record_format, count));
}

template <class Archive>
typename archive_impl<Archive>::array_ptr archive_impl<Archive>::r_array(u64 key, const char* name,
                                                                          const char* record_format)
{
    r_debug_info_impl(key, name, "array");
    ptr section = do_r_section(key, name);
    if (!section)
        return nullptr;
    // The count is read through the section, not this archive: for a chunk it lies inside, ahead
    // of the first record.
    const u32 count = section->r_array_count();
    return make_array(section.get(), key, record_format, count);
}

template <class Archive>
typename archive_impl<Archive>::array_ptr archive_impl<Archive>::r_array_i(u64 key, const char* record_format)
{
    r_debug_info_impl(key, "array with no key", "array");
    const u32 count = r_array_count();
    return make_array(self(), key, record_format, count);
}

template <class Archive>
typename archive_impl<Archive>::array_ptr archive_impl<Archive>::w_array(u64 key, const char* name,
                                                                          const char* record_format, u32 count)
{
    // The order matches what r_array reads: tag, section, count. The count goes out before the
    // records, so it must equal the number the caller will write: with 3 given, next() yields null
    // from the fourth call on.
    w_debug_info_impl(key, name, "array");
    ptr section = do_w_section(key, name, "section");
    if (!section)
        return nullptr;
    section->w_array_count(count);
    return make_array(section.get(), key, record_format, count);
}

template <class Archive>
typename archive_impl<Archive>::array_ptr archive_impl<Archive>::w_array_i(u64 key, const char* record_format,
                                                                            u32 count)
{
    w_debug_info_impl(key, "array with no key", "array");
    w_array_count(count);
    return make_array(self(), key, record_format, count);
}

template <class Archive>
void archive_impl<Archive>::destroy_me()
{
    // self() names the concrete type and so the pool that create used. A derived class allocated
    // elsewhere has to override this, as u_archive_storage does.
    archive_pool<Archive>().destroy(self());
}

// ---- array streams ---------------------------------------------------------

template <class Archive>
archive_array_stream<Archive>::archive_array_stream(archive_ptr parent, u64 key, const char* record_format,
                                                    u32 count)
    : m_key(key), m_record_format(record_format), m_parent(std::move(parent)), m_count(count)
{
}

template <class Archive>
archive_array_stream<Archive>::~archive_array_stream()
{
    // A record written as a chunk closes before the section that holds it.
    m_current = nullptr;
    m_parent = nullptr;
}

template <class Archive>
typename archive_array_stream<Archive>::archive_ptr archive_array_stream<Archive>::w_captioned_record()
{
    u_string<32> caption;
    // next() raises m_index after this call, so by default the first record is rec_0000 and the
    // thirteenth rec_0012. The format is kept as a pointer, not copied, so its text must live as
    // long as the stream writes tags.
    caption.set(m_record_format && *m_record_format ? m_record_format : "rec_%04d", m_index);
    return m_parent->do_w_section(m_key, caption.c_str(), "section");
}

template <class Archive>
void archive_array_stream<Archive>::destroy_me()
{
    archive_pool<archive_array_stream<Archive>>().destroy(this);
}

// The member templates defined in this .cpp are instantiated here for the two kinds; another
// Archive type needs its own pair of lines, or its callers will not link.
template class archive_impl<archive>;
template class archive_impl<u_archive>;
template class archive_array_stream<archive>;
template class archive_array_stream<u_archive>;

// ---- making archives -------------------------------------------------------

u_archive_ptr create_u_archive_stream(const gtl::intrusive_ptr<vfs::ireader>& reader, archive_stable* table)
{
    // The reader is both the owner and the range read, and it is dereferenced here, so it must not
    // be null.
    return make_reader<u_archive>(reader, *reader, table);
}

u_archive_ptr create_u_archive_stream(const gtl::intrusive_ptr<vfs::ireader>& owner, const vfs::reader_base& range,
                                      archive_stable* table)
{
    return make_reader<u_archive>(owner, range, table);
}

u_archive_ptr create_u_archive_stream(const gtl::intrusive_ptr<vfs::istorage>& storage, u8 options,
                                      archive_stable* table)
{
    return make_writer<u_archive>(storage, options, table);
}

archive_ptr create_archive_stream(const gtl::intrusive_ptr<vfs::ireader>& reader, archive_stable* table)
{
    return make_reader<archive>(reader, *reader, table);
}

archive_ptr create_archive_stream(const gtl::intrusive_ptr<vfs::ireader>& owner, const vfs::reader_base& range,
                                  archive_stable* table)
{
    return make_reader<archive>(owner, range, table);
}

archive_ptr create_archive_stream(const gtl::intrusive_ptr<vfs::istorage>& storage, u8 options, archive_stable* table)
{
    return make_writer<archive>(storage, options, table);
}
