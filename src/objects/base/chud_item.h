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
// records are loaded on the class registry's loading thread. A container's
// steps (update_held, update_state, update_hud, the hud motions) run in its
// holder's update, within the level's object updates; a shown item's pose
// and its sequence player are stepped by the HUD's frame step, a pool job
// queued once the frame's object updates have ended (cgame's frame end
// work), which the next frame's updates wait for (the pool is idle at each
// frame's boundary). The two never run at once, so neither takes a lock:
// a container leaves a shown item's sequences to the HUD (update_hud),
// except that it brings them up to now before it ends a timed motion
// (update_state), in its holder's update, which is the only one that
// holds the item. Which item a container holds is read on other threads
// too (a sound that follows the holder asks its shoot_xform, from a
// loading frame while the loader's thread unloads the holder): the
// container changes it under its own lock and those readers take that
// lock (read_hud_item).

#include "animation/player/animated.h"
#include "animation/player/animated_callback.h"
#include "core/archive/serializable_callback.h"
#include "core/containers/u_vector.h"
#include "core/math/constants.h"
#include "core/math/matrix.h"
#include "core/memory/intrusive_ptr.h"
#include "core/strings/str_shared.h"
#include "core/threading/mutex.h"
#include "core/types.h"
#include "uRender/models/model.h"

class animated_control;
struct engine_camera;
class icamera_track;
class u_archive;
class uobject;
namespace uskeleton {
struct blend;
}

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

class chud_item;
class chud_item_container;
class player_map_hud_item;

// The HUD's registry of the hud items on screen, installed by the HUD
// manager while it lives (null in programs without a HUD): shown items are
// posed each frame and drawn from the registry's serial copy. A destroyed
// item is kept alive until the next serial step, so no draw still using it
// sees it freed. Game thread.
class hud_item_registry {
public:
    virtual void add_item(chud_item* item) = 0;
    virtual void remove_item(chud_item* item) = 0;
    virtual void destroy_item(chud_item* item) = 0;

    // ---- animation requests, forwarded to the registered items ----
    // `name` starts on `item` (its plan into `plan`, which may be null)
    // and, unless `exclusive` or the item hangs on another, on every other
    // active item that takes it; the item becomes the main one unless it
    // hangs on another. Nothing for an empty name or an unregistered item.
    virtual void anim_play(chud_item* item, const str_shared& name, float speed, bool force, uskeleton::plan* plan,
                           bool exclusive) = 0;
    // A gesture channel of `name` on `item` and every active item that
    // takes it, its weight scaled by `weight`; removed by mark.
    virtual void anim_add_gesture(chud_item* item, const str_shared& name, int mode, u32 mark, float weight,
                                  bool loop) = 0;
    virtual void anim_remove_gestures(u32 mark, float fade) = 0;
    // The named animation parameter of every registered item becomes the
    // number `value` (items whose model lacks it are left alone).
    virtual void anim_param(const str_shared& name, float value) = 0;
    // Every registered item that does not hang on another opens its turn
    // channel on `name` (chud_item::add_hturn_channel), or closes it.
    virtual void add_hturn_channels(const str_shared& name) = 0;
    virtual void remove_hturn_channels() = 0;

protected:
    ~hud_item_registry() = default;
};
extern hud_item_registry* g_hud_items;

// The hud item plays its model's sequences as an animated_channeled (bound
// while shown: init to deinit) and hears its skeleton's time tags as an
// animated_callback, handing them to the item that shows it.
class chud_item : public animated_channeled, public uskeleton::animated_callback, public gtl::intrusive_base {
public:
    // The kind's hud record, loaded with its static data: "hud" (the pose
    // relative to the camera), "allow_inertion", "tend_to_speed",
    // "fov_coef_tend" (kept for derived items), "hud_anim_speed". Loading
    // also finds the model's "default" part (0xFFFF without) and precaches
    // the camera track "weapons\<name>" of every "_time_" sequence.
    struct static_params {
        _matrix hud = m4f_identity;
        bool allow_inertion = false;
        float tend_to_speed = 0;
        float fov_coef_tend = 0;
        float hud_anim_speed = 1;
        u16 default_part = 0xFFFF;

        void load(u_archive& in, const gtl::intrusive_ptr<urender::model>& model);
        void save(u_archive& out) const;
    };

    explicit chud_item(const gtl::intrusive_ptr<urender::model>& hud_model)
        : animated_channeled(&param_values), hud_model(hud_model)
    {
    }
    ~chud_item() override = default;
    // The item has its static parameters: no pose yet.
    virtual void on_load_static_data();
    // The item becomes, or stops being, the shown one: registers with the
    // HUD (g_hud_items) and leaves it.
    virtual void init();
    virtual void deinit();
    // The turn value of the frame's pose (derived items sway with it).
    virtual void update_anim_inertion(float turn) { (void)turn; }
    // Derived weapons report aiming: the HUD follows the camera faster.
    virtual bool aiming() const { return false; }
    // Its holder is put away (chud_item_container::deactivate): the time
    // tracks stop.
    virtual void on_deactivate();
    // Once per HUD frame while shown.
    virtual void update_hud_state() {}
    // Adds the item's own model at its transform; derived items add more.
    virtual void hud_render(hud_renderstate& state);

    // The frame's pose in hud space (camera space: x right, y up, z
    // forward): the world transform follows through the hud view
    // (make_hud_view); then the item's own per-frame hooks. A pose whose
    // rotation rows have no length keeps the last world transform.
    void update_hud(const _matrix& pose, float turn);
    // The serial step's copy for drawing: the shown flag and the render
    // state, refilled by hud_render, and the view model's skinning
    // matrices (its skeleton's render-state commit). Main thread.
    void update_hud_render();

    // The attach request: the HUD frame places an item that asks for it at
    // the named locator of the view models it shows, not at the camera.
    void request_attach(const str_shared& locator)
    {
        attach_requested = true;
        attach_locator = locator;
    }
    bool need_attach(str_shared& locator) const
    {
        locator = attach_locator;
        return attach_requested;
    }

    gtl::intrusive_ptr<urender::model> hud_model;
    bool attach_requested = false;
    str_shared attach_locator;
    // The view model's world transform (axis rows, then the position).
    _matrix transform = m4f_identity;
    // Shown by a container now (set by the container, copied for the draw
    // by update_hud_render); off, the HUD still poses but never draws it.
    bool active = false;
    bool render_active = false;
    // While any registered item has it off, the HUD computes no inertia.
    bool inertia = true;
    // Where the model sits relative to the camera (the kind's "hud" pose),
    // copied in by the container before init.
    _matrix hud_offset = m4f_identity;
    // The last pose given to update_hud, in hud space.
    _matrix hud_pose = m4f_identity;
    // What the draw pass draws of this item (update_hud_render).
    hud_renderstate render_state;
    // The camera tracks the item plays, by name, in start order (see
    // play_camera_track).
    static constexpr u32 max_tracks = 8;
    u32 track_count = 0;
    str_shared tracks[max_tracks];
    // The group bits each track was started with.
    u32 track_groups[max_tracks] = {};
    // The kind's "hud_anim_speed": how fast its motions and tracks play in
    // survival mode.
    float anim_speed = 1;
    // The animation speed now: anim_speed in survival mode (a speed of 0 or
    // less counts as 1, so nothing divides by it), otherwise 1.
    float force_anim_speed() const;

    // ---- sequences, time tracks and saved state ----
    // The animated state (with the plan and the channels; the sequence
    // player's own while bound), "_transform" (the hud pose),
    // "_world_transform", "flags0" (bit 0 inertia, bit 1 active),
    // "_param_values" (a count, then the values under "param"). At most the
    // model's parameter count is kept; a count past the data fails the
    // archive with a "!" line and leaves the values at 0.
    void load_active(u_archive& in, u16 version) override;
    void save_active(u_archive& out) override;
    // A "_time_" sequence starts its camera track "weapons\<name>" marked
    // time_track (the one playing before stops); then the container that
    // shows the item hears the start. The end goes to the container.
    void on_seq_start(u32 seq) override;
    void on_seq_end(u32 seq) override;
    // A time tag of the model's skeleton goes to the listener, or nowhere.
    void on_event(const uskeleton::time_tag& tag, float time, float late) override;
    // Its holder is taken in hand (chud_item_container::activate).
    virtual void on_activate() {}
    // Milliseconds left of the current sequence, truncated.
    virtual u32 cur_seq_remain() const;
    // The sequence of that name on the bound player; -1 when none.
    virtual int skeleton_adv_find_seq(const str_shared& name) const { return find_seq(name); }
    // Animations started through another item reach this one: never while
    // it hangs on another item's locator.
    virtual bool valid_for_anim(const str_shared& name) const { return (void)name, !attach_requested; }
    virtual player_map_hud_item* dcast_player_map_hud_item() { return nullptr; }
    // Whether the sequence name plays a time track ("_time_" in it); `out`
    // is cleared.
    static bool check_camera_track(const str_shared& name, icamera_track*& out);
    // "weapons\" followed by the sequence name.
    static str_shared camera_track_name(const str_shared& name);
    static constexpr const char* time_track = "hud_item_time_track";

    // The item that shows this one hears its time tags (set by the
    // container while it holds the item); null when none.
    uskeleton::animated_callback* listener = nullptr;
    // The container holding the item: it hears sequence starts and ends,
    // and its world object owns the item's camera tracks.
    chud_item_container* sequence_owner = nullptr;
    // One value per animation parameter of the model (the container keeps
    // the master copy and hands it over when it borrows the item).
    uskeleton::param_values param_values;
    // The kind's hud record; null for items made without one.
    const static_params* item_params = nullptr;

    // ---- extra screen content ----
    // What a shown item draws on the screen itself (a rangefinder's
    // caption), called by the HUD's world-mesh pass that forward_rendering
    // selects (true: the forward pass). Main thread, from the render copy.
    virtual void render_wms(const engine_camera& camera) { (void)camera; }
    virtual bool forward_rendering() const { return false; }

    // ---- the turn channel (chud_item_container::add_hturn_channels) ----
    // Opens the turn channel on `name` (the one open before closes): a
    // channel of its sequence (no fade, no autoplay, mark all ones), or,
    // for a model whose turn pose is a plain motion, that motion held on
    // the direct player's chud_item_container::hturn_channel by `holder`
    // (null: the container showing the item). Nothing opens for an empty
    // name or one the model lacks.
    void add_hturn_channel(const str_shared& name, chud_item_container* holder = nullptr);
    // Closes it at once.
    void remove_hturn_channel(chud_item_container* holder = nullptr);
    // The motion its turn channel plays; empty while none is open.
    str_shared hturn;
    // The channel of the turn sequence; -1 while none is open (or the turn
    // is a plain motion).
    int turn_channel = -1;
};

// The hud view: hud space (the camera's axes, x right, y up, z forward, the
// eye at the origin) to world space, for the frame's engine camera. The
// HUD's projection draws what it places (the render front's hud projection).
void make_hud_view_proj(_matrix& out);
// The point `v` (its w set to 1) through `m`, divided by the result's w.
void xform44p(const _matrix& m, _vector& v);

// Camera tracks of hud items: played through the game's camera manager
// and recorded on the item, so that its owner can ask for them by name.
// `reuse` returns a track of the name already playing; `flags` are the
// track's group bits (low 29 bits): a new track of group 0x80 or 0x04
// replaces the playing ones of its group and starts where the last one
// stopped stood (0x04 also stops groups 0x01, 0x02, 0x08 and 0x10), one of
// 0x08 or 0x10 replaces those groups and has its blend-in scaled by the
// item's animation speed, which groups 0x20, 0x200 and 0x400 play at.
// A `factor` above -0.001 replaces the track's own. The started (or reused)
// track, or null; the item's list takes at most max_tracks names.
icamera_track* play_camera_track(chud_item& item, const str_shared& name, bool reuse, u32 flags, float start,
                                 float factor, float blend);
// The same with the track's factor pair set to (factor_a, factor_b).
icamera_track* play_camera_track_vel(chud_item& item, const str_shared& name, float start, float factor_a,
                                     float factor_b);
// One of the variants "<name>_<n>", n from 0 to count - 1 drawn by the
// game's generator (urandom::game); null for a count of 0.
icamera_track* play_camera_tracks(chud_item& item, const str_shared& name, u32 count, bool reuse, u32 flags,
                                  float start, float factor);
// A track of no hud item and no owner.
icamera_track* play_camera_track_sngl(const str_shared& name, float start);
icamera_track* find_camera_track(const str_shared& name);
icamera_track* find_camera_track(u32 mask);
void stop_camera_track(chud_item& item, const str_shared& name);
// Stops every track of a group sharing a bit with `groups`, with `fade`
// (divided by the item's animation speed for groups 0x08 and 0x10).
void stop_camera_tracks(chud_item& item, u32 groups, float fade = -1);
// Stops every track the item's world object owns (nothing without one).
void stop_camera_tracks(chud_item& item);
bool playing_camera_track(const chud_item& item, const str_shared& name);

// The container plays the hud motions of its item on the view model: one
// motion at a time, a plain motion on the whole skeleton through the direct
// player (its time tags reach on_event: the container is the player's
// time-tag receiver while it plays there), a sequence through the sequence
// player. It times each motion in game time and tells its end once to
// on_animation_end with the tag it was started with. Its motion, times,
// parameter values and script callback are saved with the game
// (save_active), apart from the object's own data.
class chud_item_container : public uskeleton::animated_callback {
public:
    // A base name, the names found under it (played by name, one drawn at
    // random) and the ids of those that are plain motions of the view
    // model's skeleton rather than sequences.
    struct motions_t {
        static constexpr u32 max_motions = 8;
        str_shared name;
        u32 count = 0;
        str_shared names[max_motions];
        u32 motion_count = 0;
        u16 motions[max_motions] = {};
    };

    // The hud part every hand item's record carries.
    struct static_params {
        // The view model: "hud_model" (a model reference).
        gtl::intrusive_ptr<urender::model> hud_model;
        // The timer display's motions, after the view model: "anim_time_in",
        // "anim_time", "anim_time_out", "anim_lighter_time_in",
        // "anim_lighter_time", "anim_lighter_time_out",
        // "anim_lighter_time_out_fast" (each precached as it is read).
        static constexpr u32 time_motion_count = 7;
        enum time_motion : u32 {
            time_in, time, time_out, lighter_time_in, lighter_time, lighter_time_out, lighter_time_out_fast
        };
        str_shared time_motions[time_motion_count];
        // "disable_hud_anim": no hud motions.
        bool disable_hud_anim = false;

        void load(u_archive& in, u16 version);
        void save(u_archive& out) const;

        // One record of a weapon's left-hand motion table: the slot "id",
        // then "motions", a string array of motion-set base names, each set
        // filled strictly from the view model (load_motions). Saving writes
        // the id and the base names.
        struct left_hand_motions {
            u32 id = 0;
            u_vector16<motions_t> sets;

            void load(u_archive& in, const gtl::intrusive_ptr<urender::model>& model);
            void save(u_archive& out) const;
        };
    };

    chud_item_container() = default;
    chud_item_container(const chud_item_container&) = delete;
    chud_item_container& operator=(const chud_item_container&) = delete;
    ~chud_item_container() override;
    // The hud item this object may own, or null when another object owns it.
    virtual chud_item* do_create_hud_item() = 0;
    virtual void do_destroy_hud_item() = 0;
    virtual const str_shared& debug_name() const = 0;

    // Takes a hud item from do_create_hud_item unless one is held already
    // and keeps it; the held item (null when none could be had). `flag` is
    // the caller's (0: made now, not shown yet; 1: shown, registered with
    // the HUD through on_hud_item_init).
    chud_item* create_hud_item(int flag);
    // Lets the held item go: a shown one through the game's serial callback
    // list (the HUD may still draw it this frame), one only lent (and any
    // without a game) at once.
    void destroy_hud_item();
    // The queued giving-back: unregisters a shown item, hands it to the
    // HUD's release list and to do_destroy_hud_item. Main thread.
    void on_serial_destroy_hud_item();
    // Per frame: ends the timed motion once its time has passed (after the
    // view model's motions have caught up, so that the time tags they pass
    // on the way are told first); then shows the hud item while `holder`
    // sees through the hud and the container is not hidden (borrowing it at
    // once), else queues its giving-back.
    void update_state(uobject* holder);
    virtual bool is_hidden() const { return false; }
    // The holder's hud shows this container's item (a first-person view).
    virtual bool holder_hud_visible(uobject* holder) const;
    chud_item* hud_item() const { return m_hud_item.get(); }
    // The held item for a reader on another thread: `read` gets it (or
    // null) under the lock its changes take, so it stays held meanwhile.
    // Keep `read` to a few instructions: the lock spins.
    template <class Read>
    void read_hud_item(Read&& read) const
    {
        threading::scoped_lock<threading::spin_lock> hold(m_hud_item_lock);
        read(m_hud_item.get());
    }
    bool hud_mode() const { return m_hud_mode; }
    // Sets hud mode: turning on borrows the item, turning off queues its
    // giving-back.
    void hud_mode(bool on);

    // The steps of the object's own: level data resets the hud state and
    // saves nothing; unloading lets the held item go.
    void unload_dynamic();
    void load_dynamic(u_archive& in, u16 version);
    void save_dynamic(u_archive& out) const { (void)out; }
    // The hud item is shown: registered, marked active; and hidden again.
    // The holder's own steps (a firearm's, an attachment's) override them
    // and call these first.
    virtual void on_hud_item_init();
    virtual void on_hud_item_deinit();
    // The held item was given back (made again at the next show); the
    // holder's own step (the machete's inventory step).
    virtual void on_after_hud_item_destroy() {}
    // The item is attached to or detached from a parent: its giving-back is
    // queued, and the next update_state borrows again when the hud shows.
    void on_after_child() { destroy_hud_item(); }
    void on_before_independent() { destroy_hud_item(); }
    void deactivate();

    // ---- the timer display ----
    // Takes action 33 ("time") while the item is not in a left-hand state:
    // a press starts the timer display, a release ends it. Whether it took
    // the action.
    bool on_action(u32 kind, u32 flags);
    virtual void time_start() {}
    virtual void time_end() {}
    virtual bool hud_left_hand() const { return false; }

    // ---- hud motions ----
    // The record's hud part; null while the object has none.
    virtual const static_params* hud_params() const { return nullptr; }
    // The hud is the local player's own view.
    virtual bool hud_visible() const { return false; }
    // A hud motion started with `tag` has played to its end.
    virtual void on_animation_end(const str_shared& name, s32 tag) { (void)name, (void)tag; }
    void on_event(const uskeleton::time_tag& tag, float time, float late) override { (void)tag, (void)time, (void)late; }
    // Plays one name of the set (drawn by the container's own generator)
    // or the named motion, and answers the name played; the empty name with
    // disable_hud_anim or an empty set. With `visible` the view model plays
    // it: a sequence of its sequence player on channel 0, else a plain
    // motion of its skeleton on the direct player. Either way the name and
    // tag become the current motion and it is timed (see calc_anim_time):
    // its end calls on_animation_end once, from update_state when its end
    // time has passed or from the direct player's end, whichever comes
    // first. A looping motion is not timed; a name the view model lacks,
    // played visibly, ends after 100 ms, unless a view model lent later
    // starts it (on_hud_item_init): then it is timed from that start. Tag
    // -1: the end completes nothing (it is still told).
    str_shared hud_anim_play(bool visible, const motions_t& set, bool flag, s32 tag);
    str_shared hud_anim_play(bool visible, const str_shared& name, bool flag, s32 tag);
    // Ends the timed motion now: its end is told when it was to be told,
    // then the script callback of vs_anim_play (taken out first) is called.
    void hud_anim_stop();
    // Records a current motion and tag without playing or timing it.
    void hud_anim_set(const str_shared& name, s32 tag);
    // A script's play: the callback is kept only when the motion is timed.
    void vs_anim_play(const str_shared& name, const serializable_callback& done, bool force, s32 tag);
    bool anim_running() const { return m_running; }
    u32 anim_end_time() const { return m_anim_end_time; }
    // The draw of the container's generator: seed = seed x 214013 +
    // 2531011, the value ((seed >> 16) & 0x7FFF). The seed starts at 1.
    u32 next_random();
    // Adds to `out` the milliseconds `name` plays at `speed` (a speed of 0
    // or less counts as 1) and answers whether the sequence player has it:
    // with a plan, the sum of its non-looping steps at their factors; a
    // looping sequence adds nothing.
    static bool calc_anim_time(uskeleton::skeleton_adv* player, const uskeleton::param_values& values,
                               const uskeleton::plan& plan, const str_shared& name, u32& out, float speed);
    // The motion playing now and its tag (empty and -1 when none).
    const str_shared& hud_anim_name() const { return m_anim_name; }
    s32 hud_anim_tag() const { return m_anim_tag; }
    // The per-frame hud update: the view model's motions advance (their ends
    // and time tags are told from here). A shown item's sequences are left
    // to the HUD's frame, their one owner (see the threads note above).
    void update_hud(u32 dt, uobject* holder);
    // The per-frame step of a held container (a firearm, an attachment):
    // while `holder` sees through the hud or the item is shown already,
    // update_state shows or drops it and ends a shown motion at its time;
    // then update_hud. Unseen, the item stays only lent (update_state would
    // give it back every frame while the holder's state motions are timed
    // on it).
    void update_held(u32 dt, uobject* holder);
    // The view model is made for the holder: shown at once when the holder
    // sees through the hud and the container is not hidden, else only lent.
    void activate(uobject* holder);
    // Named values the hud motions read. A parameter of the view model's
    // skeleton is kept in the container's values (saved, handed to the
    // sequence player); another name is the game code's own value (not
    // saved: its owner sets it each frame). `fallback` for a name not set.
    float hud_anim_param(const str_shared& name, float fallback) const;
    void hud_anim_param(const str_shared& name, float value);
    const uskeleton::param_values& anim_params() const { return m_params; }

    // ---- gestures ----
    // Adds one name of the set (drawn by the container's generator; none
    // from an empty set), or the named motion, as a gesture over what the
    // view model plays: a plain motion of its skeleton on the direct
    // player's `channel`, its weight `weight`. The name played; empty with
    // disable_hud_anim, without a view model or for a name its skeleton
    // lacks.
    str_shared hud_anim_add_gesture(const motions_t& set, u32 channel, float weight);
    str_shared hud_anim_add_gesture(const str_shared& name, u32 channel, float weight);
    // Fades the gestures of the channel out at `rate` (weight per second;
    // 1000 or more removes them at once).
    void hud_anim_remove_gestures(u32 channel, float rate);

    // ---- the hud turn channels ----
    // The turn pose of the held hud item (a firearm's hip, aim or left-hand
    // turn): a plain motion of its skeleton held on hturn_channel of the
    // direct player, at full weight under the state motion and the shot
    // gestures (17, 18). Adding first removes the open one; an empty name,
    // one the skeleton lacks, disable_hud_anim or no hud item open none.
    // Removing ends the open one at once. Only the held item turns (an item
    // attached to another's locator has no turn of its own).
    static constexpr u32 hturn_channel = 19;
    void add_hturn_channels(const str_shared& name);
    void remove_hturn_channels();
    // The turn's plain motion on the held item (add_hturn_channel's second
    // way); false when none plays.
    bool play_turn_motion(const str_shared& name) { return play_on_channel(name, hturn_channel, 1.0f) != nullptr; }
    void stop_turn_motion();

    // ---- saved state ----
    // "_anim_time", "_anim_end_time" (as saved times), "flags0", "_anim",
    // "_anim_mark", "_param_values" (a count, then the values under
    // "param"), "_vs_finish", then the shown item's own state (flags0 bit
    // 4; an item only lent is not saved): on load it is borrowed again
    // (shown) and reads that state;
    // when it cannot be had the archive fails with a "!" line.
    // At most the view model's parameter count is kept; a count past the
    // data fails the archive with a "!" line and leaves the values as
    // they were.
    void load_active(u_archive& in, u16 version);
    void save_active(u_archive& out) const;
    // The object the container is part of (saved callbacks name it); null
    // for containers that are not world objects.
    virtual uobject* container_object() { return nullptr; }
    bool hud_activated() const { return m_activated; }

    // ---- the player's hands ----
    // Outside hud mode, when `show` and not hidden, the level player's arms
    // (and its watch) borrow their hud items.
    void create_player_hands(bool show);
    static void create_player_hands();
    // The timer display's motions, the record's "anim_time_in",
    // "anim_time", "anim_time_out" or their "anim_lighter_" forms; the
    // holster passes its tag, the others play untagged (-1).
    void switch2_time_in(bool lighter, s32 tag);
    void timing(bool lighter, s32 tag);
    void switch2_time_out(bool lighter, s32 tag);
    void switch2_time_out_fast();

    // Fills `set` from the model: `name`, then `name` followed by 0 to 7,
    // each looked up as a motion of its skeleton, then as a sequence of its
    // sequence player. A name found takes a place (its id too when it is a
    // motion); a numbered name not found is skipped when `strict`, else it
    // takes an empty place. `name` itself is skipped when not found. An
    // empty set for an empty name or a model without skeleton or motions.
    static void load_motions(motions_t& set, const str_shared& name, const gtl::intrusive_ptr<urender::model>& model,
                             bool strict = true);
    // Precaches the sequences of the model's sequence player that `names`
    // name, in order (plain motions of its skeleton need none); nothing
    // for a model that does not play.
    static void precache_seqs(const gtl::intrusive_ptr<urender::model>& model, const str_shared* names, u32 count);
    // Precaches the camera tracks format(prefix, i) for i = 0 .. count - 1
    // (nothing for an empty prefix); `format` takes a %s and a %d.
    static void precache_track_prefix(const str_shared& prefix, u32 count, const char* format);

    // ---- the borrowed item's sequences ----
    // A sequence of the hud item starts or ends (the hud item tells).
    virtual void on_seq_start(u32 seq) { (void)seq; }
    virtual void on_seq_end(u32 seq) { (void)seq; }
    // The receiver of the hud item's time tags.
    virtual uskeleton::animated_callback* dcast_animated_callback() { return this; }
    // Milliseconds left of the hud item's current sequence; 0 without one.
    u32 cur_seq_remain() const { return m_hud_item ? m_hud_item->cur_seq_remain() : 0; }

protected:
    // Changed on the holder's thread (lent in its update, given back in the
    // serial pass or in its unloading, on the loader's thread) under
    // m_hud_item_lock; read there without it, elsewhere through
    // read_hud_item.
    gtl::intrusive_ptr<chud_item> m_hud_item;
    mutable threading::spin_lock m_hud_item_lock;
    bool m_hud_mode = false;
    // The held item was shown (on_hud_item_init) and not hidden since.
    bool m_hud_item_shown = false;

private:
    static constexpr u32 max_params = 8;
    // Starts the name on the view model: a plain motion of its skeleton on
    // the direct player (`plain` set), else a sequence of its sequence
    // player (a shown item's through the HUD's anim_play, its plan into
    // `plan`). Answers whether it started; `ms` gets a plain motion's time
    // at `speed`: 0 when it loops, until_reported when its length is not
    // known.
    static constexpr u32 until_reported = 0xFFFFFFFF;
    bool play_on_view(const str_shared& name, float speed, bool force, uskeleton::plan& plan, u32& ms, bool& plain);
    // A plain motion of the held item's skeleton on `channel` of the direct
    // player at `weight`, replacing the channel's earlier one at once; null
    // when none plays (see hud_anim_add_gesture).
    uskeleton::blend* play_on_channel(const str_shared& name, u32 channel, float weight);
    // The view model's sequence player, or null.
    uskeleton::skeleton_adv* view_sequences() const;
    // Sizes the values to the view model's parameters (once it is known).
    void size_params();
    // The model whose skeleton times and names the motions: the record's
    // view model, else the held item's (null without either).
    gtl::intrusive_ptr<urender::model> timing_model() const;
    // The current motion, guessed at 100 ms because no view model played
    // it, has just been started by the view model shown now: its end comes
    // at its length from now (the guess stays when its length is unknown).
    void time_guessed_motion(const uskeleton::plan& plan);
    // The index of the view model's parameter of that name; -1 for none.
    int model_param(const str_shared& name) const;
    // The view model's end callback: tells on_animation_end once.
    void on_hud_motion_end();
    // Brings the held view model's motions up to now: its player and a lent
    // item's sequences; with `shown_too` also the sequences of a shown item,
    // which are otherwise the HUD's frame step's to advance. They advance by
    // the engine time since their last step, so the HUD's step later in the
    // same frame finds none left.
    void advance_view_motions(bool shown_too);
    animated_control* view_player() const;
    // Leaves the view model's player: no end callback or time tag reaches
    // this container any more.
    void stop_listening();
    // One of the record's timer motions (static_params::time_motion);
    // nothing without a record or with disable_hud_anim.
    void play_time_motion(u32 motion, s32 tag);
    // Borrows the saved item again and lets it read its state.
    void load_borrowed_item(u_archive& in, u16 version);
    // The save holds a borrowed item's state: a shown item's (flags0 bit 4).
    bool shown_item_saved() const;
    // Takes a queued giving-back off the game's serial list.
    void unqueue_destroy();
    // The serial list's entry for this container's giving-back.
    serializable_callback serial_destroy_callback();
    // The world object a queued entry named (kept for the destructor).
    uobject* m_world_object = nullptr;

    str_shared m_anim_name;
    s32 m_anim_tag = -1;
    u32 m_anim_start_time = 0;
    u32 m_anim_end_time = 0;
    bool m_running = false;
    bool m_notify = false;
    bool m_activated = false;
    // The running motion plays on no view model: nothing reports its end,
    // so the hud update ends it at m_anim_end_time.
    bool m_timed_end = false;
    // m_anim_end_time is the 100 ms guess of a motion no view model played.
    bool m_end_guessed = false;
    serializable_callback m_vs_finish;
    u32 m_seed = 1;
    uskeleton::param_values m_params;
    u32 m_param_count = 0;
    str_shared m_param_names[max_params];
    float m_param_values[max_params] = {};
};
