/*
 * Hands the rat its brain before the simple body is constructed, and passes the body's idle noise
 * on to that brain, which plays the breath unless a different sound was the last one.
 */
#include "game/monsters/rat.h"

#include <memory>

namespace {

// Loudness thresholds the rat hands its brain, which breathes at one
// level whatever they are.
constexpr float noise_threshold = 0.8f;

const str_shared& breath_sound()
{
    static const str_shared name("breath_0");
    return name;
}

} // namespace

rat_brain_unit::~rat_brain_unit() = default;

void rat_brain_unit::on_alive_noise(float level, float t1, float t2, float t3, float t4)
{
    (void)level, (void)t1, (void)t2, (void)t3, (void)t4;
    // No last sound, or the breath itself, lets the breath play again; any other name blocks it.
    const str_shared& playing = voice.last_sound;
    if (playing.size() != 0 && playing != breath_sound())
        return;
    voice.play(breath_sound(), false, false, false, 1.0f);
}

iconstructable* rat::_construct()
{
    brain(std::make_unique<rat_brain_unit>());
    return simple::_construct();
}

void rat::alive_noise(float health)
{
    if (base_brain_unit* unit = base_brains())
        unit->on_alive_noise(health, noise_threshold, noise_threshold, noise_threshold, noise_threshold);
}
