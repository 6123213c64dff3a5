#pragma once
// The level's stand-alone particle effects: the three ring buffers of effect
// requests (short-lived, long-lived, retired) under one spin lock, and the
// free particle requests under another. The level object holds one
// (igame_level::particles).

struct level_particles {};
