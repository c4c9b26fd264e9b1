#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

// Every test runs with HOME and the XDG folders in a fresh temporary folder,
// so nothing reads or writes the developer's own data.
class TemporaryHome : public ::testing::Environment {
public:
    void SetUp() override
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "korvane-test-XXXXXX").string();
        char* made = mkdtemp(pattern.data());
        ASSERT_NE(made, nullptr);
        m_root = made;
        auto set = [&](char const* name, char const* sub) {
            auto folder = m_root / sub;
            std::filesystem::create_directories(folder);
            setenv(name, folder.c_str(), 1);
        };
        set("HOME", "home");
        set("XDG_CONFIG_HOME", "home/.config");
        set("XDG_DATA_HOME", "home/.local/share");
        set("XDG_CACHE_HOME", "home/.cache");
        set("XDG_STATE_HOME", "home/.local/state");
        set("XDG_RUNTIME_DIR", "runtime");
        std::filesystem::permissions(m_root / "runtime", std::filesystem::perms::owner_all, std::filesystem::perm_options::replace);
        setenv("TMPDIR", m_root.c_str(), 1);
        // Proxies of the machine must not reach loopback tests.
        for (char const* name : { "http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "ALL_PROXY", "all_proxy" })
            unsetenv(name);
    }

    void TearDown() override
    {
        std::error_code ignored;
        std::filesystem::remove_all(m_root, ignored);
    }

private:
    std::filesystem::path m_root;
};

}

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new TemporaryHome);
    return RUN_ALL_TESTS();
}
