#pragma once
// A suite over the packed demo content: packed once before the suite's
// first test into a temporary root made the engine's file system, and let
// go after its last one. Every test reads the same models and motions.

#include <gtest/gtest.h>

#include <string>

#include "core/fs/vfs.h"
#include "support/packed_demo_content.h"
#include "support/temp_folder.h"

namespace animation_test {

class demo_suite : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_saved_bundle = new std::string(vfs::bundle_folder());
        s_folder = new support::temp_folder;
        ASSERT_TRUE(support::write_packed_demo_content(s_folder->path()));
        vfs::set_bundle_folder(s_folder->path().c_str());
        if (vfs::registry_exists())
            vfs::registry_destroy();
        (void)vfs::registry();
    }
    static void TearDownTestSuite()
    {
        if (vfs::registry_exists())
            vfs::registry_destroy();
        vfs::set_bundle_folder(s_saved_bundle->c_str());
        delete s_folder;
        delete s_saved_bundle;
    }

private:
    static inline support::temp_folder* s_folder = nullptr;
    static inline std::string* s_saved_bundle = nullptr;
};

} // namespace animation_test
