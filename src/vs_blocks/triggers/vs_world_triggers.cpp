/*
 * Connects graph triggers to three sources outside the graph: camera track events, named level
 * signals and the engine's timer queue. Linking registers the first two kinds with their source,
 * unlinking and destruction withdraw them, and the source's call tests the on state again before
 * signalling `event`. The third kind registers from its constructors instead, so neither linking
 * nor loading starts its timer. Loading reads the base trigger's data and then one name, the order
 * in which saving writes them.
 */
#include "vs_blocks/triggers/vs_world_triggers.h"

#include "core/archive/archive_fields.h"
#include "core/archive/u_archive.h"
#include "core/log/log.h"
#include "objects/effects/uobject_effect.h"
#include "objects/vs/vs_core.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/game/igame.h"
#include "vEdiroz/level/igame_level.h"
#include "vs_blocks/call_targets.h"

namespace vs {

namespace {

// A level that has run this many frames is playing, no longer loading.
constexpr s32 running_frames = 5;

// Reads one name after the trigger's fields; damage keeps `kept` with one
// "!G" line (the trigger's own damage has its line already).
void load_name(u_archive& in, const block& item, str_shared& kept, str_shared read, const char* what)
{
    // The name was read while the call's arguments were built, so this test already covers that
    // read.
    if (in.failed()) {
        rlog("!G script [%s]: damaged %s trigger, name kept", item.dbg_script(), what);
        return;
    }
    kept = read;
}

camera_manager* game_cameras()
{
    return g_game ? g_game->cameras : nullptr;
}

} // namespace

// ---- trigger_ce ----

trigger_ce::~trigger_ce()
{
    if (camera_manager* cameras = game_cameras())
        cameras->remove_track_listener(this);
}

void trigger_ce::link()
{
    camera_manager* cameras = game_cameras();
    if (!is_on() || !cameras)
        return;
    // Removing first keeps a repeated link from listing this trigger twice.
    cameras->remove_track_listener(this);
    if (!cameras->add_track_listener(this))
        rlog("! script [%s]: the camera manager's listener list is full, camera-track trigger left out",
             dbg_script());
}

void trigger_ce::unlink()
{
    if (camera_manager* cameras = game_cameras())
        cameras->remove_track_listener(this);
}

void trigger_ce::on_track_event(const str_shared& name)
{
    if (is_on() && name == event_name)
        event.signal();
}

void trigger_ce::load_dynamic(u_archive& in, u16 version)
{
    trigger_abstract::load_dynamic(in, version);
    if (in.failed())
        return;
    load_name(in, *this, event_name, in.r_str(0, "event"), "camera-track");
}

void trigger_ce::save_dynamic(u_archive& out) const
{
    trigger_abstract::save_dynamic(out);
    out.w_str(0, "event", "stringz", event_name);
}

// ---- trigger_signal ----

trigger_signal::trigger_signal(const trigger_signal& other) : trigger_abstract(other), isignal(other), name(other.name)
{
}

trigger_signal::~trigger_signal()
{
    unlink();
}

void trigger_signal::link()
{
    if (m_subscribed || name.size() == 0 || !g_level || !is_on())
        return;
    g_level->subscribe(name, fastdelegate::MakeDelegate<&trigger_signal::on_signal>(this), parent());
    m_subscribed = true;
}

void trigger_signal::unlink()
{
    if (!m_subscribed || !g_level)
        return;
    // The subscription is looked up by `name`, so that field must stay unchanged while
    // m_subscribed is set.
    g_level->unsubscribe(name, fastdelegate::MakeDelegate<&trigger_signal::on_signal>(this));
    m_subscribed = false;
}

void trigger_signal::on_signal()
{
    if (is_on())
        event.signal();
}

void trigger_signal::load_dynamic(u_archive& in, u16 version)
{
    // A new name must not strand the subscription made under the old one.
    unlink();
    trigger_abstract::load_dynamic(in, version);
    if (in.failed())
        return;
    load_name(in, *this, name, archive_fields::r_reference(in, 0, "signal", "choose"), "signal");
}

void trigger_signal::save_dynamic(u_archive& out) const
{
    trigger_abstract::save_dynamic(out);
    out.w_str(0, "signal", "choose", name);
}

// ---- trigger_after_cloned ----

trigger_after_cloned::trigger_after_cloned()
{
    schedule();
}

trigger_after_cloned::trigger_after_cloned(const trigger_after_cloned& other) : trigger_abstract(other)
{
    // The entry can be queued before the tag is copied because on_after_cloned reads `tag` only
    // when it runs.
    schedule();
    tag = other.tag;
}

trigger_after_cloned::~trigger_after_cloned()
{
    engine.timing().queue().remove(timer_callback());
}

// Builds the callback afresh from this object and the method; the destructor's remove relies on it
// matching the one schedule added.
serializable_callback trigger_after_cloned::timer_callback()
{
    return vs_block_step(this, serializable_callback::function_of<&trigger_after_cloned::on_after_cloned>());
}

// A load_state() of 4 queues nothing, while 5 queues the firing. At engine time 12000 the entry is
// due at 12001.
void trigger_after_cloned::schedule()
{
    if (!g_level || g_level->load_state() < running_frames)
        return;
    engine_timing& timing = engine.timing();
    timing.queue().add(timer_callback(), timing.engine_time() + 1);
}

// Answers true when there is nothing to compare with: no owner, no effect part or an effect
// without labels. Only an object that has labels can fail the test.
bool trigger_after_cloned::object_carries_tag() const
{
    const uobject* owner = parent() ? parent()->owner() : nullptr;
    if (!owner)
        return true;
    const gtl::weak_ptr<uobject> object = owner->vs_parent();
    uobject_effect* effect = object.get() ? object.get()->dcast_uobject_effect() : nullptr;
    if (!effect || effect->labels.empty())
        return true;
    return effect->check_label(tag);
}

void trigger_after_cloned::on_after_cloned()
{
    // schedule runs only in the constructors, so a trigger that is off at this moment loses its
    // one firing; turning it on later does not queue another.
    if (!is_on())
        return;
    if (tag.size() == 0 || object_carries_tag())
        event.signal();
}

void trigger_after_cloned::load_dynamic(u_archive& in, u16 version)
{
    trigger_abstract::load_dynamic(in, version);
    if (in.failed())
        return;
    load_name(in, *this, tag, in.r_str(0, "tag"), "after-cloned");
}

void trigger_after_cloned::save_dynamic(u_archive& out) const
{
    trigger_abstract::save_dynamic(out);
    out.w_str(0, "tag", "stringz", tag);
}

} // namespace vs
