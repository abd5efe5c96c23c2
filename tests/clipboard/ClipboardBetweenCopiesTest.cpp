// Copy and paste of tasks between two running copies of the program through a real X clipboard.
// Every test process runs its own Xvfb; the copying copy is clipboard_peer, a separate process on
// that display that owns the X selection, and this process pastes on the xcb platform, so every
// block crosses the X server exactly as between two copies on a desktop.

#include "base/Errors.h"
#include "database/DemoDatabase.h"
#include "database/TMFacade.h"
#include "storage/DatabaseFileStream.h"
#include "support/TestSupport.h"
#include "support/XvfbServer.h"
#include "views/framework/TMSystemClipboard.h"

#include <QApplication>
#include <QClipboard>
#include <QDeadlineTimer>
#include <QProcess>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <set>

namespace qel::test {
namespace {

constexpr int kWaitMs = 10'000;

std::filesystem::path privateFolder() {
    return std::filesystem::path(std::getenv("QEL_APP_DIR"));
}

std::string toHex(const std::vector<std::uint8_t>& bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(bytes.size() * 2);
    for (std::uint8_t byte : bytes) {
        hex += kDigits[byte >> 4];
        hex += kDigits[byte & 0x0f];
    }
    return hex;
}

// The other running copy: clipboard_peer on the test's display with database A open.
class ClipboardPeer {
public:
    ClipboardPeer(const std::string& display, const std::filesystem::path& database) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("DISPLAY", QString::fromStdString(display));
        environment.insert("QT_QPA_PLATFORM", "xcb");
        m_process.setProcessEnvironment(environment);
        m_process.start(QStringLiteral(QEL_CLIPBOARD_PEER), {QString::fromStdString(database.string())});
        m_started = m_process.waitForStarted(kWaitMs);
    }
    ~ClipboardPeer() {
        // Closing its input ends the peer; one that hangs is killed.
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(kWaitMs)) {
            m_process.kill();
            m_process.waitForFinished(kWaitMs);
        }
    }
    ClipboardPeer(const ClipboardPeer&) = delete;
    ClipboardPeer& operator=(const ClipboardPeer&) = delete;

    // Sends one command and returns the peer's answer ("ready" when the clipboard holds it).
    std::string Command(const std::string& line) {
        if (!m_started)
            return "peer did not start: " + m_process.errorString().toStdString();
        m_process.write(QByteArray::fromStdString(line + "\n"));
        while (!m_process.canReadLine()) {
            if (!m_process.waitForReadyRead(kWaitMs))
                return "no answer to '" + line.substr(0, 40) +
                       "': " + m_process.readAllStandardError().toStdString();
        }
        return m_process.readLine().trimmed().toStdString();
    }

private:
    QProcess m_process;
    bool m_started = false;
};

// Has the other copy change the clipboard, then lets this copy handle X events until what arrived
// says the change came through. Until this copy has heard of the new owner, its requests carry an
// older time than the moment the other copy took the clipboard, and the owner refuses them; a
// desktop program has always heard of it by the time its user pastes.
::testing::AssertionResult changeClipboard(ClipboardPeer& peer, const std::string& command,
                                           const std::function<bool()>& arrived) {
    const std::string answer = peer.Command(command);
    if (answer != "ready")
        return ::testing::AssertionFailure() << "the other copy answered: " << answer;
    QDeadlineTimer deadline(kWaitMs);
    while (!arrived()) {
        if (deadline.hasExpired())
            return ::testing::AssertionFailure()
                   << "the change never came through: " << command.substr(0, 40);
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return ::testing::AssertionSuccess();
}

// What database A holds and what the tests copy from it.
struct SourceTask {
    std::string Id;
    std::string Name;
    TTextLines Note;
    std::uint8_t Priority;
    std::optional<TDateTime> Due;
    std::uint8_t Status;
};

// Writes database A: "Work" and "Home", and tasks with multi-line notes (one with an ampersand and
// letters beyond ASCII), different priorities and statuses, due dates with times and one without.
std::vector<SourceTask> writeDatabaseA(const std::filesystem::path& path) {
    ScopedClock clock(at(2024, 4, 2, 8, 15));
    TTMFacade facade;
    facade.SetStream(TDatabaseFileStream::CreateNew(path.string()));
    ITMCategory& root = facade.GetCategoryManager()->GetRoot();
    ITMCategory& work = root.AddChild();
    work.SetName("Work");
    ITMCategory& home = root.AddChild();
    home.SetName("Home");
    std::vector<SourceTask> tasks = {
        {"",
         "Write the quarterly report",
         {"Figures from finance", "Charts: Zürich & Genève"},
         tpHigh,
         at(2024, 6, 3, 9, 30),
         tsOpen},
        {"", "Buy milk & bread", {}, tpLow, std::nullopt, tsCreated},
        {"", "Call the landlord", {"About the heating"}, tpUrgent, at(2024, 5, 20, 17, 45), tsWaiting},
        {"", "Stays behind", {"Never copied"}, tpNormal, at(2024, 7, 1), tsOpen},
    };
    for (std::size_t i = 0; i < tasks.size(); ++i) {
        ITMTask& task = facade.GetTaskManager()->NewTask();
        task.SetName(tasks[i].Name);
        task.SetNote(tasks[i].Note);
        task.SetPriority(tasks[i].Priority);
        task.SetIsDueDate(tasks[i].Due.has_value());
        if (tasks[i].Due)
            task.SetDueDate(*tasks[i].Due);
        task.SetStatus(tasks[i].Status);
        task.SetCategory(i == 1 ? &home : &work);
        facade.GetTaskManager()->NotifyTaskAdded(task);
        tasks[i].Id = task.GetId();
    }
    facade.Save();
    return tasks;
}

// Database B, the pasting copy's: "Inbox" with one task of its own and "Projects", the category
// pasted into.
struct TargetDatabase {
    explicit TargetDatabase(const std::filesystem::path& path) {
        facade.SetClipboard(&clipboard);
        facade.SetStream(TDatabaseFileStream::CreateNew(path.string()));
        ITMCategory& root = facade.GetCategoryManager()->GetRoot();
        root.AddChild().SetName("Inbox");
        projects = &root.AddChild();
        projects->SetName("Projects");
        ITMTask& own = facade.GetTaskManager()->NewTask();
        own.SetName("Already here");
        own.SetCategory(&root.GetChild(0));
        facade.GetTaskManager()->NotifyTaskAdded(own);
    }
    ~TargetDatabase() { facade.SetClipboard(nullptr); }
    TargetDatabase(const TargetDatabase&) = delete;
    TargetDatabase& operator=(const TargetDatabase&) = delete;

    int count() { return facade.GetTaskManager()->GetCount(); }

    TTMSystemClipboard clipboard;
    TTMFacade facade;
    ITMCategory* projects = nullptr;
};

class ClipboardBetweenCopiesTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        const std::string program = XvfbServer::FindProgram();
        if (program.empty()) {
            s_skipReason =
                "Xvfb is not installed (Debian package xvfb, which scripts/install-deps.sh installs)";
            return;
        }
        s_server = std::make_unique<XvfbServer>();
        s_startFailure = s_server->Start(program, (privateFolder() / "xvfb.log").string());
        if (!s_startFailure.empty())
            return;
        // This process pastes on the real X server, not on the offscreen platform of the other
        // suites; the application object does not exist yet, so it takes these.
        setenv("DISPLAY", s_server->Display().c_str(), 1);
        setenv("QT_QPA_PLATFORM", "xcb", 1);
        s_app = std::make_unique<QApplication>(s_argc, s_argv);
    }

    static void TearDownTestSuite() {
        s_app.reset();
        s_server.reset();
    }

    void SetUp() override {
        if (!s_skipReason.empty())
            GTEST_SKIP() << s_skipReason;
        ASSERT_TRUE(s_startFailure.empty()) << s_startFailure;
        ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
        m_databaseA = writeDatabaseA(privateFolder() / "a.qeldb");
    }

    // The other copy, with database A unless told another.
    static ClipboardPeer startPeer(const std::filesystem::path& database = privateFolder() / "a.qeldb") {
        return ClipboardPeer(s_server->Display(), database);
    }

    std::vector<SourceTask> m_databaseA;

private:
    static inline int s_argc = 1;
    static inline char s_name[] = "test_clipboard";
    static inline char* s_argv[] = {s_name, nullptr};
    static inline std::string s_skipReason;
    static inline std::string s_startFailure;
    static inline std::unique_ptr<XvfbServer> s_server;
    static inline std::unique_ptr<QApplication> s_app;
};

TEST_F(ClipboardBetweenCopiesTest, TasksCopiedInOneCopyPasteIntoTheChosenCategoryOfAnother) {
    ClipboardPeer peer = startPeer();
    // Copied in the order the user's selection gives, which need not be the list order.
    const std::vector<SourceTask> copied = {m_databaseA[2], m_databaseA[0], m_databaseA[1]};
    TargetDatabase b(privateFolder() / "b.qeldb");
    ASSERT_TRUE(changeClipboard(peer, "copy " + copied[0].Id + " " + copied[1].Id + " " + copied[2].Id,
                                [&] { return b.clipboard.GetData(kTaskClipboardFormat).size() > 0; }));
    ASSERT_TRUE(b.facade.CanPasteTasks());
    const TDateTime pastedAt = at(2024, 5, 15, 10, 5);
    ScopedClock clock(pastedAt);
    TTaskRefList pasted;
    b.facade.PasteTasksFromClipboard(b.projects, pasted);

    ASSERT_EQ(pasted.size(), copied.size());
    EXPECT_EQ(b.count(), 1 + 3);
    std::set<std::string> ids;
    for (std::size_t i = 0; i < copied.size(); ++i) {
        SCOPED_TRACE(copied[i].Name);
        const ITMTask& task = *pasted[i];
        EXPECT_EQ(task.GetName(), copied[i].Name);
        EXPECT_EQ(task.GetNote(), copied[i].Note);
        EXPECT_EQ(task.GetPriority(), copied[i].Priority);
        EXPECT_EQ(task.GetStatus(), copied[i].Status);
        EXPECT_EQ(task.GetIsDueDate(), copied[i].Due.has_value());
        if (copied[i].Due) {
            EXPECT_EQ(task.GetDueDate(), *copied[i].Due);
        }
        EXPECT_EQ(task.GetCategory(), b.projects);
        // A fresh identifier of database B, not the one the task had in A.
        EXPECT_NE(task.GetId(), copied[i].Id);
        EXPECT_EQ(b.facade.GetTaskManager()->FindTask(task.GetId()), &task);
        ids.insert(task.GetId());
        for (TDateTime stamp :
             {task.GetDateCreated(), task.GetDateOpened(), task.GetDateCompleted(), task.GetDateModified()})
            EXPECT_EQ(stamp, pastedAt);
    }
    EXPECT_EQ(ids.size(), copied.size());
    EXPECT_TRUE(b.facade.IsIdle());

    // The pasted tasks are B's own: they are saved with it and come back in "Projects".
    b.facade.Save();
    TTMFacade reopened;
    reopened.SetStream(std::make_unique<TDatabaseFileStream>((privateFolder() / "b.qeldb").string()));
    ASSERT_TRUE(reopened.Load(false));
    for (const ITMTask* task : pasted) {
        const ITMTask* stored = reopened.GetTaskManager()->FindTask(task->GetId());
        ASSERT_NE(stored, nullptr) << task->GetName();
        EXPECT_EQ(stored->GetName(), task->GetName());
        ASSERT_NE(stored->GetCategory(), nullptr);
        EXPECT_EQ(stored->GetCategory()->GetName(), "Projects");
    }
}

TEST_F(ClipboardBetweenCopiesTest, PlainTextOnTheClipboardCannotBePasted) {
    ClipboardPeer peer = startPeer();
    TargetDatabase b(privateFolder() / "b.qeldb");
    ASSERT_TRUE(changeClipboard(peer, "copy " + m_databaseA[0].Id,
                                [&] { return b.clipboard.GetData(kTaskClipboardFormat).size() > 0; }));
    ASSERT_TRUE(b.facade.CanPasteTasks());

    // The text the other copy puts on the clipboard replaces the copied tasks.
    ASSERT_TRUE(changeClipboard(peer, "text Write the quarterly report", [] {
        return QGuiApplication::clipboard()->text() == QStringLiteral("Write the quarterly report");
    }));
    EXPECT_FALSE(b.facade.CanPasteTasks());
    TTaskRefList pasted;
    b.facade.PasteTasksFromClipboard(b.projects, pasted);
    EXPECT_TRUE(pasted.empty());
    EXPECT_EQ(b.count(), 1);
}

// A copy of a good block with some damage done to it.
struct Damage {
    const char* what;
    std::function<void(std::vector<std::uint8_t>&)> apply;
};

void putInt32(std::vector<std::uint8_t>& block, std::size_t offset, std::uint32_t value) {
    for (int i = 0; i < 4; ++i)
        block.at(offset + static_cast<std::size_t>(i)) = static_cast<std::uint8_t>(value >> (8 * i));
}

// Block layout: Int32 version, Byte application, Int32 task count, then the records (each opening
// with its identifier as a length-prefixed string).
constexpr std::size_t kKindOffset = 4;
constexpr std::size_t kCountOffset = 5;
constexpr std::size_t kFirstRecordOffset = 9;

TEST_F(ClipboardBetweenCopiesTest, DamagedBlocksAreRefusedWithAReadErrorAndAddNothing) {
    // The good block, as the copying copy makes it.
    std::vector<std::uint8_t> good;
    {
        TTMFacade a;
        a.SetStream(std::make_unique<TDatabaseFileStream>((privateFolder() / "a.qeldb").string()));
        ASSERT_TRUE(a.Load(false));
        TTMMemoryClipboard memory;
        a.SetClipboard(&memory);
        a.CopyTasksToClipboard({a.GetTaskManager()->FindTask(m_databaseA[0].Id),
                                a.GetTaskManager()->FindTask(m_databaseA[2].Id)});
        good = memory.GetData(kTaskClipboardFormat);
        a.SetClipboard(nullptr);
    }
    const std::vector<Damage> damages = {
        {"cut inside the second task", [](auto& block) { block.resize(block.size() - 40); }},
        {"cut after the header", [](auto& block) { block.resize(kCountOffset); }},
        {"more tasks than the block holds", [](auto& block) { putInt32(block, kCountOffset, 0x7fffffff); }},
        {"a negative task count", [](auto& block) { putInt32(block, kCountOffset, 0xffffffff); }},
        {"a string longer than the block",
         [](auto& block) { putInt32(block, kFirstRecordOffset, 0x7ffffff0); }},
        {"the block of another application", [](auto& block) { block.at(kKindOffset) = 3; }},
    };

    ClipboardPeer peer = startPeer();
    TargetDatabase b(privateFolder() / "b.qeldb");
    for (const Damage& damage : damages) {
        SCOPED_TRACE(damage.what);
        std::vector<std::uint8_t> block = good;
        damage.apply(block);
        ASSERT_TRUE(changeClipboard(peer, "block " + toHex(block),
                                    [&] { return b.clipboard.GetData(kTaskClipboardFormat) == block; }));
        EXPECT_TRUE(b.facade.CanPasteTasks());
        TTaskRefList pasted;
        EXPECT_THROW(b.facade.PasteTasksFromClipboard(b.projects, pasted), EReadError);
        EXPECT_TRUE(pasted.empty());
        EXPECT_EQ(b.count(), 1);
        EXPECT_EQ(b.projects->CountTasks(), 0);
        EXPECT_TRUE(b.facade.IsIdle());
    }

    // After all that the good block still pastes.
    ASSERT_TRUE(changeClipboard(peer, "block " + toHex(good),
                                [&] { return b.clipboard.GetData(kTaskClipboardFormat) == good; }));
    TTaskRefList pasted;
    b.facade.PasteTasksFromClipboard(b.projects, pasted);
    ASSERT_EQ(pasted.size(), 2u);
    EXPECT_EQ(pasted[0]->GetName(), m_databaseA[0].Name);
    EXPECT_EQ(pasted[1]->GetName(), m_databaseA[2].Name);
    EXPECT_EQ(b.count(), 3);
}

TEST_F(ClipboardBetweenCopiesTest, ALargeCopyCrossesTheXServerWhole) {
    // A demo database big enough that its block exceeds what one X request carries, so the
    // selection goes over in pieces.
    const std::filesystem::path big = privateFolder() / "big.qeldb";
    std::vector<std::uint8_t> block;
    {
        TTMFacade demo;
        demo.SetStream(TDatabaseFileStream::CreateNew(big.string()));
        cli::buildDemoDatabase(demo, 2500, 7, at(2024, 5, 15, 9));
        demo.Save();
        TTMMemoryClipboard memory;
        demo.SetClipboard(&memory);
        TTaskRefList all;
        for (int i = 0; i < demo.GetTaskManager()->GetCount(); ++i)
            all.push_back(&demo.GetTaskManager()->GetTask(i));
        demo.CopyTasksToClipboard(all);
        block = memory.GetData(kTaskClipboardFormat);
        demo.SetClipboard(nullptr);
    }
    ASSERT_GT(block.size(), 256u * 1024u);

    ClipboardPeer peer = startPeer(big);
    TargetDatabase b(privateFolder() / "b.qeldb");
    ASSERT_TRUE(changeClipboard(peer, "copy-all",
                                [&] { return b.clipboard.GetData(kTaskClipboardFormat).size() > 0; }));
    ASSERT_TRUE(b.facade.CanPasteTasks());
    EXPECT_EQ(b.clipboard.GetData(kTaskClipboardFormat), block);

    TTMFacade source;
    source.SetStream(std::make_unique<TDatabaseFileStream>(big.string()));
    ASSERT_TRUE(source.Load(false));
    TTaskRefList pasted;
    b.facade.PasteTasksFromClipboard(b.projects, pasted);
    ASSERT_EQ(static_cast<int>(pasted.size()), source.GetTaskManager()->GetCount());
    for (std::size_t i = 0; i < pasted.size(); ++i) {
        const ITMTask& from = source.GetTaskManager()->GetTask(static_cast<int>(i));
        const ITMTask& to = *pasted[i];
        ASSERT_EQ(to.GetName(), from.GetName()) << i;
        ASSERT_EQ(to.GetNote(), from.GetNote()) << i;
        ASSERT_EQ(to.GetRichNote(), from.GetRichNote()) << i;
        ASSERT_EQ(to.GetPriority(), from.GetPriority()) << i;
        ASSERT_EQ(to.GetDueDate(), from.GetDueDate()) << i;
        ASSERT_EQ(to.GetEstimatedTime(), from.GetEstimatedTime()) << i;
        ASSERT_EQ(to.GetCategory(), b.projects) << i;
    }
}

} // namespace
} // namespace qel::test
