/*
 * Keeps one memory storage and runs writing and reading phases over it, one after another. Both
 * init and reset end the running phase, settle the storage and go through begin_phase; init drops
 * what end() hands back, while reset carries that table into the next phase unless given another.
 */
#include "core/archive/u_archive_storage.h"

#include <new>

#include "core/memory/u_memory.h"

using namespace archive_def;

u_archive_storage::u_archive_storage(const gtl::intrusive_ptr<vfs::istorage>& storage, int writing, u8 options,
                                     archive_stable* table)
{
    init(storage, writing, options, table);
}

void u_archive_storage::init(const gtl::intrusive_ptr<vfs::istorage>& storage, int writing, u8 options,
                             archive_stable* table)
{
    // The old phase has to finish while m_owner still holds its storage. The constructor comes
    // through here too, so end() also runs before a phase has ever begun.
    end();
    m_owner = storage ? storage : gtl::intrusive_ptr<vfs::istorage>(new vfs::istorage);
    begin_phase(writing != 0, options, table);
}

void u_archive_storage::begin_phase(bool writing, u8 options, gtl::intrusive_ptr<archive_stable> table)
{
    if (writing) {
        set_options(u8((options & ~debug_info) | inline_sections));
        write_begin(m_owner, std::move(table));
        return;
    }
    set_options(options);
    // The storage keeps the bytes alive; the archive needs no reader.
    read_begin(nullptr, vfs::reader_base(m_owner->begin(), m_owner->size()), std::move(table));
}

void u_archive_storage::reset(bool writing, archive_stable* table)
{
    // For reading, begin_phase takes the storage's start and size anew, so the ending phase must
    // have put out its last bytes by then.
    gtl::intrusive_ptr<archive_stable> kept = end();
    if (table)
        kept = table;
    if (writing) {
        // A storage that never had a buffer gets one first.
        if (m_owner->capacity() < 0)
            m_owner->reserve_cold(0, true, true);
        m_owner->reset();
    }
    begin_phase(writing, options(), std::move(kept));
}

void u_archive_storage::reset_for_reading(archive_stable* table)
{
    reset(false, table);
}

void u_archive_storage::reset_for_writing(archive_stable* table)
{
    reset(true, table);
}

void u_archive_storage::destroy_me()
{
    // Placement new made the object, so the destructor is called by hand; it runs first because it
    // still needs the block that the zero-size call then frees.
    this->~u_archive_storage();
    memory().main_realloc(this, 0, alignof(u_archive_storage), "u_archive_storage");
}

u_archive_storage_ptr create_u_archive_storage(const gtl::intrusive_ptr<vfs::istorage>& storage, int writing,
                                               u8 options, archive_stable* table)
{
    void* block = memory().main_realloc(nullptr, sizeof(u_archive_storage), alignof(u_archive_storage),
                                        "u_archive_storage", true);
    if (!block)
        return nullptr;
    return u_archive_storage_ptr(new (block) u_archive_storage(storage, writing, options, table));
}
