#pragma once
// Tests that need the OpenGL device derive their fixture from gl_device_test:
// it skips, saying why, only when no OpenGL 4 context can be made at all.

#include <string>

#include <gtest/gtest.h>

#include "support/gl_context.h"
#include "uRender/backend/device/gl_api.h"

namespace test_backend {

bool device_ready(std::string& why);

class gl_device_test : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string why;
        if (!device_ready(why))
            GTEST_SKIP() << "no OpenGL device: " << why;
    }
};

} // namespace test_backend
