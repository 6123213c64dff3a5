#pragma once
// player_brain_unit: the player's brain, the kind of brain the human body
// holds for the player, so that the AI treats the player as an NPC. Its own
// state: a remembered position (invalid until set), a state word and the
// object it looks at.
//
// It answers for the player (object()), copies the player's 26 vision
// parameters into the visual memory's two blocks on each memory update
// (only with all six memory parts), and tracks the human combat cover the
// player stands in, which NPC brains ask for:
//   - the light update does nothing while the player stays within the
//     tolerance (2 m across, 2 m plus the radius up or down) of the last
//     query, and takes the brain's current cover when the player is within
//     the tolerance of it;
//   - otherwise the heavy update searches the cover manager within 20 m
//     (only while the player lives or dies); a failed search waits 0 to
//     999 ms (the game's generator) before the next one. A forced update
//     ignores the tolerance and the wait and widens the height band by the
//     brain's height factor.
//
// Threads: the game thread, with its player.

#include "ai/ai_brain_unit.h"
#include "core/math/constants.h"
#include "core/math/vector.h"
#include "core/memory/intrusive_ptr.h"
#include "core/strings/str_shared.h"

class cplayer;
class uobject;

class player_brain_unit final : public ai_brain_unit {
public:
    // The state bit the placement clears when the player is placed anew.
    static constexpr u32 placed_clear_bit = 0x800;

    _vec3<float> position = v3f_invalid;
    u32 state = 0;
    const uobject* looked_at = nullptr;

    // ---- the player as the AI sees it (game/player/player_brain_unit.cpp) ----
    static constexpr float cover_search_distance = 20.0f;

    // The brain's body as the player; null for another body.
    cplayer* object() const;
    bool need_auto_movement() const override;
    str_shared trans_action(const str_shared& name) const;
    void update_mem(u32 step) override;
    // The light update at the player's position, then the tracked cover and
    // its combat cover (left as they were when none is tracked); true.
    bool tracked_cover(gtl::weak_ptr<ucover::cover>& cover, gtl::weak_ptr<ucover::cover>& combat);
    // The same with the combat cover's record, for the NPCs' nearest-cover
    // queries.
    bool tracked_cover(gtl::weak_ptr<ucover::cover>& cover, const ucover::human_combat_cover*& record) override;
    void cover_update_light();
    void cover_update_light(const _vec3<float>& at, float radius, bool force);
    // True when a cover was found.
    bool cover_update_heavy(const _vec3<float>& at, float radius, bool force);
    const gtl::weak_ptr<ucover::cover>& tracked() const { return m_tracked; }
    float valid_y_offset() const override { return 2.0f; }
    bool is_player() const override { return true; }

private:
    static bool within_tolerance(const _vec3<float>& a, const _vec3<float>& b, float radius);

    gtl::weak_ptr<ucover::cover> m_tracked;
    _vec3<float> m_query_position = v3f_invalid;
    // Engine ms before which no heavy search runs without force.
    u32 m_next_search = 0;
};
