#pragma once
// The demo level's placed explosion ("demo_blast", an "O_EXPLOSION") beyond
// the end of the row of crates, with a breakable crate beside it
// ("demo_blast_crate", which the blast breaks; the row's crates are plain
// static props, which blasts pass by): their level rows, their static
// data, and the setting off that tools/demo_combat does. Fragments
// fly as bullets of the level's bullet server; the blast reaches what it
// can over the next frames.
//
// demo_blast_entity and add_demo_blast_static_data: content writing.
// set_off_demo_blast, blasts_delivered: the game thread of a running
// engine whose level has loaded.

#include <string>

#include "core/memory/intrusive_ptr.h"
#include "core/types.h"
#include "level/entity_list_writer.h"
#include "objects/vs/iaction_explode.h"

namespace vfx {

class chunk_file;

inline constexpr u16 demo_blast_id = 180;
inline constexpr u16 demo_blast_crate_id = 181;
inline constexpr float demo_blast_position[3] = {6.5f, 0.5f, 10.5f};
inline constexpr float demo_blast_crate_position[3] = {6.5f, 0, 9};

entity_fields demo_blast_entity();
entity_fields demo_blast_crate_entity();
void add_demo_blast_static_data(chunk_file& config);

// A script's explode action set off by `by`, as a level graph hands it to
// the object it sets off.
class explode_action final : public vs::iaction_explode {
public:
    explicit explode_action(gtl::weak_ptr<uobject> by = {}) : m_by(by) {}
    gtl::weak_ptr<uobject> get_initiator() const override { return m_by; }

private:
    gtl::weak_ptr<uobject> m_by;
};

struct demo_blast_result {
    // Empty when the blast went off; else what was missing.
    std::string missing;
    // Hits the explosion manager delivered while it ran.
    u32 hits = 0;
};

// Sets off "demo_blast" by a script action of the level's player and runs
// `frame` until the object is gone (at most `frame_limit` frames).
demo_blast_result set_off_demo_blast(void (*frame)(), int frame_limit);

// No blast is left in the explosion manager and the hits of the last ones
// have reached their targets (the registry hands queued hits over in its
// next physics pass). The game thread of a running engine.
bool blasts_delivered();

} // namespace vfx
