#pragma once
// visual::object_factory: the registry of one family of graph blocks. Every
// block type, known by its class id (the CRC-32 of its type name), maps to
// an object manager that makes blocks of one class, fresh or as a copy; a
// graph's loader creates each stored block through the manager its id
// names. The animation graph (as_register.h) and the scripts
// (objects/vs/vs_object_factory.h) each keep one.
//
// Entries are kept sorted by id (compared as unsigned numbers) in one
// 16-bit vector, so a lookup is a binary search with no allocation; the
// first manager registered under an id stays, and at most 65,535 fit.
//
// Threads: registration on the main thread during start-up; lookups from
// any thread once filled, without a lock, while nothing registers.

#include <memory>

#include "core/containers/u_vector.h"
#include "core/log/log.h"
#include "core/strings/str_shared.h"
#include "core/types.h"

namespace visual {

// Makes the blocks of one type. Owned by the registry once registered.
template <class Block>
class object_manager_i {
public:
    object_manager_i(u32 clsid, str_shared editor_path)
        : m_clsid(clsid), m_editor_path(static_cast<str_shared&&>(editor_path))
    {
    }
    virtual ~object_manager_i() = default;
    object_manager_i(const object_manager_i&) = delete;
    object_manager_i& operator=(const object_manager_i&) = delete;

    // A new block with the class's defaults, stamped with this manager's
    // type id; the caller owns it. Null when memory runs out (both).
    virtual Block* object_instance() const = 0;
    // A copy of `source` without a parent graph; the caller owns it. The
    // source must carry this manager's id (callers find the manager through
    // the source's own id): any other source gives null with one "!" line,
    // as its bytes need not have this class's layout.
    virtual Block* clone_instance(const Block* source) const = 0;

    u32 clsid() const { return m_clsid; }
    // The block type's place in a script editor's menu; null for types
    // without one. Kept for the editor, never read by the game.
    const str_shared& editor_path() const { return m_editor_path; }

private:
    u32 m_clsid;
    str_shared m_editor_path;
};

// The manager of block class T.
template <class T, class Block>
class object_manager final : public object_manager_i<Block> {
public:
    using object_manager_i<Block>::object_manager_i;

    static_assert(alignof(T) <= Block::heap_alignment, "blocks are allocated with the heap alignment");

    // The block's own allocation (vs::block) takes it from the main heap and
    // gives null, constructing nothing, when memory runs out.
    Block* object_instance() const override
    {
        T* item = new T();
        if (item)
            item->block_clsid(this->clsid());
        return item;
    }
    Block* clone_instance(const Block* source) const override
    {
        if (!source || source->block_clsid() != this->clsid()) {
            rlog("! block factory %08X: refused to copy a block of type %08X", this->clsid(),
                 source ? source->block_clsid() : 0xFFFFFFFFu);
            return nullptr;
        }
        return new T(static_cast<const T&>(*source));
    }
};

// The (type id, manager) table, sorted by id. The ids are a vector of their
// own beside the managers, so a lookup searches 4-byte keys.
template <class Block>
class object_factory {
public:
    object_factory() = default;
    ~object_factory() { destroy(); }
    object_factory(const object_factory&) = delete;
    object_factory& operator=(const object_factory&) = delete;

    // Always takes the manager: files it under its own id (true), or, when
    // the id is present already (its first manager stays) or the table is
    // full (65,535 entries, or no memory), deletes it (false). Nothing is
    // logged.
    bool register_constructor(std::unique_ptr<object_manager_i<Block>> manager)
    {
        const u32 clsid = manager->clsid();
        const u32 at = lower_bound(clsid);
        const bool present = at < m_ids.size() && m_ids[at] == clsid;
        if (present || !m_ids.insert(at, clsid))
            return false;
        if (!m_managers.insert(at, manager.get())) {
            m_ids.erase(at);
            return false;
        }
        (void)manager.release();  // the table owns it now
        return true;
    }

    // The manager registered under `clsid`, or null.
    const object_manager_i<Block>* find(u32 clsid) const
    {
        const u32 at = lower_bound(clsid);
        return at < m_ids.size() && m_ids[at] == clsid ? m_managers[at] : nullptr;
    }

    // Room for `count` entries at once (a hint: registration checks its own
    // growth).
    void reserve(u32 count)
    {
        (void)m_ids.reserve(count);
        (void)m_managers.reserve(count);
    }

    u32 size() const { return m_ids.size(); }
    // The registered ids in ascending order.
    const u_vector<u32>& ids() const { return m_ids; }

    // Deletes every manager and frees the table.
    void destroy()
    {
        for (object_manager_i<Block>* manager : m_managers)
            delete manager;
        m_managers.release();
        m_ids.release();
    }

private:
    // The first position whose id is not below `clsid`. The halving step
    // is arithmetic, not a branch: graph files ask for ids in no order a
    // branch predictor could learn.
    u32 lower_bound(u32 clsid) const
    {
        const u32* first = m_ids.data();
        u32 length = m_ids.size();
        if (length == 0)
            return 0;
        while (length > 1) {
            const u32 half = length / 2;
            first += half & (0u - u32(first[half - 1] < clsid));
            length -= half;
        }
        return u32(first - m_ids.data()) + (*first < clsid ? 1 : 0);
    }

    u_vector<u32> m_ids;
    u_vector<object_manager_i<Block>*> m_managers;
};

} // namespace visual
