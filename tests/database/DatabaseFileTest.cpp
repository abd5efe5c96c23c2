/*
 * Exercises the database file format through the facade. Fixtures of every version load, match
 * expected.json, are saved in the current version and read back to the same dump. Broken,
 * truncated and password-protected files are covered, as are failing saves and pasting tasks
 * through a clipboard. Each test works on copies in a per-process temporary folder, so the
 * fixtures under the source tree are never written. A fixed clock and fixed format settings keep
 * dates and dumps repeatable.
 */
#include "base/Errors.h"
#include "database/DatabaseJson.h"
#include "database/TMFacade.h"
#include "storage/DatabaseFileStream.h"
#include "storage/TMArch.h"
#include "support/ModelEvents.h"
#include "support/TestSupport.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace qel {
namespace {

using nlohmann::json;
using test::at;
namespace fs = std::filesystem;

// QEL_SOURCE_DIR comes from the build, so fixtures are found no matter which directory the test
// runs in.
const fs::path kData = fs::path(QEL_SOURCE_DIR) / "tests" / "data";

std::vector<std::uint8_t> readBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Everything a database holds, as the companion dumps it, and its password; the format version
// it was read in is left out, since a round trip changes it on purpose.
nlohmann::ordered_json dumpModel(TTMFacade& facade) {
    nlohmann::ordered_json dump = dumpDatabase(facade);
    dump.erase("formatVersion");
    dump["password"] = facade.GetPassword();
    return dump;
}

class DatabaseFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id in the folder name keeps concurrently running test binaries apart.
        folder = fs::temp_directory_path() / ("qel-db-" + std::to_string(::getpid()));
        // Leftovers of an earlier run with the same process id are removed first, so a stale
        // db.qeldb cannot leak into a test.
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    void TearDown() override { fs::remove_all(folder); }

    // Copies a fixture into the temporary folder and opens it in the facade.
    std::string open(TTMFacade& facade, const fs::path& source, const std::string& name = "db.qeldb") {
        const fs::path target = folder / name;
        // The copy is opened rather than the fixture, because Load(true) and Save may rewrite the
        // file. overwrite_existing lets a loop reopen under the same name.
        fs::copy_file(source, target, fs::copy_options::overwrite_existing);
        facade.SetStream(std::make_unique<TDatabaseFileStream>(target.string()));
        return target.string();
    }

    // Tests that paste compare new dates against this instant, or against whatever the test moves
    // it to later.
    test::ScopedClock clock{at(2026, 6, 1, 12, 0)};
    test::ScopedFormatSettings formats{};
    fs::path folder;
};

const ITMCategory* categoryNamed(TTMFacade& facade, const std::string& name) {
    const ITMCategory* found = nullptr;
    // Pre-order search that returns the first match. Once found is set, the loop condition stops
    // further siblings, and the recursion that follows ends at once.
    std::function<void(const ITMCategory&)> walk = [&](const ITMCategory& parent) {
        for (int i = 0; i < parent.GetChildCount() && !found; ++i) {
            if (parent.GetChild(i).GetName() == name)
                found = &parent.GetChild(i);
            walk(parent.GetChild(i));
        }
    };
    walk(facade.GetCategoryManager()->GetRoot());
    return found;
}

// What every version's fixture must give, as the generator describes it.
void checkExpected(TTMFacade& facade, const json& expected, const std::string& label) {
    SCOPED_TRACE(label);
    auto& tasks = *facade.GetTaskManager();
    // The task count is asserted, not just expected, because the loop below indexes tasks by the
    // positions in expected["tasks"].
    ASSERT_EQ(tasks.GetCount(), static_cast<int>(expected["tasks"].size()));
    for (const std::string name : expected["categories"])
        EXPECT_NE(categoryNamed(facade, name), nullptr) << name;
    for (std::size_t i = 0; i < expected["tasks"].size(); ++i) {
        const json& e = expected["tasks"][i];
        const ITMTask& t = tasks.GetTask(static_cast<int>(i));
        SCOPED_TRACE(e["name"].get<std::string>());
        EXPECT_EQ(t.GetName(), e["name"]);
        // Only keys present in the fixture's entry are checked, so each version lists just what
        // its format can hold. Keys with no branch, such as "name" (checked above), are ignored.
        for (const auto& [key, value] : e.items()) {
            if (key == "id")
                EXPECT_EQ(t.GetId(), value);
            else if (key == "priority")
                EXPECT_EQ(t.GetPriority(), value);
            else if (key == "status")
                EXPECT_EQ(t.GetStatus(), value);
            else if (key == "complete")
                EXPECT_EQ(t.GetComplete(), value);
            else if (key == "done")
                EXPECT_EQ(t.GetDone(), value);
            else if (key == "category")
                EXPECT_EQ(t.GetCategory() ? json(t.GetCategory()->GetName()) : json(nullptr), value);
            else if (key == "isReminder")
                EXPECT_EQ(t.GetIsReminder(), value);
            else if (key == "isDueDate")
                EXPECT_EQ(t.GetIsDueDate(), value);
            else if (key == "dueDate")
                EXPECT_DOUBLE_EQ(t.GetDueDate(), value.get<double>());
            else if (key == "activeRuleKind")
                EXPECT_EQ(t.GetActiveRuleKind(), value);
            else if (key == "reminderKind")
                EXPECT_EQ(t.GetReminderKind(), value);
            else if (key == "alarmTime" && !value.is_null())
                EXPECT_DOUBLE_EQ(t.GetAlarmTime(), value.get<double>());
            else if (key == "note")
                EXPECT_EQ(t.GetNote(), value.get<std::vector<std::string>>());
            else if (key == "richNote")
                EXPECT_EQ(t.GetRichNote(), value.get<std::vector<std::string>>());
            else if (key == "estimatedTime")
                EXPECT_EQ(t.GetEstimatedTime(), value.get<double>());
            else if (key == "hyperlink")
                EXPECT_EQ(t.GetHyperlink(), value);
            else if (key == "reminderEMail")
                EXPECT_EQ(t.GetReminderEMail(), value);
            else if (key.rfind("date", 0) == 0) {
                // Any other key starting with "date" is compared with the modification date.
                const TDateTime actual = key == "dateCreated"     ? t.GetDateCreated()
                                         : key == "dateOpened"    ? t.GetDateOpened()
                                         : key == "dateCompleted" ? t.GetDateCompleted()
                                                                  : t.GetDateModified();
                EXPECT_EQ(actual, value.get<double>()) << key;
            }
        }
    }
    // Versions without resources stop here, and everything below (assignments, filter presets,
    // column layouts, Work's expansion) is checked only when "resources" is present.
    if (!expected.contains("resources"))
        return;
    auto& resources = *facade.GetResourceManager();
    ASSERT_EQ(resources.GetCount(), static_cast<int>(expected["resources"].size()));
    for (int i = 0; i < resources.GetCount(); ++i) {
        EXPECT_EQ(resources.GetResource(i).GetName(), expected["resources"][i]);
        EXPECT_EQ(resources.GetResource(i).GetDepartment(), expected["departments"][i]);
        EXPECT_EQ(resources.GetResource(i).GetFtpFileName(), expected["ftpFileNames"][i]);
    }
    EXPECT_EQ(facade.GetAssignmentManager()->GetCount(), expected["assignments"]);
    // Here the expected value only signals that the first task has assignees; the names compared
    // are always "Alice, Bob".
    if (tasks.GetCount() > 0 && !expected["assignedToFirstTask"].empty()) {
        EXPECT_EQ(facade.GetAssignmentManager()->GetResourceNamesText(tasks.GetTask(0)), "Alice, Bob");
    }
    const ITMFilterManager& filters = *facade.GetFilterManager();
    ASSERT_EQ(filters.GetPresetCount(), static_cast<int>(expected["presets"].size()));
    for (int i = 0; i < filters.GetPresetCount(); ++i)
        EXPECT_EQ(filters.GetPreset(i)->GetName(), expected["presets"][i]);
    // The two filter fields are looked up by name and their concrete type is required. A failed
    // cast fails the test instead of dereferencing null.
    if (!expected["presets"].empty()) {
        const auto* category =
            dynamic_cast<const TTMFilterItemField_Array*>(filters.GetWorkItem().FindField("FCategory"));
        ASSERT_NE(category, nullptr);
        EXPECT_EQ(category->GetHideEmpty(), expected["categoryHideEmpty"]);
        const auto* due =
            dynamic_cast<const TTMFilterItemField_Date*>(filters.GetWorkItem().FindField("FDueDate"));
        ASSERT_NE(due, nullptr);
        EXPECT_EQ(due->GetShowEmpty(), expected["dueDateShowEmpty"]);
    }
    EXPECT_EQ(facade.GetColumnLayouts().GetCount(), expected["layouts"]);
    // Work must exist, since its expansion flag for index 0 is compared with
    // expected["workExpanded"].
    const auto* work = static_cast<const TTMCategory*>(categoryNamed(facade, "Work"));
    ASSERT_NE(work, nullptr);
    EXPECT_EQ(work->GetExpanded(0), expected["workExpanded"]);
}

TEST_F(DatabaseFileTest, EveryVersionLoadsWritesAsCurrentAndReadsBackTheSame) {
    const json expected = json::parse(std::ifstream(kData / "versions" / "expected.json"));
    for (int version = 1; version <= 22; ++version) {
        char name[16];
        // Version numbers are zero-padded, so version 5 opens v05.qeldb and is checked against
        // expected["v05"].
        std::snprintf(name, sizeof name, "v%02d", version);
        SCOPED_TRACE(name);
        nlohmann::ordered_json first;
        std::string path;
        {
            TTMFacade facade;
            path = open(facade, kData / "versions" / (std::string(name) + ".qeldb"));
            ASSERT_TRUE(facade.Load(false));
            checkExpected(facade, expected[name], name);
            first = dumpModel(facade);
            // Saving inside the block writes the current format. Destroying the facade before the
            // file is read releases the stream first.
            facade.Save();
        }
        const auto written = readBytes(path);
        ASSERT_GE(written.size(), 4u);
        // The first byte of a saved file is 22, the newest version this loop reads.
        EXPECT_EQ(written[0], 22);
        TTMFacade reread;
        reread.SetStream(std::make_unique<TDatabaseFileStream>(path));
        ASSERT_TRUE(reread.Load(false));
        // The reread dump must equal the dump taken before saving. dumpModel leaves out
        // formatVersion, so only content is compared.
        EXPECT_EQ(dumpModel(reread), first);
    }
}

// The fixture's first task lists seven rules. Loading keeps six, and the rest of the file still
// matches what expected.json gives for v22.
TEST_F(DatabaseFileTest, SevenRulesInAListKeepSixAndReadOn) {
    const json expected = json::parse(std::ifstream(kData / "versions" / "expected.json"));
    TTMFacade facade;
    open(facade, kData / "seven-rules.qeldb");
    ASSERT_TRUE(facade.Load(false));
    checkExpected(facade, expected["v22"], "seven rules");
    EXPECT_EQ(facade.GetTaskManager()->GetTask(0).GetRules().GetCount(), 6);
}

TEST_F(DatabaseFileTest, OldFilesAreRewrittenWhenAsked) {
    // Loading v21 with false leaves the file's first byte at 21. Loading with true rewrites it as
    // version 22.
    for (const bool saveIfOld : {false, true}) {
        TTMFacade facade;
        const std::string path = open(facade, kData / "versions" / "v21.qeldb");
        ASSERT_TRUE(facade.Load(saveIfOld));
        EXPECT_EQ(readBytes(path)[0], saveIfOld ? 22 : 21);
    }
    // Files of the older layout are always written back at once.
    TTMFacade facade;
    const std::string path = open(facade, kData / "versions" / "v05.qeldb");
    ASSERT_TRUE(facade.Load(false));
    EXPECT_EQ(readBytes(path)[0], 22);
}

TEST_F(DatabaseFileTest, NewDatabaseStartsWithTheTenHeaderBytes) {
    TTMFacade facade;
    const fs::path path = folder / "new.qeldb";
    // An existing empty file counts as a new database: Load(true) succeeds and seeds a single "My
    // Tasks" category with image index 1.
    std::ofstream(path).close();
    // A listener is attached before the stream and load, so the load runs with a listener present.
    test::ModelEvents events("", nullptr);
    facade.AddListener(events);
    facade.SetStream(std::make_unique<TDatabaseFileStream>(path.string()));
    ASSERT_TRUE(facade.Load(true));
    ASSERT_EQ(facade.GetCategoryManager()->GetRoot().GetChildCount(), 1);
    EXPECT_EQ(facade.GetCategoryManager()->GetRoot().GetChild(0).GetName(), "My Tasks");
    EXPECT_EQ(facade.GetCategoryManager()->GetRoot().GetChild(0).GetImageIndex(), 1);
    facade.Save();
    const auto bytes = readBytes(path);
    ASSERT_GE(bytes.size(), 10u);
    // Only the first ten bytes of the saved file are compared with this fixed header.
    EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + 10),
              (std::vector<std::uint8_t>{0x16, 0, 0, 0, 2, 0, 0, 0, 0, 0}));
}

TEST_F(DatabaseFileTest, BrokenFilesFailCleanlyAndLeaveAUsableEmptyModel) {
    // Every file in the broken folder must fail the same way: Load returns false and the last
    // prompt message is the read error.
    for (const auto& entry : fs::directory_iterator(kData / "broken")) {
        const std::string name = entry.path().stem().string();
        SCOPED_TRACE(name);
        test::ScriptedPrompt prompt;
        TTMFacade facade;
        facade.SetPrompt(&prompt);
        open(facade, entry.path());
        EXPECT_FALSE(facade.Load(true));
        ASSERT_FALSE(prompt.messages.empty());
        EXPECT_EQ(prompt.messages.back().text, "Error while reading file.");
        // This file also gets an ownership message before the read error, which makes exactly two
        // messages.
        if (name == "application-kind-3") {
            ASSERT_EQ(prompt.messages.size(), 2u);
            EXPECT_EQ(prompt.messages[0].text, "The file ownership is another application.");
        }
        EXPECT_FALSE(facade.IsOpen());
        EXPECT_EQ(facade.GetTaskManager()->GetCount(), 0);
        EXPECT_EQ(facade.GetCategoryManager()->GetRoot().GetChildCount(), 0);
        EXPECT_EQ(facade.GetResourceManager()->GetCount(), 0);
        EXPECT_EQ(facade.GetAssignmentManager()->GetCount(), 0);
        // Still usable: a task can be made and the file on disk was not touched.
        facade.GetTaskManager()->NewTask().SetName("after");
        // Neither the failed Load(true) nor the task made afterwards wrote to the copy on disk, so
        // its bytes still equal the fixture.
        EXPECT_EQ(readBytes(folder / "db.qeldb"), readBytes(entry.path()));
    }
}

TEST_F(DatabaseFileTest, EveryTruncationOfACurrentFileFails) {
    const auto bytes = readBytes(kData / "versions" / "v22.qeldb");
    // Every proper prefix, from one byte up to one short of the whole file, must fail to load and
    // leave no tasks.
    for (std::size_t length = 1; length < bytes.size(); ++length) {
        TTMFacade facade;
        facade.SetStream(std::make_unique<TMemoryStream>(bytes.data(), length));
        ASSERT_FALSE(facade.Load(false)) << length;
        ASSERT_EQ(facade.GetTaskManager()->GetCount(), 0) << length;
    }
}

TEST_F(DatabaseFileTest, PasswordCheckDecidesAccess) {
    const fs::path path = folder / "secret.qeldb";
    {
        std::ofstream(path).close();
        TTMFacade facade;
        facade.SetStream(std::make_unique<TDatabaseFileStream>(path.string()));
        ASSERT_TRUE(facade.Load(false));
        // The first facade opens an empty file, sets the password, adds one task and saves, so
        // each pass of the loop below opens the same protected file.
        facade.SetPassword(1, "s3cret");
        facade.GetTaskManager()->NewTask().SetName("hidden");
        facade.Save();
    }
    for (const bool deny : {true, false}) {
        TTMFacade facade;
        int asked = 0;
        // The check is called once per load and reports refusal through its argument. When
        // refused, the model stays empty, the file is not open and the password reads as empty.
        facade.SetPasswordCheck([&](bool& denied) {
            ++asked;
            denied = deny;
        });
        facade.SetStream(std::make_unique<TDatabaseFileStream>(path.string()));
        EXPECT_TRUE(facade.Load(false)); // a refused password is not a failed load
        EXPECT_EQ(asked, 1);
        EXPECT_EQ(facade.IsAccessDenied(), deny);
        EXPECT_EQ(facade.IsOpen(), !deny);
        EXPECT_EQ(facade.GetTaskManager()->GetCount(), deny ? 0 : 1);
        EXPECT_EQ(facade.GetPassword(), deny ? "" : "s3cret");
    }
}

// A stream that accepts a number of bytes and then refuses: the save fails, the facade stays usable.
class FailingStream final : public IRewritableStream {
public:
    explicit FailingStream(std::size_t capacity) : m_capacity(capacity) {}
    std::size_t Read(void*, std::size_t) override { return 0; }
    std::size_t Write(const void*, std::size_t count) override {
        // With capacity 100, writes of 60 and 60 take 60 and then 40, and every later write takes
        // 0. That short write is what makes the save throw EWriteError.
        const std::size_t n = std::min(count, m_capacity - m_written);
        m_written += n;
        return n;
    }
    std::uint64_t Position() const override { return m_written; }
    std::uint64_t Size() const override { return m_written; }
    void Seek(std::uint64_t) override {}
    // Each rewrite starts counting from zero again, so the second Save is cut at the same 100
    // bytes.
    void BeginRewrite() override { m_written = 0; }
    // Commits and aborts are only counted. The test expects one abort and no commit for each
    // failed save.
    void CommitRewrite() override { ++commits; }
    void AbortRewrite() noexcept override { ++aborts; }
    int commits = 0;
    int aborts = 0;

private:
    std::size_t m_capacity;
    std::size_t m_written = 0;
};

TEST_F(DatabaseFileTest, FailedSaveIsReportedAndAborted) {
    TTMFacade facade;
    auto stream = std::make_unique<FailingStream>(100);
    FailingStream* raw = stream.get();
    facade.SetStream(std::move(stream));
    // Five named tasks are meant to make the saved data longer than the stream's 100 bytes.
    for (int i = 0; i < 5; ++i)
        facade.GetTaskManager()->NewTask().SetName("task");
    EXPECT_THROW(facade.Save(), EWriteError);
    EXPECT_EQ(raw->aborts, 1);
    EXPECT_EQ(raw->commits, 0);
    EXPECT_FALSE(facade.IsBusy());
    EXPECT_THROW(facade.Save(), EWriteError); // not refused as busy: it tries again
    EXPECT_EQ(raw->aborts, 2);
}

TEST_F(DatabaseFileTest, PastedTasksGetNewIdentifiersTheTargetCategoryAndTodaysDates) {
    TTMFacade facade;
    facade.SetStream(std::make_unique<TMemoryStream>());
    // Source and target are distinct categories, so the test can tell that pasted tasks moved
    // while the copied ones kept their own.
    ITMCategory& source = facade.GetCategoryManager()->GetRoot().GetChild(0);
    ITMCategory& target = facade.GetCategoryManager()->GetRoot().AddChild();
    TTaskRefList copied;
    for (const char* name : {"one", "two", "three"}) {
        ITMTask& task = facade.GetTaskManager()->NewTask();
        task.SetName(name);
        task.SetCategory(&source);
        task.SetDateCreated(at(2020, 1, 1));
        copied.push_back(&task);
    }
    // No tasks have been copied yet, so nothing can be pasted.
    EXPECT_FALSE(facade.CanPasteTasks());
    facade.CopyTasksToClipboard(copied);
    EXPECT_TRUE(facade.CanPasteTasks());
    // The clock moves after copying and before pasting, so the pasted dates must come from the
    // paste, not from the copied data.
    clock.set(at(2026, 6, 2, 8, 15));
    TTaskRefList pasted;
    facade.PasteTasksFromClipboard(&target, pasted);
    ASSERT_EQ(pasted.size(), 3u);
    // The three originals stay and three new tasks are added, six in all. The loop then checks
    // that paste order follows copy order.
    EXPECT_EQ(facade.GetTaskManager()->GetCount(), 6);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(pasted[i]->GetName(), copied[i]->GetName());
        EXPECT_NE(pasted[i]->GetId(), copied[i]->GetId());
        EXPECT_EQ(pasted[i]->GetCategory(), &target);
        EXPECT_EQ(pasted[i]->GetDateCreated(), at(2026, 6, 2, 8, 15));
        EXPECT_EQ(pasted[i]->GetDateModified(), at(2026, 6, 2, 8, 15));
        EXPECT_EQ(copied[i]->GetDateCreated(), at(2020, 1, 1));
        EXPECT_EQ(copied[i]->GetCategory(), &source);
    }
}

TEST_F(DatabaseFileTest, DamagedClipboardBlockAddsNothing) {
    TTMFacade facade;
    TTMMemoryClipboard clipboard;
    facade.SetClipboard(&clipboard);
    facade.SetStream(std::make_unique<TMemoryStream>());
    TTaskRefList tasks{&facade.GetTaskManager()->NewTask(), &facade.GetTaskManager()->NewTask()};
    facade.CopyTasksToClipboard(tasks);
    auto block = clipboard.GetData(kTaskClipboardFormat);
    // Cutting the last ten bytes leaves the block short of its declared content.
    block.resize(block.size() - 10);
    clipboard.SetData(kTaskClipboardFormat, block);
    TTaskRefList pasted;
    // The read error is thrown while nothing is added: the pasted list stays empty, the count
    // stays at the two originals and the facade returns to idle.
    EXPECT_THROW(facade.PasteTasksFromClipboard(&facade.GetCategoryManager()->GetRoot().GetChild(0), pasted),
                 EReadError);
    EXPECT_TRUE(pasted.empty());
    EXPECT_EQ(facade.GetTaskManager()->GetCount(), 2);
    EXPECT_TRUE(facade.IsIdle());
}

} // namespace
} // namespace qel
