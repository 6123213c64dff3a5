#pragma once
// Cover reference blocks: each yields one cover of the level's cover
// manager to the block whose target output links to it (actions that send
// non-player characters into cover read them with
// target_ref::get_target_cover). Like the entity references they are
// vs::ref blocks: one input, "connection", never signalled.
//
//   "covers/ref"          cover_ref: a cover by its index in the table
//   "covers/covers name"  cover_name: the first cover of a name
//
// Their settings (after the editor position every block begins with):
// cover_ref "target", a cover link (u16 index, 0xFFFF none); cover_name
// "name", stringz (tagged "choose"). Neither has save-game state. A damaged
// record keeps the block's defaults ("!G").

#include "ai/cover/ucover.h"
#include "core/containers/u_vector.h"
#include "core/memory/intrusive_ptr.h"
#include "core/strings/choose.h"
#include "core/strings/str_shared.h"
#include "objects/vs/vs_entity.h"

namespace vs {

class cover : public ref {
public:
    cover* dcast_cover() override { return this; }
    virtual gtl::weak_ptr<ucover::cover> target_cover() const = 0;
};

class cover_ref : public cover {
public:
    // Resolves the link; a link that failed stays unresolved until the block
    // is loaded again.
    gtl::weak_ptr<ucover::cover> target_cover() const override;
    void link() override;
    void load_dynamic(u_archive& in, u16 version) override;
    // The cover's current index, or 0xFFFF when the link finds none.
    void save_dynamic(u_archive& out) const override;

private:
    mutable cover_link m_target;
};

class cover_name : public cover {
public:
    // The first entry of the name in the manager's name table; empty when
    // the name is empty, absent, or its first entry names no cover.
    gtl::weak_ptr<ucover::cover> target_cover() const override;
    void load_dynamic(u_archive& in, u16 version) override;
    void save_dynamic(u_archive& out) const override;

private:
    str_shared m_name;
};

// The editor's choice list for the "name" field: one item per named cover,
// in table order, value and caption the cover's debug name.
void fill_named_covers_cb(choose::pattern* pattern, u_vector<choose::item>& items);

} // namespace vs
