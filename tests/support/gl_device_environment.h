#pragma once
// The test binary's OpenGL device: a headless context and backend_OGL
// started on it once and stopped at the end; support/gl_device.h's fixture
// asks it whether the device is there. It defines the environment and the
// sanitizer's hooks (support/gl_leaks.h): include this header in exactly one
// source file of a test binary (by custom its environment.cpp).

#include <cstdlib>

#include <gtest/gtest.h>

#include "support/gl_device.h"
#include "support/gl_leaks.h"
#include "uRender/backend/device/backend_OGL.h"

namespace test_backend {

namespace {

bool s_started = false;
std::string s_failure;

class device_environment final : public ::testing::Environment {
public:
    void SetUp() override
    {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        support::gl_context& context = support::gl_context::shared();
        if (!context.ready()) {
            s_failure = context.failure();
            return;
        }
        s_started = backend_OGL.hw_start();
        if (!s_started)
            s_failure = "an OpenGL entry point of the backend is missing";
    }
    void TearDown() override
    {
        if (s_started)
            backend_OGL.hw_stop();
        // The window and SDL stay up: closing the last OpenGL window
        // unloads the OpenGL libraries, and their blocks left at exit could
        // then no longer be told by library name (support/gl_leaks.h).
    }
};

const auto* const s_environment = ::testing::AddGlobalTestEnvironment(new device_environment);

} // namespace

bool device_ready(std::string& why)
{
    why = s_failure;
    return s_started;
}

} // namespace test_backend
