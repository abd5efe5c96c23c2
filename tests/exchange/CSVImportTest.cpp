/*
 * Drives TCSVImport end to end. Each test starts from a model with one root child category named
 * Work, feeds CSV text through an in-memory stream, and checks the resulting tasks, categories,
 * counts and announced events. The import helper copies the importer's error text and created and
 * updated counts into fixture fields, so tests can assert on them after the call. Input comes
 * either from the exporter's header and tasksToCSVText, to test round trips, or from the file
 * helper, which quotes every value. The clock and format settings are pinned so that dates and
 * numbers compare exactly.
 */
#include "exchange/CSVImport.h"

#include "database/TMFacade.h"
#include "exchange/CSVExport.h"
#include "storage/ByteStream.h"
#include "support/ModelEvents.h"
#include "support/TestSupport.h"

#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace qel {
namespace {

using test::at;

// Frozen current time. Values that cannot be read fall back to it, which is why the due_date and
// date_created cases below expect 2026-03-02 10:00:00.
const TDateTime kNow = at(2026, 3, 2, 10, 0);
// Header exactly as the exporter writes it, so raw records appended under it follow the export
// column order.
const std::string kHeader = TCSVExport::HeaderRecord();

// Counts what the category manager announces.
struct CategoryLog final : ICategoryEventListener {
    // Only added and changed announcements are logged, as "added <name>" or "changed <name>". The
    // other callbacks do nothing, so tests can compare exact sequences of just those two kinds.
    std::vector<std::string> lines;
    void CategoryAdded(ITMCategory& c, int) override { lines.push_back("added " + c.GetName()); }
    void CategoryDeleted(int) override {}
    void CategoryDeleting(ITMCategory&, int) override {}
    void CategoryChanged(ITMCategory& c, int) override { lines.push_back("changed " + c.GetName()); }
    void CategoryMoved(ITMCategory&, int, int) override {}
    void CategoriesSorted(ITMCategory&) override {}
    void CategoriesReparented(const TIdList&) override {}
    void CategoryOutdented(ITMCategory&) override {}
};

class CSVImportTest : public ::testing::Test {
protected:
    // Work is created before the listeners are attached, so that setup step never shows in events
    // or categoryLog; tests see only what happens afterwards.
    CSVImportTest() {
        ITMCategory& work = categories().GetRoot().AddChild();
        work.SetName("Work");
        facade.AddListener(events);
        tasks().AddListener(events);
        categories().AddListener(categoryLog);
    }

    TTMTaskManager& tasks() { return *facade.GetTaskManager(); }
    TTMCategoryManager& categories() { return *facade.GetCategoryManager(); }

    // Places the task in Work (root child 0) and announces it, so it joins the model the way a
    // user-added task would.
    ITMTask& addTask(const std::string& name) {
        ITMTask& task = tasks().NewTask();
        task.SetName(name);
        task.SetCategory(&categories().GetRoot().GetChild(0));
        tasks().NotifyTaskAdded(task);
        return task;
    }

    // A new importer per call means counts never carry over between imports in one test. The error
    // text and counts are stored even when Import fails.
    bool import(const std::string& text) {
        TMemoryStream stream(text.data(), text.size());
        TCSVImport importer(facade, stream, tasks());
        const bool ok = importer.Import();
        error = importer.GetErrorText();
        created = importer.GetCreatedCount();
        updated = importer.GetUpdatedCount();
        return ok;
    }

    // One record: the given quoted values under a header of the given names.
    static std::string file(const std::vector<std::string>& names,
                            const std::vector<std::vector<std::string>>& rows,
                            const std::string& lineEnd = "\r") {
        std::string text;
        // Every value, header names included, goes through csvQuote, so each one reaches the
        // parser as a quoted field. For example, names {"name","note"} give one line of two quoted
        // fields joined by a comma.
        const auto record = [&](const std::vector<std::string>& values) {
            for (std::size_t i = 0; i < values.size(); ++i)
                text += (i ? "," : "") + csvQuote(values[i]);
            text += lineEnd;
        };
        record(names);
        for (const auto& row : rows)
            record(row);
        return text;
    }

    // A snapshot of the whole model, to show that a failed import changed nothing.
    std::string snapshot() { return tasksToCSVText(tasks()) + std::to_string(categories().GetCount()); }

    // Declared before facade, so the pinned clock and formats are in place while the model is
    // built and are restored only after it is destroyed (members are destroyed in reverse order).
    test::ScopedClock clock{kNow};
    test::ScopedFormatSettings formats;
    TTMFacade facade;
    test::ModelEvents events;
    CategoryLog categoryLog;
    // Filled by import() from the last importer run.
    std::string error;
    int created = 0;
    int updated = 0;
};

TEST_F(CSVImportTest, ReimportingAnExportUpdatesInPlaceWithoutDuplicatesOrCategoryChanges) {
    ITMTask& a = addTask("Write \"the\" report");
    a.SetNote({"first line", "", "third, with comma"});
    a.SetPriority(tpHigh);
    a.SetIsDueDate(true);
    a.SetDueDate(at(2026, 3, 5, 14, 30));
    a.SetEstimatedTime(1.5);
    a.SetHyperlink("https://example.org/?a=1&b=\"2\"");
    a.SetDateCreated(at(2026, 1, 2, 3, 4, 5));
    ITMTask& b = addTask("Second");
    b.SetStatus(tsOpen);
    b.SetIsReminder(true);
    b.SetReminderDate(at(2026, 3, 4));
    b.SetReminderTime(encodeTime(8, 15));
    // Exported before the category and name change, so the file still holds Work and the old name.
    const std::string exported = tasksToCSVText(tasks());

    // The tasks move to another category and change after the export; the import brings the file's
    // values back but leaves the categories alone.
    ITMCategory& home = categories().GetRoot().AddChild();
    home.SetName("Home");
    a.SetCategory(&home);
    a.SetName("renamed");
    // Discards setup events so the check below sees only the import's events.
    events.take();

    ASSERT_TRUE(import(exported)) << error;
    EXPECT_EQ(created, 0);
    EXPECT_EQ(updated, 2);
    ASSERT_EQ(tasks().GetCount(), 2);
    EXPECT_EQ(a.GetName(), "Write \"the\" report");
    // Still Home and not Work from the file: re-importing restores values but leaves categories
    // alone.
    EXPECT_EQ(a.GetCategory(), &home);
    EXPECT_EQ(a.GetNote(), (TTextLines{"first line", "", "third, with comma"}));
    EXPECT_EQ(a.GetHyperlink(), "https://example.org/?a=1&b=\"2\"");
    EXPECT_EQ(a.GetPriority(), tpHigh);
    EXPECT_DOUBLE_EQ(a.GetEstimatedTime(), 1.5);
    EXPECT_EQ(CompareMinutes(a.GetDueDate(), at(2026, 3, 5, 14, 30)), 0);
    EXPECT_EQ(CompareMinutes(a.GetDateCreated(), at(2026, 1, 2, 3, 4, 5)), 0);
    EXPECT_TRUE(b.GetIsReminder());
    EXPECT_EQ(CompareMinutes(b.GetReminderDate() + b.GetReminderTime(), at(2026, 3, 4, 8, 15)), 0);
    // The import is bracketed by begin and end, and each updated task is announced once, in file
    // order.
    EXPECT_EQ(events.take(), (std::vector<std::string>{"begin", "changed Write \"the\" report@0",
                                                       "changed Second@1", "end"}));
    // Empty because Work already exists and no task's category is touched.
    EXPECT_TRUE(categoryLog.lines.empty());

    // Importing what is exported now changes nothing that the file shows.
    const std::string again = tasksToCSVText(tasks());
    // A second round trip must reproduce the same text, so import and export agree on every
    // exported field.
    ASSERT_TRUE(import(again));
    EXPECT_EQ(tasksToCSVText(tasks()), again);
}

TEST_F(CSVImportTest, ValuesAreReadAsTheColumnSays) {
    // column, value, what the new task shows.
    const struct {
        const char* column;
        const char* value;
        // Returns the checked property as text, so every case compares with one EXPECT_EQ.
        std::function<std::string(const ITMTask&)> read;
        const char* expected;
    } cases[] = {
        {"priority", "Urgent", [](const ITMTask& t) { return t.GetPriorityText(); }, "Urgent"},
        {"priority", "urgent", [](const ITMTask& t) { return t.GetPriorityText(); }, "Normal"},
        {"status", "Put On Hold", [](const ITMTask& t) { return t.GetStatusText(); }, "Put On Hold"},
        {"status", "ok", [](const ITMTask& t) { return t.GetStatusText(); }, "Created"},
        {"done", "True", [](const ITMTask& t) { return std::to_string(t.GetDone()); }, "1"},
        {"done", "true", [](const ITMTask& t) { return std::to_string(t.GetDone()); }, "0"},
        {"complete", "40", [](const ITMTask& t) { return std::to_string(t.GetComplete()); }, "40"},
        {"complete", "forty", [](const ITMTask& t) { return std::to_string(t.GetComplete()); }, "0"},
        {"complete", "4000", [](const ITMTask& t) { return std::to_string(t.GetComplete()); }, "100"},
        {"estimated_time", "0.25", [](const ITMTask& t) { return csvNumberText(t.GetEstimatedTime()); },
         "0.25"},
        {"actual_time", "a while", [](const ITMTask& t) { return csvNumberText(t.GetActualTime()); }, "0"},
        {"due_date", "2026-04-01 12:00:00",
         [](const ITMTask& t) { return std::to_string(t.GetIsDueDate()) + csvDateTimeText(t.GetDueDate()); },
         "12026-04-01 12:00:00"},
        {"due_date", "", [](const ITMTask& t) { return std::to_string(t.GetIsDueDate()); }, "0"},
        {"due_date", "next Friday", [](const ITMTask& t) { return csvDateTimeText(t.GetDueDate()); },
         "2026-03-02 10:00:00"},
        {"date_created", "yesterday", [](const ITMTask& t) { return csvDateTimeText(t.GetDateCreated()); },
         "2026-03-02 10:00:00"},
        {"reminder_datetime", "2026-03-03 07:45:00",
         [](const ITMTask& t) {
             // The leading digit is GetIsReminder, so "12026-03-03 07:45:00" means the reminder is
             // on with its alarm at 07:45.
             return std::to_string(t.GetIsReminder()) + csvDateTimeText(t.GetAlarmTime());
         },
         "12026-03-03 07:45:00"},
        {"reminder_msgbox", "False", [](const ITMTask& t) { return std::to_string(t.GetReminderMsgBox()); },
         "0"},
        {"note", "one\r\ntwo\nthree", [](const ITMTask& t) { return std::to_string(t.GetNote().size()); },
         "3"},
        {"daysLeft", "12", [](const ITMTask& t) { return t.GetName(); }, "x"},
        {"Name", "ignored", [](const ITMTask& t) { return t.GetName(); }, "x"},
        {"id", "not an identifier", [](const ITMTask& t) { return std::to_string(t.GetId().size()); }, "38"},
    };
    // Tasks from earlier cases stay in the model, so the task under test is always the last one.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.column) + " = " + c.value);
        ASSERT_TRUE(import(file({"name", c.column}, {{"x", c.value}}))) << error;
        ASSERT_EQ(created, 1);
        EXPECT_EQ(c.read(tasks().GetTask(tasks().GetCount() - 1)), c.expected);
    }
}

TEST_F(CSVImportTest, LineEndsOfEitherKindReadAlike) {
    const std::vector<std::vector<std::string>> rows = {{"one", "multi\r\nline"}, {"two", ""}};
    // The same rows are read with each record ending. The CR LF inside the note value is data and
    // splits the note into two lines every time.
    for (const char* lineEnd : {"\r", "\r\n", "\n"}) {
        SCOPED_TRACE(testing::PrintToString(lineEnd));
        // Cleared so that counts and indices refer to this round only.
        tasks().Clear();
        ASSERT_TRUE(import(file({"name", "note"}, rows, lineEnd))) << error;
        ASSERT_EQ(tasks().GetCount(), 2);
        EXPECT_EQ(tasks().GetTask(0).GetNote(), (TTextLines{"multi", "line"}));
        EXPECT_EQ(tasks().GetTask(1).GetName(), "two");
    }
}

TEST_F(CSVImportTest, HeaderOnlyAndFewerFieldsThanTheHeader) {
    // A header with no records succeeds and creates nothing.
    ASSERT_TRUE(import(kHeader));
    EXPECT_EQ(tasks().GetCount(), 0);
    // The record has only the first two fields, an empty one and then the name, which is the
    // second export column.
    ASSERT_TRUE(import(kHeader + "\"\",\"Short record\"\r"));
    ASSERT_EQ(tasks().GetCount(), 1);
    const ITMTask& task = tasks().GetTask(0);
    EXPECT_EQ(task.GetName(), "Short record");
    // Fields the record lacks take defaults: Normal priority, no category, and a creation date of
    // now.
    EXPECT_EQ(task.GetPriority(), tpNormal);
    EXPECT_EQ(task.GetCategory(), nullptr);
    EXPECT_EQ(task.GetDateCreated(), kNow);
}

TEST_F(CSVImportTest, AnUnknownCategoryIsCreatedOnceAndFoundByLaterRecords) {
    const int before = categories().GetCount();
    // Garden is unknown, Work already exists, and an empty value means no category.
    ASSERT_TRUE(
        import(file({"name", "category"}, {{"a", "Garden"}, {"b", "Garden"}, {"c", "Work"}, {"d", ""}})));
    // Only one category is added, even though Garden appears twice.
    EXPECT_EQ(categories().GetCount(), before + 1);
    // Falls back to the root so that a missing category fails the name check instead of
    // dereferencing null.
    ITMCategory& garden =
        tasks().GetTask(0).GetCategory() ? *tasks().GetTask(0).GetCategory() : categories().GetRoot();
    EXPECT_EQ(garden.GetName(), "Garden");
    // New categories are created directly under the root.
    EXPECT_EQ(garden.GetParent(), &categories().GetRoot());
    EXPECT_EQ(tasks().GetTask(1).GetCategory(), &garden);
    EXPECT_EQ(tasks().GetTask(2).GetCategory(), &categories().GetRoot().GetChild(0));
    EXPECT_EQ(tasks().GetTask(3).GetCategory(), nullptr);
    // One added Garden, then one changed Garden and one changed Work. The empty category of d
    // announces nothing.
    EXPECT_EQ(categoryLog.lines,
              (std::vector<std::string>{"added Garden", "changed Garden", "changed Work"}));
}

TEST_F(CSVImportTest, IdentifiersMatchInEitherCaseAndFieldsBeforeAMatchingIdAreDropped) {
    ITMTask& existing = addTask("Existing");
    std::string lower = existing.GetId();
    // Lowercases the existing id to show that matching ignores case.
    for (char& c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // Well-formed but absent from the model: the first record with it creates a task under this
    // id, and the second finds and updates that task.
    const std::string fresh = "{0123ABCD-0000-4000-8000-00000000ABCD}";
    ASSERT_TRUE(
        import(file({"name", "id", "priority"},
                    {{"dropped", lower, "Low"}, {"New one", fresh, "High"}, {"Again", fresh, "Lowest"}})));
    // Updated counts both the existing task and the second fresh record.
    EXPECT_EQ(created, 1);
    EXPECT_EQ(updated, 2);
    ASSERT_EQ(tasks().GetCount(), 2);
    // The name sits before the id column in these records, so "dropped" is not applied to the
    // matched task.
    EXPECT_EQ(existing.GetName(), "Existing");
    // Priority comes after the id column, so Low is applied.
    EXPECT_EQ(existing.GetPriority(), tpLow);
    ITMTask* added = tasks().FindTask(fresh);
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->GetName(), "New one");
    // Lowest from the later record replaced High.
    EXPECT_EQ(added->GetPriority(), tpLowest);
}

TEST_F(CSVImportTest, AnEmptyReminderDateKeepsAReminderRelativeToTheDueDate) {
    ITMTask& task = addTask("Relative");
    task.SetIsDueDate(true);
    task.SetDueDate(at(2026, 3, 10, 9, 0));
    task.SetIsReminder(true);
    task.SetReminderKind(rmRelative);
    task.SetRemindRelativeKind(rrHours);
    task.SetRemindRelativeValue(2);
    task.SetReminderFile("bell.wav");
    // Sets the alarm from the due time minus the relative offset: 09:00 minus 2 hours gives 07:00.
    task.RecalcAlarm();
    ASSERT_TRUE(import(tasksToCSVText(tasks())));
    EXPECT_TRUE(task.GetIsReminder());
    EXPECT_EQ(task.GetReminderKind(), rmRelative);
    EXPECT_EQ(task.GetReminderFile(), "bell.wav");
    // After the import the alarm is still recomputed from the due date, so it remains 07:00.
    EXPECT_EQ(CompareMinutes(task.GetAlarmTime(), at(2026, 3, 10, 7, 0)), 0);
}

TEST_F(CSVImportTest, WindowsCodePageTextAndNulBytesAreReadSanely) {
    // An explicit length of 25 is needed because the embedded NUL would otherwise end the string
    // literal early.
    const std::string text = kHeader + std::string("\"\",\"Caf\xe9 \x80 5\"\r\"\",\"nu\0ll\"\r", 25);
    ASSERT_TRUE(import(text)) << error;
    ASSERT_EQ(tasks().GetCount(), 2);
    // Each single byte above ASCII is expected to come out as a multi-byte UTF-8 sequence.
    EXPECT_EQ(tasks().GetTask(0).GetName(), "Caf\xc3\xa9 \xe2\x82\xac 5");
    // The NUL byte is dropped from the name.
    EXPECT_EQ(tasks().GetTask(1).GetName(), "null");
}

TEST_F(CSVImportTest, AFileThatCannotBeImportedLeavesTheModelAsItWas) {
    addTask("Keep me");
    std::string wideRecord = "\"a\"";
    // One record of a million fields under a header of one column.
    for (int i = 0; i < 1'000'000; ++i)
        wideRecord += ",\"\"";
    const struct {
        const char* name;
        std::string text;
        const char* error;
    } cases[] = {
        {"more fields than the header",
         file({"name", "category"}, {{"fine", "New category"}, {"too", "many", "fields"}}),
         "Task record 2 has more fields than the header (2)."},
        {"a million fields under a short header", "\"name\"\r" + wideRecord + "\r",
         "Task record 1 has more fields than the header (1)."},
        {"unterminated quote", "\"name\",\"category\"\r\"a\",\"New category\"\r\"b\",\"open\r\n",
         "The quoted field that starts on line 3 is not closed."},
    };
    // The first case would create New category from record 1 before failing at record 2. The
    // unchanged snapshot, the empty categoryLog and the bare begin/end show that nothing was kept.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string before = snapshot();
        events.take();
        categoryLog.lines.clear();
        EXPECT_FALSE(import(c.text));
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(snapshot(), before);
        EXPECT_EQ(events.take(), (std::vector<std::string>{"begin", "end"}));
        EXPECT_TRUE(categoryLog.lines.empty());
    }
}

TEST_F(CSVImportTest, AMegabyteFieldUnderAMillionColumnHeaderImports) {
    std::string header = "\"name\",\"note\"";
    // A header with a million extra columns beyond name and note.
    for (int i = 0; i < 1'000'000; ++i)
        header += ",\"extra\"";
    // Exactly 1 MiB with no line breaks, so the note must come back as one line.
    const std::string note(1 << 20, 'n');
    // The third field falls under an extra column and is ignored.
    ASSERT_TRUE(import(header + "\r\"Big\"," + csvQuote(note) + ",\"ignored\"\r")) << error;
    ASSERT_EQ(tasks().GetCount(), 1);
    EXPECT_EQ(tasks().GetTask(0).GetName(), "Big");
    EXPECT_EQ(tasks().GetTask(0).GetNote(), TTextLines{note});
}

// A stream that claims to hold far more than any task file.
class HugeStream final : public IByteStream {
public:
    // Reads nothing. If the importer read before checking Size, it would see an empty file instead
    // of failing with the size error.
    std::size_t Read(void*, std::size_t) override { return 0; }
    std::size_t Write(const void*, std::size_t) override { return 0; }
    std::uint64_t Position() const override { return 0; }
    // 2^40 bytes is far over the 128 MB limit, so the refusal must come from Size alone.
    std::uint64_t Size() const override { return 1ULL << 40; }
    void Seek(std::uint64_t) override {}
};

TEST_F(CSVImportTest, AnAbsurdlyLargeFileIsRefusedBeforeReading) {
    HugeStream stream;
    TCSVImport importer(facade, stream, tasks());
    EXPECT_FALSE(importer.Import());
    EXPECT_EQ(importer.GetErrorText(), "The file is larger than 128 MB.");
}

} // namespace
} // namespace qel
