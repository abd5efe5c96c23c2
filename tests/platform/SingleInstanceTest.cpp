/*
 * Tests the single-instance guard built by CreateSingleInstance for a program path. The first
 * copy's RestoreIfRunning returns false and it goes on running. A later copy of the same path gets
 * true, and the first copy's restore handler runs. SingleInstanceKey derives the name from the
 * program file, and the name maps to a local socket file in the temporary folder. The tests cover
 * a copy in another folder, a start after the first copy ended, a stale socket file left behind,
 * and two spellings of one path. A global test environment supplies the application object the
 * tests run under.
 */
#include "platform/SingleInstance.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QTemporaryDir>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace qel {
namespace {

class SingleInstanceTest : public ::testing::Test {
protected:
    // Both paths lie in the temporary folder and differ only in their folder. Nothing is created
    // at them, except that the last test creates bin.
    void SetUp() override {
        ASSERT_TRUE(folder.isValid());
        program = folder.filePath(QStringLiteral("bin/qeltasks"));
        other = folder.filePath(QStringLiteral("other/qeltasks"));
    }

    // Runs the event loop until the condition holds or a few seconds passed.
    static bool waitFor(const std::function<bool()>& condition) {
        const QDeadlineTimer deadline(5000);
        while (!condition() && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        return condition();
    }

    QTemporaryDir folder;
    QString program;
    QString other;
};

TEST_F(SingleInstanceTest, ALaterCopyAsksTheRunningOneToComeForwardAndEnds) {
    auto first = CreateSingleInstance(program);
    int restores = 0;
    first->SetRestoreHandler([&restores] { ++restores; });
    // From this call on, the first copy answers later copies.
    ASSERT_FALSE(first->RestoreIfRunning()) << "the first copy goes on";

    auto second = CreateSingleInstance(program);
    EXPECT_TRUE(second->RestoreIfRunning()) << "a later copy of the same file ends";
    // The first copy's restore handler runs only as events are processed, so the test pumps the
    // loop until it has run once.
    EXPECT_TRUE(waitFor([&] { return restores == 1; }));

    // The key follows the program's path, so the same file name in another folder gets its own
    // name and does not wake the first copy.
    auto elsewhere = CreateSingleInstance(other);
    EXPECT_FALSE(elsewhere->RestoreIfRunning()) << "a copy in another folder starts independently";
    EXPECT_EQ(restores, 1);
}

TEST_F(SingleInstanceTest, AfterTheRunningCopyEndsTheNextStartRegistersAnew) {
    {
        auto first = CreateSingleInstance(program);
        ASSERT_FALSE(first->RestoreIfRunning());
    }
    auto next = CreateSingleInstance(program);
    EXPECT_FALSE(next->RestoreIfRunning());
}

TEST_F(SingleInstanceTest, TheNameLeftByACrashedCopyDoesNotBlock) {
    // A copy that was killed leaves its socket file behind with nobody listening on it.
    const QString path = QDir(QDir::tempPath()).filePath(SingleInstanceKey(program));
    const QByteArray native = QFile::encodeName(path);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // sun_path needs room for the terminating zero, which the zero-initialised address already
    // supplies, so the path must be strictly shorter than the field.
    ASSERT_LT(static_cast<std::size_t>(native.size()), sizeof(address.sun_path));
    std::memcpy(address.sun_path, native.constData(), static_cast<std::size_t>(native.size()));
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    ::close(fd);
    ASSERT_TRUE(QFile::exists(path));

    // The new copy must treat the leftover file as no running copy and take the name over, so that
    // the copy after it finds this one.
    auto start = CreateSingleInstance(program);
    EXPECT_FALSE(start->RestoreIfRunning());
    auto later = CreateSingleInstance(program);
    EXPECT_TRUE(later->RestoreIfRunning()) << "and the new copy is found by the next one";
}

TEST_F(SingleInstanceTest, TheNameFollowsTheProgramFileNotTheWayItIsWritten) {
    // The bin folder is created so that both spellings name an existing folder. The key must then
    // be the same for bin/qeltasks and bin/../bin/qeltasks, while the other folder still differs.
    QDir().mkpath(folder.filePath(QStringLiteral("bin")));
    EXPECT_EQ(SingleInstanceKey(program),
              SingleInstanceKey(folder.filePath(QStringLiteral("bin/../bin/qeltasks"))));
    EXPECT_NE(SingleInstanceKey(program), SingleInstanceKey(other));
}

// The local sockets need an application object while the tests run.
class QtEnvironment final : public ::testing::Environment {
public:
    // One application object serves every test. argc and argv are members because QCoreApplication
    // keeps references to them.
    void SetUp() override { m_app = std::make_unique<QCoreApplication>(m_argc, m_argv); }
    void TearDown() override { m_app.reset(); }

private:
    int m_argc = 1;
    char m_name[16] = "test_platform";
    char* m_argv[2] = {m_name, nullptr};
    std::unique_ptr<QCoreApplication> m_app;
};

// The namespace-scope initialiser adds the environment before the tests run. Google Test takes
// ownership of it, and maybe_unused silences the warning for the otherwise unread pointer.
[[maybe_unused]] ::testing::Environment* const qtEnvironment =
    ::testing::AddGlobalTestEnvironment(new QtEnvironment);

} // namespace
} // namespace qel
