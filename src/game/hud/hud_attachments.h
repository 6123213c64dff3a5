#pragma once
// hud_attachments: the world objects that scripts hang on the HUD, each at
// a named HUD point (a locator of the HUD's model) with an offset. An
// object hangs at one point at a time: attaching it again replaces its
// earlier record. Each record notes who asked (an opaque tag, the script
// block), so that a block that goes takes its objects down with it and no
// record outlives its owner.
//
// Objects are held by weak reference: one that is destroyed while it
// hangs is skipped by readers and forgotten at the next change.
//
// Game thread only (the script blocks that attach and detach run there;
// nothing else reads the list yet).

#include "core/containers/u_vector.h"
#include "core/math/matrix.h"
#include "core/memory/intrusive_ptr.h"
#include "core/strings/str_shared.h"
#include "core/types.h"

class uobject;

struct hud_attachment {
    gtl::weak_ptr<uobject> object;
    str_shared point;
    matrix_43T offset;
    const void* owner = nullptr;
};

class hud_attachments {
public:
    // False (with one "!" line) when the list cannot grow.
    bool attach(const gtl::weak_ptr<uobject>& object, const str_shared& point, const matrix_43T& offset,
                const void* owner);
    void detach(const uobject* object);
    // Every object that `owner` hung.
    void detach_owned(const void* owner);
    // The record of a living object, or null.
    const hud_attachment* find(const uobject* object) const;
    u32 size() const { return m_items.size(); }

private:
    // Drops the records of objects that are gone.
    void forget_gone();

    u_vector<hud_attachment> m_items;
};
