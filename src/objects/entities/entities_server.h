#pragma once
// entities_server: the entity registry of a session that this process runs,
// the only kind of registry ever made ("server" and "connect" make it
// through g_entities_server_factory). It adds the id generators and the
// name of the level it set up last.
//
// Ids: player ids 0 to 255 come from a generator of one block; ordinary ids
// are 256 plus a number of id_generator<65024>, so 256 to 65,279. Ids of
// 65,280 and more are never handed out and count as taken. The generators
// take no lock (see id_generator.h).

#include "core/strings/str_shared.h"
#include "objects/entities/entities_core.h"
#include "objects/entities/id_generator.h"

class entities_server : public entities_core {
public:
    static constexpr u32 general_ids = 65024;

    // Gives the object's id back to its generator, unless the object is
    // dynamic or has no id, once its entry was really dropped.
    bool e_unregister(const object_ref& object, int keep_loaded) override;
    // ---- level set-up and tear-down (entities_level.cpp) ----
    // Tears the level down: the network's pending events go, the level
    // ends, every object is destroyed before and after the level's own
    // unload, the timer queue, the scripts' references, the queues and the
    // managers' static data are dropped, the renderer unloads the level's
    // data, and the level is deleted.
    void disconnect() override;
    // Sets a level up on the calling (secondary) thread, with the load
    // progress at 17, 34, 67 and 83 on the way: the previous level goes,
    // the level object is made through the engine's create hook
    // ("G_LEVEL ") into g_level and loads its static part, then a save or
    // the level's spawn files, the player carried over from the previous
    // level, the motions and skeletons, and the base of later saves. A class
    // that makes no level ends the set-up after the "connect" line with a
    // "!" line naming it; a save that cannot be loaded ends it at 34 and
    // tells the profile state. False in both cases and when the level's
    // static part cannot be loaded.
    bool map_setup(const char* map, const char* save_name) override;
    // Exports the level player's network input, when it has one.
    void update_output() override;

    // The wanted ordinary id when it is free, else a new one; a wanted id
    // below 256 always gets a new one. no_id (with a "!" line) when every
    // ordinary id is taken.
    u16 id_check(u16 wanted);
    // The wanted player id when it is free, else the lowest free one; no_id
    // when all 256 are taken or `wanted` is not a player id.
    u16 id_check_player(u16 wanted);
    void id_free(u16 id);
    // An ordinary id that is taken and held by no registered object.
    bool e_id_reserved(u16 id) override;

    const str_shared& level_name() const { return m_level_name; }

protected:
    u16 claim_id(u16 id, int ordinary_only) override;
    void release_id(u16 id) override { id_free(id); }
    u16 claim_player_id(u16 wanted) override { return id_check_player(wanted); }

public:
    void level_name(const str_shared& name) { m_level_name = name; }

private:
    u16 new_general_id();

    // The steps of map_setup.
    bool create_level(const str_shared& level);
    bool load_objects(const str_shared& level, const char* save);
    // False, after a "!" line, when the level's main spawn file is there
    // but yields nothing (empty or damaged): no level of no objects is run.
    bool load_level_files();
    void settle_player(const str_shared& level, bool from_save);
    void carry_player_over(const str_shared& level);
    void move_player_into_player_range();
    void load_motions_and_skeletons();

    id_generator<256> m_player_ids;
    id_generator<general_ids> m_general_ids;
    str_shared m_level_name;
};

// Installs (or removes) the server registry as the factory of "server" and
// "connect", and the registry as the resolver of saved callbacks' targets.
// The engine's creation installs it; its destruction removes it.
void entities_server_install(bool installed);
