// The widgets need an application object while the tests run (on the offscreen platform that the
// test main chooses).

#include "windows/Program.h"

#include <gtest/gtest.h>
#include <memory>

namespace {

class QtEnvironment final : public ::testing::Environment {
public:
    void SetUp() override { m_app = std::make_unique<qel::TQelApplication>(m_argc, m_argv); }
    void TearDown() override { m_app.reset(); }

private:
    int m_argc = 1;
    char m_name[16] = "test_views";
    char* m_argv[2] = {m_name, nullptr};
    std::unique_ptr<qel::TQelApplication> m_app;
};

[[maybe_unused]] ::testing::Environment* const qtEnvironment =
    ::testing::AddGlobalTestEnvironment(new QtEnvironment);

} // namespace
