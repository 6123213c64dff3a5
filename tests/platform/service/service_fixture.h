#pragma once
// A temporary user data folder with the platform service up in it.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/fs/os_file.h"
#include "core/u_core.h"
#include "platform/service/service.h"
#include "support/temp_folder.h"

namespace service_test {

class user_folder : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_saved = core.user_data_folder();
        ASSERT_TRUE(core.set_user_data_folder(m_folder.path().c_str()));
        ASSERT_TRUE(platform_service::init());
    }
    void TearDown() override
    {
        platform_service::run_callbacks();
        platform_service::shutdown();
        core.set_user_data_folder(m_saved.c_str());
    }

    // Restarts the service as a new process would find the folder.
    static void restart()
    {
        platform_service::shutdown();
        ASSERT_TRUE(platform_service::init());
    }

    // The safe writer makes no folder inside the user data folder: the
    // folders along `name` are made here.
    static bool write_user_file(const char* name, const std::vector<u8>& bytes)
    {
        vfs::path_build_os((std::string(core.user_data_folder()) + name).c_str());
        gtl::intrusive_ptr<vfs::iwriter> writer = vfs::wopen_safe(name, true);
        if (!writer)
            return false;
        writer->w(bytes.data(), u32(bytes.size()));
        return writer->close();
    }

    static void put32(std::vector<u8>& out, u32 v)
    {
        for (int i = 0; i < 4; ++i)
            out.push_back(u8(v >> (8 * i)));
    }

    // A board file of (user, score, detail) rows in the service's format.
    static std::vector<u8> board_bytes(const std::vector<platform_service::board_row>& rows)
    {
        std::vector<u8> out;
        put32(out, 0x31424c56);
        put32(out, u32(rows.size()));
        for (const auto& row : rows) {
            put32(out, u32(row.user));
            put32(out, u32(row.user >> 32));
            put32(out, u32(row.score));
            put32(out, u32(row.detail));
        }
        return out;
    }

    std::string m_saved;
    support::temp_folder m_folder;
};

}  // namespace service_test
