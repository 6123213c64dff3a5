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
#include "vEdiroz/objects/entities_core.h"
#include "vEdiroz/objects/id_generator.h"

class entities_server : public entities_core {
public:
    static constexpr u32 general_ids = 65024;

    // Gives the object's id back to its generator, unless the object is
    // dynamic or has no id, once its entry was really dropped.
    bool e_unregister(const object_ref& object, int keep_loaded) override;
    // Tears the level down: every object is destroyed, before and after the
    // level's own unload, then the queues are emptied and the managers'
    // static data dropped.
    void disconnect() override;
    // Sets a level up on the calling (secondary) thread: the previous level
    // goes, the loader says "connect", the name is kept and the level object
    // is made through the class registry. The level class is not built yet,
    // so the set-up ends there with a "!" line naming it.
    void map_setup(const char* map, const char* save_name) override;

    // The wanted ordinary id when it is free, else a new one; a wanted id
    // below 256 always gets a new one. no_id (with a "!" line) when every
    // ordinary id is taken.
    u16 id_check(u16 wanted);
    // The wanted player id when it is free, else the lowest free one; no_id
    // when all 256 are taken or `wanted` is not a player id.
    u16 id_check_player(u16 wanted);
    void id_free(u16 id);

    const str_shared& level_name() const { return m_level_name; }

protected:
    u16 claim_id(u16 id, int ordinary_only) override;
    void release_id(u16 id) override { id_free(id); }
    u16 claim_player_id(u16 wanted) override { return id_check_player(wanted); }

public:
    void level_name(const str_shared& name) { m_level_name = name; }

private:
    u16 new_general_id();

    id_generator<256> m_player_ids;
    id_generator<general_ids> m_general_ids;
    str_shared m_level_name;
};

// Installs (or removes) the server registry as the factory of "server" and
// "connect", and the registry as the resolver of saved callbacks' targets.
// The engine's creation installs it; its destruction removes it.
void entities_server_install(bool installed);
