#pragma once
// A game and a level that stand in for the real ones around the entity
// registry's level set-up and tear-down, and the hook that makes the level
// through the engine's create hook ("G_LEVEL ").
//
// They do what the real ones do with the registry: the game reads level
// files and player data from maps a test fills, loads a save or refuses it,
// runs the deferred actions and its callback list, and the registry's
// serial and attach passes in on_serial; the level loads the entity lists
// of its spawn files ("entities_params" and "entities") and the carried
// player's list, and names its player (the first loaded object that is a
// cplayer). Every call they get is one line of the journal, in order:
//
//   support::level_session session;      // registry, game double, level hook
//   session.game.files["content\\maps\\l01\\level.bin"] = vfx::entity_list({...});
//   session.registry->map_setup("l01", nullptr);
//   // support::journal() holds "game check_save l01", "level load_static l01", ...
//
// The level is deleted by the registry's tear-down; the journal outlives it.
//
// Two kinds of world object go with them (install_level_kinds): crates and
// heroes (a cplayer with a network input), both recording the id maps
// handed to correct_links.

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>
#include <type_traits>
#include <string>
#include <utility>
#include <vector>

#include "core/archive/u_archive.h"
#include "core/fs/reader.h"
#include "core/fs/storage.h"
#include "core/memory/u_memory.h"
#include "game/hud/dialog_mode.h"
#include "game/player/player_static_params.h"
#include "network/cnet_input.h"
#include "objects/base/cplayer.h"
#include "objects/base/uobject.h"
#include "objects/entities/entities_core.h"
#include "objects/entities/entities_server.h"
#include "objects/spawning/clsid.h"
#include "objects/spawning/object_factory.h"
#include "objects/spawning/uobject_t.h"
#include "support/plain_game.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/game/igame.h"
#include "vEdiroz/level/igame_level.h"

namespace support {

using file_bytes = std::vector<u8>;

inline std::vector<std::string>& journal()
{
    static std::vector<std::string> lines;
    return lines;
}

inline void note(const std::string& line)
{
    journal().push_back(line);
}

// ---- the kinds ----

inline constexpr u32 crate_class = 0x7E571001u;
inline constexpr u32 hero_class = 0x7E571002u;

// Records the id maps it is handed.
template <class Base>
class link_recorder : public Base {
public:
    void correct_links(const void* map) override
    {
        for (const auto& pair : *static_cast<const entities_core::id_map*>(map))
            seen.emplace_back(pair.first, pair.second);
    }
    std::vector<std::pair<u16, u16>> seen;
};

class hero_kind : public link_recorder<cplayer> {
public:
    bool netinput_export(int time) override
    {
        exports.push_back(time);
        return true;
    }
    std::vector<int> exports;
};

using crate = uobject_t<link_recorder<uobject>, 0, 25>;
using hero = uobject_t<hero_kind, 0, 25>;

// Makes objects of T that share one static-parameter record, whatever the
// static-data id asked for; the record names the kind.
template <class T>
class shared_record_manager final : public object_manager_i {
public:
    explicit shared_record_manager(u32 class_id, u32 static_id = 0) : object_manager_i(class_id)
    {
        m_record.info = {class_id, static_id};
    }
    iconstructable* object_instance(u32) override
    {
        T* object = new T;
        object->params = &m_record;
        iconstructable* made = object->_construct();
        // Players get their record as the class manager gives it.
        if constexpr (std::is_base_of_v<cplayer, T>)
            object->current_params(m_record);
        return made;
    }
    static_params_base* static_data(const create_info&) override { return &m_record; }
    iconstructable* set_static_data(iconstructable* object, static_params_base*) override { return object; }
    void clear_cache() override {}

private:
    typename T::static_params m_record;
};

// Registers both kinds with the class registry, once per process.
inline void install_level_kinds()
{
    static const bool installed = obj_factory().register_constructor(new shared_record_manager<crate>(crate_class)) &&
                                  obj_factory().register_constructor(new shared_record_manager<hero>(hero_class));
    ASSERT_TRUE(installed);
}

// ---- the game and the level ----

// A dialog mode that shows nothing.
class quiet_dialog final : public dialog_mode {
public:
    void activate(const str_shared&, bool, const locale&, const locale&, bool, bool) override {}
    void deactivate() override {}
};

// A running level that only names its player.
class player_level final : public igame_level {
public:
    const str_shared& name() const override { return str_shared::empty; }
    uobject* controlled_entity() const override { return nullptr; }
    uobject* player() const override { return the_player; }
    dialog_mode& dialog() override { return m_dialog; }

    uobject* the_player = nullptr;

private:
    quiet_dialog m_dialog;
};

// A running level that names the object it controls.
class controlling_level final : public igame_level {
public:
    const str_shared& name() const override { return str_shared::empty; }
    uobject* controlled_entity() const override { return controlled; }
    dialog_mode& dialog() override { return m_dialog; }

    uobject* controlled = nullptr;

private:
    quiet_dialog m_dialog;
};

// A running level named "l01" that controls nothing: what the renderer's
// frame asks of a level.
class frame_level final : public igame_level {
public:
    const str_shared& name() const override { return m_name; }
    uobject* controlled_entity() const override { return nullptr; }
    dialog_mode& dialog() override { return m_dialog; }

private:
    str_shared m_name{"l01"};
    quiet_dialog m_dialog;
};

// A running level named "l01" that keeps the names and poses of the
// particle effects it is asked to play at a place.
class particle_level final : public igame_level {
public:
    struct played {
        matrix_43T where;
        std::string effect;
    };
    const str_shared& name() const override { return m_name; }
    uobject* controlled_entity() const override { return nullptr; }
    dialog_mode& dialog() override { return m_dialog; }
    void play_particles(const matrix_43T& where, const _vec3<float>&, const str_shared& effect,
                        const gtl::weak_ptr<uobject>&, const str_shared&, u32) override
    {
        effects.push_back({where, effect.c_str()});
    }
    std::vector<played> effects;

private:
    str_shared m_name{"l01"};
    quiet_dialog m_dialog;
};

// An owning reader over a copy of the bytes, as whole-file reads give.
inline gtl::intrusive_ptr<vfs::ireader> owning_reader(const u8* data, size_t size)
{
    void* block = memory().main_realloc(nullptr, size ? size : 1, 16, "test file");
    if (size)
        std::memcpy(block, data, size);
    return new vfs::autofree_reader(block, s32(size));
}

inline file_bytes storage_bytes(const vfs::istorage& storage)
{
    return file_bytes(storage.begin(), storage.begin() + storage.size());
}

// The level: its name and folder come from load_static.
class level_double : public igame_level {
public:
    const str_shared& name() const override { return m_name; }
    const str_shared& folder() const override { return m_folder; }
    uobject* player() const override { return m_player.get(); }
    uobject* controlled_entity() const override { return m_controlled; }
    uobject* viewed_entity() const override { return m_viewed; }
    void control_entity(uobject* object) override { m_controlled = object; }
    void view_entity(uobject* object) override { m_viewed = object; }
    dialog_mode& dialog() override { return m_dialog; }

    bool load_static(const str_shared& name) override
    {
        note(std::string("level load_static ") + name.c_str());
        m_name = name;
        m_folder = str_shared((std::string("content\\maps\\") + name.c_str() + "\\").c_str());
        return true;
    }
    // Each present file's list, with stored ids.
    void load_dynamic_bin(u_archive* main, u_archive* additional) override
    {
        note(std::string("level load_dynamic_bin") + (main ? " main" : "") + (additional ? " add" : ""));
        for (u_archive* file : {main, additional})
            if (file)
                load_list(*file);
    }
    void show_points_info() override { note("level show_points_info"); }
    void create_patch_base() override { note("level create_patch_base"); }
    void on_start(bool starting) override { note(starting ? "level on_start 1" : "level on_start 0"); }
    void unload() override
    {
        note("level unload");
        m_controlled = m_viewed = nullptr;
        if (on_unload)
            on_unload();
    }
    void _destruct() override { note("level _destruct"); }

    // The carried-over player's list, under remapped ids.
    void load_player(u_archive& in)
    {
        u16 version = entities_core::list_version;
        auto records = read_head(in, version);
        if (!records || !g_entities)
            return;
        u_vector<entities_core::object_ref> loaded;
        engine.serialization = 2;
        g_entities->e_load_recursive_player(version, *records, loaded, {});
        engine.serialization = 0;
        name_player(loaded);
    }

    // Every object the level's files spawned, in load order.
    u_vector<entities_core::object_ref> loaded;
    // What else the unload does (spawn or release objects, say).
    std::function<void()> on_unload;

private:
    static u_archive::array_ptr read_head(u_archive& in, u16& version)
    {
        if (!entities_core::e_load_params(in, version))
            return nullptr;
        return in.r_array(0, "entities", "rec_%04d");
    }
    void load_list(u_archive& in)
    {
        u16 version = entities_core::list_version;
        auto records = read_head(in, version);
        if (!records || !g_entities)
            return;
        const u32 first = loaded.size();
        engine.serialization = 2;
        g_entities->e_load_recursive(version, loaded, *records, 0);
        engine.serialization = 0;
        u_vector<entities_core::object_ref> added;
        for (u32 i = first; i < loaded.size(); ++i)
            EXPECT_TRUE(added.push_back(loaded[i]));
        name_player(added);
    }
    void name_player(const u_vector<entities_core::object_ref>& objects)
    {
        for (const auto& ref : objects) {
            uobject* object = ref.get();
            if (object && object->dcast_cplayer() && !m_player.get()) {
                m_player = ref;
                m_controlled = m_viewed = object;
            }
        }
    }

    str_shared m_name;
    str_shared m_folder;
    entities_core::object_ref m_player;
    uobject* m_controlled = nullptr;
    uobject* m_viewed = nullptr;
    quiet_dialog m_dialog;
};

// The level the registry set up, when the hook made it; else null.
inline level_double* current_level()
{
    return static_cast<level_double*>(g_level);
}

// The game: files and the profile's player data from maps the test fills.
class game_double : public plain_game {
public:

    // As the game does: the loader's pause reasons end with the screen.
    void maploader_end(int& warm) override
    {
        warm = 0;
        engine.pop_pause(str_shared("qloader"));
        engine.pop_pause(str_shared("loader"));
    }

    bool check_save(str_shared& level, const char*& name, int) override
    {
        note(std::string("game check_save ") + level.c_str());
        return name != nullptr;
    }
    int gameload_at_once(const char* name, int) override
    {
        note(std::string("game gameload_at_once ") + name);
        return save_loads;
    }
    u_archive_ptr load_level_bin(const char* path) override
    {
        note(std::string("game load_level_bin ") + path);
        const auto found = files.find(path);
        if (found == files.end())
            return nullptr;
        return create_u_archive_stream(owning_reader(found->second.data(), found->second.size()));
    }
    void e_perform_defs(int with_callbacks) override
    {
        note(with_callbacks ? "game e_perform_defs 1" : "game e_perform_defs 0");
        igame::e_perform_defs(with_callbacks);
    }
    str_shared get_level_save_name(const str_shared& level) override
    {
        return str_shared((std::string(level.c_str()) + ".player").c_str());
    }
    bool load_player_bin(gtl::intrusive_ptr<vfs::ireader>& out, const str_shared& name) override
    {
        note(std::string("game load_player_bin ") + name.c_str());
        const auto found = player_files.find(name.c_str());
        if (found == player_files.end())
            return false;
        out = owning_reader(found->second.data(), found->second.size());
        return true;
    }
    // The data is an entity list, loaded by the level.
    void load_player(vfs::istorage& data) override
    {
        note("game load_player");
        const file_bytes bytes = storage_bytes(data);
        u_archive_ptr in = create_u_archive_stream(owning_reader(bytes.data(), bytes.size()));
        if (level_double* level = current_level())
            level->load_player(*in);
    }
    void save_data_storage(const gtl::intrusive_ptr<vfs::istorage>& storage) override
    {
        note("game save_data_storage");
        save_storage = storage;
    }
    void on_map_end() override { note("game on_map_end"); }
    void on_serial() override
    {
        note("game on_serial");
        if (g_entities) {
            g_entities->perform_deff_actions_serial();
            g_entities->perform_deff_actions_attach();
        }
    }

    // Level files by path, and the profile's player files by name.
    std::map<std::string, file_bytes> files;
    std::map<std::string, file_bytes> player_files;
    int save_loads = 1;
    gtl::intrusive_ptr<vfs::istorage> save_storage;
};

// Makes a level_double for "G_LEVEL " through the engine's create hook while
// it lives; every other class goes to the hook it replaced (or the class
// registry).
class level_hook {
public:
    level_hook() : m_previous(engine.factory_create)
    {
        s_previous = m_previous;
        engine.factory_create = &create;
        journal().clear();
    }
    ~level_hook() { engine.factory_create = m_previous; }
    level_hook(const level_hook&) = delete;
    level_hook& operator=(const level_hook&) = delete;

    static iconstructable* create(const u32* class_id, const u32* static_id)
    {
        if (*class_id == class_id_of("G_LEVEL ")) {
            note("level made");
            return (new level_double)->_construct();
        }
        return s_previous ? s_previous(class_id, static_id) : factory_create(class_id, static_id);
    }

private:
    cengine::create_hook m_previous;
    static inline cengine::create_hook s_previous = nullptr;
};

// A session of the doubles: a server registry in g_entities, the game
// double in g_game and the level hook; when it goes, the level is torn down
// and the globals are cleared.
class level_session {
public:
    level_session()
    {
        install_level_kinds();
        g_game = &game;
        g_entities = registry;
    }
    ~level_session()
    {
        registry->disconnect();
        g_entities = nullptr;
        delete registry;
        g_game = nullptr;
    }
    level_session(const level_session&) = delete;
    level_session& operator=(const level_session&) = delete;

    // Spawns an entity list (parameters, then the records) as a level's
    // spawn file does and runs the deferred actions; false when the
    // parameters cannot be read.
    bool load_list(u_archive& in)
    {
        u16 version = 0;
        if (!entities_core::e_load_params(in, version))
            return false;
        u_vector<entities_core::object_ref> loaded;
        if (auto records = in.r_array(0, "entities", "rec_%04d"))
            registry->e_load_recursive(version, loaded, *records, 0);
        registry->e_perform_deff_actions();
        return true;
    }

    game_double game;
    level_hook hook;
    entities_server* const registry = new entities_server;
};

} // namespace support
