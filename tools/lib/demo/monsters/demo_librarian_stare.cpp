#include "demo/monsters/demo_librarian_stare.h"

#include <cmath>
#include <cstdio>
#include <mutex>

#include "demo/demo_player_walk.h"
#include "demo/demo_sight.h"
#include "game/monsters/librarian/itrigger_librarian_state.h"
#include "game/monsters/librarian/librarian_brain_unit.h"
#include "game/monsters/monster.h"
#include "level/demo/monsters/demo_librarian.h"
#include "objects/base/cplayer.h"
#include "objects/entities/entities_core.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/level/igame_level.h"

namespace vfx {
namespace {

using lb = librarian_brain_unit;

// How far before the librarian the player stands (m): inside its idle band
// and within reach of its hold-aloof walk's end (look_radius_min + 0.65).
constexpr float stare_distance = 4.5f;
// The heavy updates the Attack may take after the turn: the one that may
// have been under way as he turned, and the next.
constexpr u32 attack_updates = 2;
// Frames the demo waits for it: many more than two updates take.
constexpr int attack_frames = 120;

// Told on the brain's thread, read on the game thread between frames.
class state_log final : public vs::itrigger_librarian_state {
public:
    void on_event(lb::e_librarian_states s) override
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_states.push_back(s);
    }
    std::vector<u32> states() const
    {
        std::lock_guard<std::mutex> hold(m_lock);
        return m_states;
    }
    bool heard(u32 s) const
    {
        for (u32 told : states())
            if (told == s)
                return true;
        return false;
    }

private:
    mutable std::mutex m_lock;
    std::vector<u32> m_states;
};

template <class Done>
bool frames_until(void (*frame)(), const lb& brain, int limit, Done done)
{
    for (int i = 0; i < limit; ++i) {
        if (!brain.memory_job_in_flight() && done())
            return true;
        frame();
    }
    return false;
}

// The player's camera, as the engine published it for the brains' jobs,
// holds the librarian within its gaze cone (the brain's own test).
bool view_on_librarian(const monster& body, const lb& brain, const cplayer& player)
{
    const _vector m = body.center(), e = player.placed_center();
    const _vec3<float> d = {m.x - e.x, m.y - e.y, m.z - e.z};
    const float length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    const _vector view = engine.frame_view().direction;
    return length > 0 && (d.x * view.x + d.y * view.y + d.z * view.z) / length >= brain.attack_dot_value;
}

// The demo player has no model, and a body without one keeps its brain
// idle: his brain never takes its place on the navigation map, and a
// monster's memory places a still enemy where the enemy's own brain stands
// on it. So the librarian would hold him off its map and out of its
// reach, and the gaze build-up, which needs him within reach, would never
// start. While he stands before it his brain is bound to the level's map
// and resolves its place there, as its frames would with a model; after,
// it holds no map and no place again, as the demo's other steps know it.
void bind_player_brain(cplayer& player, const ground::holder* map)
{
    if (base_brain_unit* mind = player.base_brains())
        mind->reset(&player, map);
}

lb* find_librarian(monster*& body)
{
    uobject* found = g_entities ? g_entities->e_find(str_shared(demo_librarian_name)).get() : nullptr;
    body = found ? found->dcast_monster() : nullptr;
    base_brain_unit* unit = body ? body->base_brains() : nullptr;
    monster_brain_unit* mind = unit ? unit->is_monster_brains() : nullptr;
    return mind ? mind->is_librarian_brains() : nullptr;
}

void run_contest(void (*frame)(), monster& body, lb& brain, cplayer& player, int limit, demo_librarian_stare& out)
{
    state_log log;
    // Joined between frames: the brain's update is not running now.
    brain.add_listener(&log);
    body.friend_type = demo_enemy_friend_type;
    const _vec3<float> at = {body.xform.c.x, body.xform.c.y, body.xform.c.z};
    // The demo player has no model: his centre is his feet, the librarian's
    // its model's sphere centre 1 m up, and a whole metre between the two
    // is another floor for it. He stands a little higher (the floor holds
    // him there).
    const _vec3<float> stand = {at.x + body.xform.k.x * stare_distance, at.y + 0.05f,
                                at.z + body.xform.k.z * stare_distance};
    place_player(player, stand, at);
    bind_player_brain(player, brain.ground_holder());
    out.saw_player = frames_until(frame, brain, limit, [&] { return brain.enemy.get() == &player; });
    const bool escalated =
        out.saw_player && frames_until(frame, brain, limit, [&] { return log.heard(lb::Very_angry); });
    if (escalated) {
        const _vec3<float> behind = {stand.x * 2 - at.x, stand.y, stand.z * 2 - at.z};
        place_player(player, stand, behind);
        // The camera takes the turned head a frame or two later: the
        // updates count from the first frame whose view looks away.
        out.looked_away =
            frames_until(frame, brain, attack_frames, [&] { return !view_on_librarian(body, brain, player); });
        const u32 turned = brain.heavy_updates;
        out.attacked = out.looked_away &&
                       frames_until(frame, brain, attack_frames, [&] { return log.heard(lb::Attack); });
        out.updates_to_attack = brain.heavy_updates - turned;
    }
    body.friend_type = demo_librarian_neutral;
    frames_until(frame, brain, limit, [] { return true; });
    bind_player_brain(player, nullptr);
    brain.remove_listener(&log);
    out.states = log.states();
}

// The states up to the first Very_angry, and then the first Attack.
bool escalated_then_attacked(const demo_librarian_stare& stare)
{
    static const u32 wanted[] = {lb::Alerted, lb::Angry, lb::Very_angry, lb::Attack};
    u32 next = 0;
    for (u32 s : stare.states)
        if (next < 4 && s == wanted[next])
            ++next;
    return next == 4 && stare.attacked && stare.updates_to_attack <= attack_updates;
}

} // namespace

demo_librarian_stare stare_at_demo_librarian(void (*frame)(), int frame_limit)
{
    demo_librarian_stare stare;
    monster* body = nullptr;
    lb* brain = find_librarian(body);
    cplayer* player = g_level && g_level->player() ? g_level->player()->dcast_cplayer() : nullptr;
    if (!brain || !player) {
        stare.missing = !body ? "librarian 'demo_librarian'" : !brain ? "librarian brain" : "player";
        return stare;
    }
    const _matrix start = player->xform;
    const _vec3<float> head = player->head;
    run_contest(frame, *body, *brain, *player, frame_limit, stare);
    player->force_transform(start, 0);
    player->head_angles(head.x, head.y, head.z);
    return stare;
}

bool print_demo_librarian_stare(const demo_librarian_stare& stare)
{
    if (!stare.missing.empty()) {
        std::printf("demo_combat: the level has no %s\n", stare.missing.c_str());
        return false;
    }
    if (!stare.saw_player) {
        std::printf("demo_combat: the librarian never held the player as its enemy\n");
        return false;
    }
    if (escalated_then_attacked(stare)) {
        std::printf("demo_combat: the librarian went Alerted, Angry, Attack\n");
        return true;
    }
    std::string went;
    for (u32 s : stare.states) {
        const char* token = lb::state_token(s);
        went += went.empty() ? "" : ", ";
        went += token ? token : "none";
    }
    if (!stare.looked_away)
        std::printf("demo_combat: the librarian went %s; the player's camera never looked away from it\n",
                    went.empty() ? "nowhere" : went.c_str());
    else
        std::printf("demo_combat: the librarian went %s, not attacking within %u updates of the player's turn (%s "
                    "after %u)\n",
                    went.empty() ? "nowhere" : went.c_str(), attack_updates, stare.attacked ? "attacked" : "waited",
                    stare.updates_to_attack);
    return false;
}

} // namespace vfx
