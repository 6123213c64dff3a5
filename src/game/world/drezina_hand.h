#pragma once
// drezina_hand ("DREZINA_HAND"): the handcar its driver drives by pumping a
// lever. Each press of a pump control adds pumping power, the power fades by
// itself and the speed follows it; an NPC operator drives it at a steady
// speed of its own. Each pumping stroke is a stroke state (84) and tells the
// hand driver mode how hard it was ("pump_hard" for a weak stroke,
// "pump_medi", "pump_easy" for a strong one), through the engine's timer
// queue. A stop block brings it to rest within a distance and reports the
// rest once. Script motions play on the bone parts of its skeleton, one
// channel slot a part, and report their ends.
//
// Everything of drezina applies; the speed the hand kind computes replaces
// drezina's after each update while no stop block brakes it.
//
// Static data: drezina's, then "pump_mouse", "pump_keyboard" (bool),
// "click_power_max" (fp32), "left_right_pump" (bool). Saved state:
// drezina's, then the pump, the NPC speed, the script brake, the parameter
// values and the channel slots (drezina_hand.cpp, save_active).
//
// Game thread only.

#include "animation/player/animated.h"
#include "animation/skeleton/variant.h"
#include "core/containers/u_hvector.h"
#include "game/world/drezina.h"

class drezina_hand : public drezina {
public:
    struct static_params : drezina::static_params {
        bool pump_mouse = false;
        bool pump_keyboard = true;
        float click_power_max = 1;
        bool left_right_pump = false;

        void load(u_archive& in, u16 version);
        void save(u_archive& out) const;
    };

    // A script motion playing on one bone part.
    struct channel_data {
        s32 channel = -1;
        u32 seq_idx = 0xFFFFFFFF;
        serializable_callback callback;
    };

    // The pump controls: the strafe keys and the mouse buttons.
    static constexpr int action_lstrafe = 3;
    static constexpr int action_rstrafe = 4;
    static constexpr int action_fire = 29;
    static constexpr int action_aim = 30;

    drezina_hand() : m_channels(&param_values) {}
    ~drezina_hand() override;

    drezina_hand* dcast_drezina_hand() override { return this; }
    const static_params& record() const;

    virtual void npc_plus();
    virtual void vs_drezina_stop(drezina_stop& block);

    bool action(int action, u32 flags, int key) override;
    void next_state(station_control* block) override;
    void reset() override;
    void update_state(u32 dt) override;
    void load_dynamic(u_archive& in, u16 version) override;
    void unload_dynamic() override;
    void load_active(u_archive& in, u16 version) override;
    void save_active(u_archive& out) override;
    void vs_start_drezina(drezina_start& block) override;
    void vs_set_params(const drezina_driver_data& params) override;
    void vs_play_motion(const vs::iaction_play_motion* action, const serializable_vs_callback& callback) override;
    void vs_unlink(const serializable_callback& callback) override;
    float get_pump_intensity() const override { return pump; }
    void npc_minus() override {}
    using station::npc_plus;

    // The end callback of the slots' channels ("drezina_hand:seq_end"):
    // every slot whose motion has ended hands its script callback back.
    void seq_end();

    // One channel slot a bone part of the skeleton, none playing (each
    // level load makes them again).
    void size_slots();
    // The hand driver mode: the driver mode when it is of the hand kind.
    drezina_driver* hand_mode() const;

    float pump = 0;
    float pump_smoothed = 0;
    float stoking = 0;
    float stoking_smoothed = 0;
    u32 pump_channel = 0xFFFFFFFF;
    s32 last_pump_action = 0;
    float npc_speed = 0;
    bool script_brake = false;
    serializable_callback script_brake_callback;
    u32 npc_state = 0;
    u32 npc_state_seq = 0xFFFFFFFF;
    uskeleton::param_values param_values;
    u_vector16<channel_data> slots;

protected:
    void refuse_saved_state() override;

private:
    bool pumps_with(int action) const;
    void pump_stroke();
    void update_npc_speed(float t);
    void stop_when_at_rest();
    void reset_hand_runtime();
    // The channel player bound to the skeleton's sequences; null without.
    animated_channeled* channel_player();
    void load_slots(u_archive& in);

    animated_channeled m_channels;
};
