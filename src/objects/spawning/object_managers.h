#pragma once
// The four object-manager families of the class registry (object_factory.h).
//
//   object_manager<T, U, N>     world, character and engine kinds: objects
//                               are uobject_t<T, U, N>; one T::static_params
//                               per static-data id, read from the static-data
//                               store and cached until the level is left.
//   object_manager_hud<T, H>    hand-held kinds with a first-person hud item H:
//                               the record holds T's and H's parameters and
//                               the one hud item of the record.
//   object_manager_simple<T>    singletons (level, game, HUD manager, camera
//                               tracks): no static parameters.
//   object_manager_dynamic<T>   the particle object: one shared record, never
//                               read from the store.
//
// A static-data record is the chunk of "content\config.bin" named
// "content\scripts\static_data\<manager class id>_<class id>_<static id>.bin"
// (eight lower-case hexadecimal digits each): a u16 version, then the kind's
// fields. A missing or empty record gives one "!G" line and a default record,
// cached like a loaded one: an object's params is never null.
//
// The cache is a vector sorted by (class id, static-data id); lookups are a
// binary search. Managers take no lock (see object_manager_i).

#include <atomic>
#include <concepts>
#include <new>
#include <type_traits>

#include "animation/skeleton/skeleton.h"
#include "core/archive/u_archive.h"
#include "core/containers/u_vector.h"
#include "objects/base/chud_item.h"
#include "objects/spawning/object_factory.h"
#include "objects/spawning/uobject_t.h"

// The archive over the static-data record of the key, or null (with a "!G"
// line) when the store has no such record or it is empty.
u_archive_ptr load_sdata(u32 manager_class_id, u32 class_id, u32 static_id);
// How many records load_sdata has opened from the store so far (relaxed;
// for diagnostics and tests).
u32 static_data_opened();
// The "!G" line of a record the manager's cache has no room to keep.
void static_data_refused(u32 manager_class_id, u32 class_id, u32 static_id);
// The record's name: "content\scripts\static_data\%08x_%08x_%08x.bin".
void static_data_name(char (&out)[1024], u32 manager_class_id, u32 class_id, u32 static_id);

// The "!" lines of an object and of a record there is no memory for.
void object_refused(u32 class_id);
void static_data_unallocated(u32 manager_class_id, u32 class_id, u32 static_id);

// The one thread using a kind's record cache (the entity registry's
// spawning: the game thread, or the loading thread while a level loads);
// a use the same thread nests in its own counts as the same use.
class manager_user {
public:
    class scope {
    public:
        scope(manager_user& user, u32 class_id);
        ~scope();
        scope(const scope&) = delete;
        scope& operator=(const scope&) = delete;
        // False, with a "!" line, when another thread is creating objects
        // of the kind.
        bool entered() const { return m_entered; }

    private:
        manager_user& m_user;
        bool m_entered = false;
    };

private:
    std::atomic<u32> m_thread{0};
    // Written only by the thread in m_thread.
    u32 m_depth = 0;
};

template <class T, u32 U, u32 N>
class object_manager : public object_manager_i {
public:
    using object_type = uobject_t<T, U, N>;
    using record = typename T::static_params;

    struct cache_entry {
        create_info key;
        record* params;
    };

    using object_manager_i::object_manager_i;
    ~object_manager() override { drop_records(); }

    // Null, as for an unknown class id, when no record can be kept or no
    // object made.
    iconstructable* object_instance(u32 static_id) override
    {
        static_params_base* params = static_data({class_id, static_id});
        return params ? set_static_data(create_object(), params) : nullptr;
    }

    // A new object past its first construction step; null, with a "!"
    // line, when there is no memory for it.
    virtual object_type* create_object()
    {
        object_type* object = new (std::nothrow) object_type;
        if (!object) {
            object_refused(class_id);
            return nullptr;
        }
        object->_construct();
        return object;
    }

    // Null (with a "!" line) when another thread is using the cache: one
    // thread at a time creates objects of a kind with records.
    static_params_base* static_data(const create_info& key) override
    {
        const manager_user::scope one_user(m_user, class_id);
        if (!one_user.entered())
            return nullptr;
        const u32 at = lower_bound(key);
        if (at < m_cache.size() && same(m_cache[at].key, key))
            return m_cache[at].params;
        return load_static_data(key, load_sdata(class_id, key.class_id, key.static_id));
    }

    // Reads a record of the key from `in` (null: a default record) and
    // caches it unless the key is there by now. The manager owns every
    // record it answers: one the cache has no room for (65,535 records, or
    // no memory) is kept aside, with a "!G" line, and released with the
    // cache; only when even that fails is it dropped and the answer null.
    record* load_static_data(const create_info& key, const u_archive_ptr& in)
    {
        record* params = new (std::nothrow) record;
        if (!params) {
            // No memory for the record: the objects share the defaults.
            static_data_unallocated(class_id, key.class_id, key.static_id);
            static record defaults;
            return &defaults;
        }
        params->info = key;
        if (in) {
            const u16 version = in->r_u16(0, "version");
            params->load(*in, version);
        }
        const u32 at = lower_bound(key);
        if (at < m_cache.size() && same(m_cache[at].key, key)) {
            destroy_static_data(params);
            return m_cache[at].params;
        }
        if (m_cache.insert(at, cache_entry{key, params}))
            return params;
        static_data_refused(class_id, key.class_id, key.static_id);
        if (m_refused.push_back(params))
            return params;
        destroy_static_data(params);
        return nullptr;
    }

    iconstructable* set_static_data(iconstructable* object, static_params_base* params) override
    {
        if (!object)
            return nullptr;
        object_type* typed = static_cast<object_type*>(object);
        record* own = static_cast<record*>(params);
        // A kind that takes its record itself (the player: its balance and
        // items' parts) is handed it whole.
        if constexpr (requires { typed->current_params(*own); })
            typed->current_params(*own);
        else
            typed->params = own;
        typed->on_load_static_data();
        return object;
    }

    void clear_cache() override { drop_records(); }

    u32 cached() const { return m_cache.size(); }
    // The key of the record at `index` of the cache (in key order).
    const create_info& cached_key(u32 index) const { return m_cache[index].key; }
    // Records answered that the cache had no room for.
    u32 kept_aside() const { return m_refused.size(); }

    static void destroy_static_data(record*& params)
    {
        delete params;
        params = nullptr;
    }

private:
    static bool same(const create_info& a, const create_info& b)
    {
        return a.class_id == b.class_id && a.static_id == b.static_id;
    }
    static bool less(const create_info& a, const create_info& b)
    {
        return a.class_id != b.class_id ? a.class_id < b.class_id : a.static_id < b.static_id;
    }

    u32 lower_bound(const create_info& key) const
    {
        u32 low = 0, high = m_cache.size();
        while (low < high) {
            const u32 mid = (low + high) / 2;
            if (less(m_cache[mid].key, key))
                low = mid + 1;
            else
                high = mid;
        }
        return low;
    }

    void drop_records()
    {
        for (cache_entry& entry : m_cache)
            destroy_static_data(entry.params);
        m_cache.release();
        for (record*& params : m_refused)
            destroy_static_data(params);
        m_refused.release();
    }

    u_vector<cache_entry> m_cache;
    u_vector32<record*> m_refused;
    manager_user m_user;
};

// A singleton kind whose subsystem is not built yet: its manager answers
// null, as the registry does for an unknown class id.
struct unbuilt_singleton;

template <class T>
class object_manager_simple final : public object_manager_i {
public:
    using object_manager_i::object_manager_i;

    // Ignores the static-data id.
    iconstructable* object_instance(u32) override
    {
        if constexpr (std::is_same_v<T, unbuilt_singleton>) {
            return nullptr;
        } else {
            T* object = new T;
            return object->_construct();
        }
    }
    static_params_base* static_data(const create_info&) override { return nullptr; }
    iconstructable* set_static_data(iconstructable*, static_params_base*) override { return nullptr; }
    void clear_cache() override {}
};

template <class T>
class object_manager_dynamic final : public object_manager<T, 1, 0> {
public:
    using object_manager<T, 1, 0>::object_manager;

    // One record for every key: built on the first request with that key,
    // its other fields zero; nothing is read.
    static_params_base* static_data(const create_info& key) override
    {
        static typename T::static_params holder = first_record(key);
        return &holder;
    }
    void clear_cache() override {}

private:
    static typename T::static_params first_record(const create_info& key)
    {
        typename T::static_params params{};
        params.info = key;
        return params;
    }
};

template <class T, class H, u32 N = 0>
class object_manager_hud final : public object_manager_i {
public:
    class object_hud : public T {
    public:
        // T's record, H's record after it in the same static data, and the
        // record's one hud item: counted while an object owns it, weakly
        // referenced always, with the owner.
        struct static_params : T::static_params {
            typename H::static_params hud;
            gtl::intrusive_ptr<chud_item> hud_item;
            gtl::weak_ptr<chud_item> hud_item_weak;
            gtl::weak_ptr<uobject> owner;

            static_params() = default;
            static_params(const static_params&) = delete;
            static_params& operator=(const static_params&) = delete;
            // The hud model's skeleton is cleared first; the members then go
            // in reverse order: the owner, the hud item's link and its
            // counted reference, the H part, and the T part last.
            ~static_params()
            {
                if (this->hud_model)
                    if (uskeleton::skeleton* skeleton = this->hud_model->control())
                        skeleton->clear();
            }

            void load(u_archive& in, u16 version)
            {
                T::static_params::load(in, version);
                hud.load(in, this->hud_model, version);
            }
        };

        // The record's hud item, made on its hud model when there is none.
        static chud_item* check_hud_item(static_params& params)
        {
            if (chud_item* item = params.hud_item_weak.get())
                return item;
            H* item = new H(params.hud_model);
            item->params = &params.hud;
            item->on_load_static_data();
            params.hud_item_weak = item;
            return item;
        }

        // Null when another object owns the record's hud item; an owner
        // that is gone gives it up.
        chud_item* do_create_hud_item() override
        {
            static_params& params = own_record();
            if (params.hud_item && params.owner.get())
                return nullptr;
            chud_item* item = check_hud_item(params);
            params.hud_item = item;
            params.owner = static_cast<uobject*>(this);
            return item;
        }
        void do_destroy_hud_item() override
        {
            static_params& params = own_record();
            params.hud_item.reset();
            params.owner.reset();
        }
        const str_shared& debug_name() const override { return this->name(); }
        // A kind that reads its view model's part of the record (the gas
        // mask's blink track) is handed it as the record attaches.
        void on_load_static_data() override
        {
            T::on_load_static_data();
            if constexpr (requires(T& object, const typename H::static_params& view) { object.on_view_params(view); })
                if (this->params)
                    this->on_view_params(own_record().hud);
        }
        const gtl::intrusive_ptr<urender::model>& hud_model() const override
        {
            return this->params ? own_record().hud_model : uobject::hud_model();
        }

    private:
        // The record the object uses now: a launcher weapon's current one
        // (weapon_launcher::current_params), else the one it was made with.
        // A current_params that answers only a part of the record (the
        // under-barrel launcher's launcher block) leaves the record it was
        // made with.
        static_params& own_record() const
        {
            const static_params_base* current = this->params;
            if constexpr (requires(const T& object) {
                              { object.current_params() } -> std::convertible_to<const static_params_base*>;
                          })
                current = this->current_params();
            return *const_cast<static_params*>(static_cast<const static_params*>(current));
        }
    };

    using records = object_manager<object_hud, 1, 0>;

    explicit object_manager_hud(u32 class_id) : object_manager_i(class_id), m_records(class_id) {}

    iconstructable* object_instance(u32 static_id) override { return m_records.object_instance(static_id); }
    static_params_base* static_data(const create_info& key) override { return m_records.static_data(key); }
    chud_item* check_hud_item(static_params_base* params) override
    {
        return params ? object_hud::check_hud_item(*static_cast<typename object_hud::static_params*>(params))
                      : nullptr;
    }
    iconstructable* set_static_data(iconstructable* object, static_params_base* params) override
    {
        return m_records.set_static_data(object, params);
    }
    void clear_cache() override { m_records.clear_cache(); }

    records& cache() { return m_records; }

private:
    records m_records;
};

// Makes a manager of the family and registers it; a manager the registry
// does not store is deleted.
template <class Manager>
void register_manager(u32 class_id)
{
    Manager* manager = new Manager(class_id);
    if (!obj_factory().register_constructor(manager))
        delete manager;
}
