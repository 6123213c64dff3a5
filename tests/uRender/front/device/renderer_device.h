#pragma once
// The renderer started once on the headless device (a 64 x 64 window) for
// every suite of this binary that draws, under a debug context (the cases
// count the errors it reports); a case skips when there is no OpenGL
// device.

#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <cstdlib>

#include "uRender/front/crender.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/window/window.h"

namespace renderer_device {

class renderer_test : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        if (!rimpl.created()) {
            SDL_InitSubSystem(SDL_INIT_VIDEO);
            SDL_GL_SetAttribute(SDL_GL_CONTEXT_FLAGS, SDL_GL_CONTEXT_DEBUG_FLAG);
            engine.window().initialize(64, 64, true, nullptr, nullptr);
            rimpl.create();
        }
    }
    void SetUp() override
    {
        if (!rimpl.created())
            GTEST_SKIP() << "no OpenGL device";
    }
};

} // namespace renderer_device
