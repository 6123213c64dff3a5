#pragma once
// chud_item: the first-person hud part of a hand-held kind, and
// chud_item_container, the item-side part that asks for one.
//
// A hud item is shared: one per (kind, static-data id), made on the record's
// hud model by the kind's object manager and owned by at most one object at
// a time (object_manager_hud in objects/spawning/object_managers.h). It is
// counted and weakly referenced like other shared objects.
//
// The container holds the hud item while its object shows it (create and
// destroy below) and carries the parameters every hand item's record
// begins its hud part with: the view model that motion names are resolved
// against. Motion sets name motions of that view model.
//
// Threads: the game thread (the HUD frame and the item's own updates);
// records are loaded on the class registry's loading thread.

#include "core/math/constants.h"
#include "core/math/matrix.h"
#include "core/memory/intrusive_ptr.h"
#include "core/strings/str_shared.h"
#include "core/types.h"
#include "uRender/models/model.h"

class u_archive;

// What a hud item adds to its frame's drawing: extra models, each with its
// draw transform (transposed 4x3). Both lists hold at most max_extra.
struct hud_renderstate {
    static constexpr u32 max_extra = 15;

    matrix_43T transforms[max_extra];
    urender::model* models[max_extra];
    u32 transform_count = 0;
    u32 model_count = 0;

    // Adds the model and its transform together; false, adding neither,
    // when either list is full (a model is never drawn with another's
    // transform).
    bool add_extra(urender::model* model, const matrix_43T& transform);
};

class chud_item : public gtl::intrusive_base {
public:
    explicit chud_item(const gtl::intrusive_ptr<urender::model>& hud_model) : hud_model(hud_model) {}
    virtual ~chud_item() = default;
    // The item has its static parameters.
    virtual void on_load_static_data() {}
    // The item becomes, or stops being, the shown one.
    virtual void init() {}
    virtual void deinit() {}
    // Once per HUD frame while shown.
    virtual void update_hud_state() {}
    virtual void hud_render(hud_renderstate& state) { (void)state; }

    gtl::intrusive_ptr<urender::model> hud_model;
    // The view model's world transform (axis rows, then the position).
    _matrix transform = m4f_identity;
};

class chud_item_container {
public:
    // A name and the motions of the view model found under it.
    struct motions_t {
        static constexpr u32 max_motions = 8;
        str_shared name;
        u32 count = 0;
        u16 motions[max_motions] = {};
    };

    // The hud part every hand item's record carries.
    struct static_params {
        // The view model: "hud_model" (a model reference).
        gtl::intrusive_ptr<urender::model> hud_model;
        // "disable_hud_anim": no hud motions.
        bool disable_hud_anim = false;

        void load(u_archive& in, u16 version);
        void save(u_archive& out) const;
    };

    virtual ~chud_item_container() = default;
    // The hud item this object may own, or null when another object owns it.
    virtual chud_item* do_create_hud_item() = 0;
    virtual void do_destroy_hud_item() = 0;
    virtual const str_shared& debug_name() const = 0;

    // Takes a hud item from do_create_hud_item unless one is held already
    // and keeps it; the held item (null when none could be had). `flag` is
    // the caller's (0: made now, not shown yet).
    chud_item* create_hud_item(int flag);
    // Lets the held item go (do_destroy_hud_item), if any.
    void destroy_hud_item();
    chud_item* hud_item() const { return m_hud_item.get(); }
    bool hud_mode() const { return m_hud_mode; }
    void hud_mode(bool on) { m_hud_mode = on; }

    // The steps of the object's own: level data resets the hud state and
    // saves nothing; unloading lets the held item go.
    void unload_dynamic() { destroy_hud_item(); }
    void load_dynamic(u_archive& in, u16 version);
    void save_dynamic(u_archive& out) const { (void)out; }
    void on_hud_item_init() {}
    void on_hud_item_deinit() {}
    void on_before_independent() {}
    void deactivate();

    // Fills `set` with the motions of the model's skeleton named `name`
    // and then `name` followed by a digit 0 to 9, at most eight in that
    // order; an empty set for an empty name or a model without skeleton.
    static void load_motions(motions_t& set, const str_shared& name, const gtl::intrusive_ptr<urender::model>& model);
    // Precaches the camera tracks format(prefix, i) for i = 0 .. count - 1
    // (nothing for an empty prefix); `format` takes a %s and a %d.
    static void precache_track_prefix(const str_shared& prefix, u32 count, const char* format);

protected:
    gtl::intrusive_ptr<chud_item> m_hud_item;
    bool m_hud_mode = false;
};
