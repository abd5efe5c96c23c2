#include "base/Guid.h"
#include "database/DatabaseJson.h"
#include "database/TMFacade.h"
#include "filter/TMFilterItemFieldTypes.h"
#include "support/TaskListDatabase.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace qel {
namespace {

// A string as the file stores it: its length (32 bits, little-endian), then its bytes.
std::string storedString(const std::string& text) {
    std::string stored(4, '\0');
    for (std::size_t i = 0; i < 4; ++i)
        stored[i] = static_cast<char>((text.size() >> (8 * i)) & 0xFF);
    return stored + text;
}

// Replaces every stored string that is `from` by `to`, as a hand edit of the file would; returns
// how many there were.
int replaceStoredText(std::vector<std::uint8_t>& bytes, const std::string& from, const std::string& to) {
    std::string text(bytes.begin(), bytes.end());
    const std::string pattern = storedString(from);
    const std::string replacement = storedString(to);
    int count = 0;
    for (std::size_t at = text.find(pattern); at != std::string::npos;
         at = text.find(pattern, at + replacement.size())) {
        text.replace(at, pattern.size(), replacement);
        ++count;
    }
    bytes.assign(text.begin(), text.end());
    return count;
}

struct LoadedDatabase {
    explicit LoadedDatabase(std::vector<std::uint8_t> bytes) {
        facade.SetPrompt(&prompt);
        facade.SetStream(std::make_unique<TMemoryStream>(std::move(bytes)));
        loaded = facade.Load(false);
    }
    std::vector<std::uint8_t> saved() {
        facade.Save();
        return dynamic_cast<const TMemoryStream&>(*facade.GetStream()).data();
    }
    nlohmann::ordered_json dump() {
        nlohmann::ordered_json all = dumpDatabase(facade);
        all.erase("formatVersion");
        return all;
    }

    test::ScriptedPrompt prompt;
    TTMFacade facade;
    bool loaded = false;
};

const TTMFilterItemField_Array& keysOf(TTMFacade& facade, std::string_view field) {
    return dynamic_cast<const TTMFilterItemField_Array&>(
        *facade.GetFilterManager()->GetWorkItem().FindField(field));
}

class StoredIdentifierTest : public ::testing::Test {
protected:
    // A database whose task, category, resource and assignment identifiers were edited into texts
    // that are no GUIDs, and one resource's into a lower-case GUID, everywhere they are stored.
    void SetUp() override {
        test::TaskListDatabase db;
        ITMTask& task = db.add("Report");
        ITMAssignmentManager& assignments = *db.facade.GetAssignmentManager();
        ITMAssignment& toAnn = assignments.Assign(task, *db.ann);
        assignments.Assign(task, *db.bob);
        TTMFilterItem& work = db.facade.GetFilterManager()->GetWorkItem();
        dynamic_cast<TTMFilterItemField_Array&>(*work.FindField("FCategory"))
            .AddKey(db.work->GetId(), "Work");
        dynamic_cast<TTMFilterItemField_Array&>(work.AddField(kFilterFieldArrayClass, "FAssignment"))
            .AddKey(db.ann->GetId(), "Ann");
        db.facade.Save();
        bytes = db.stream().data();

        bobId = db.bob->GetId();
        std::string lowerBob = bobId;
        for (char& c : lowerBob)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        struct Edit {
            std::string from;
            std::string to;
            int stored; // the item's own record and every reference to it
        } edits[] = {
            {task.GetId(), "task-7", 3},       // the task, both assignments
            {db.work->GetId(), "cat-work", 3}, // the category, the task, the category condition
            {db.ann->GetId(), "res-ann", 3},   // the resource, its assignment, the assignment condition
            {bobId, lowerBob, 2},              // the resource, its assignment
            {toAnn.GetId(), "assignment-1", 1},
        };
        for (const auto& e : edits)
            ASSERT_EQ(replaceStoredText(bytes, e.from, e.to), e.stored) << e.to;
    }

    // What every load of the edited file must give: the identifiers derived from the stored texts,
    // and every reference still naming its item.
    void expectIdentifiersAndReferences(TTMFacade& facade) {
        ITMTaskManager& tasks = *facade.GetTaskManager();
        ASSERT_EQ(tasks.GetCount(), 1);
        ITMTask& task = tasks.GetTask(0);
        EXPECT_EQ(task.GetId(), identifierFromText("task-7"));
        EXPECT_EQ(task.GetId(), "{37D73704-D57B-5AAB-8BCF-03BE79C65AD3}");
        EXPECT_EQ(tasks.FindTask(identifierFromText("task-7")), &task);
        ASSERT_NE(task.GetCategory(), nullptr);
        EXPECT_EQ(task.GetCategory()->GetName(), "Work");
        EXPECT_EQ(task.GetCategory()->GetId(), identifierFromText("cat-work"));

        ITMResourceManager& resources = *facade.GetResourceManager();
        ASSERT_EQ(resources.GetCount(), 2);
        ITMResource& ann = resources.GetResource(0);
        ITMResource& bob = resources.GetResource(1);
        EXPECT_EQ(ann.GetId(), identifierFromText("res-ann"));
        EXPECT_EQ(bob.GetId(), bobId);

        ITMAssignmentManager& assignments = *facade.GetAssignmentManager();
        ASSERT_EQ(assignments.GetCount(), 2);
        const ITMAssignment* toAnn = assignments.FindAssignment(identifierFromText("assignment-1"));
        ASSERT_NE(toAnn, nullptr);
        EXPECT_EQ(toAnn->GetTask(), &task);
        EXPECT_EQ(toAnn->GetResource(), &ann);
        EXPECT_EQ(assignments.GetAssignment(1)->GetTask(), &task);
        EXPECT_EQ(assignments.GetAssignment(1)->GetResource(), &bob);
        TTaskRefList ofAnn;
        assignments.TasksOfResource(ann, ofAnn, false);
        EXPECT_EQ(ofAnn, TTaskRefList{&task});
        EXPECT_EQ(assignments.GetResourceNamesText(task), "Ann, Bob");

        using TKeys = TTMFilterItemField_Array::TKeyMap;
        EXPECT_EQ(keysOf(facade, "FCategory").GetKeys(), (TKeys{{identifierFromText("cat-work"), "Work"}}));
        EXPECT_EQ(keysOf(facade, "FAssignment").GetKeys(), (TKeys{{identifierFromText("res-ann"), "Ann"}}));
        EXPECT_TRUE(facade.GetFilterManager()->EvaluateTask(task));
    }

    test::ScopedClock clock{test::TaskListDatabase::kNow};
    test::ScopedFormatSettings formats;
    std::vector<std::uint8_t> bytes;
    std::string bobId;
};

TEST_F(StoredIdentifierTest, EveryLoadGivesTheSameIdentifiersAndKeepsTheReferences) {
    LoadedDatabase first(bytes);
    LoadedDatabase second(bytes);
    ASSERT_TRUE(first.loaded);
    ASSERT_TRUE(second.loaded);
    {
        SCOPED_TRACE("first load");
        expectIdentifiersAndReferences(first.facade);
    }
    {
        SCOPED_TRACE("second load");
        expectIdentifiersAndReferences(second.facade);
    }
    EXPECT_EQ(second.dump(), first.dump());
}

TEST_F(StoredIdentifierTest, SavedAgainTheDerivedIdentifiersAreStoredAndReadBackUnchanged) {
    LoadedDatabase first(bytes);
    ASSERT_TRUE(first.loaded);
    std::vector<std::uint8_t> saved = first.saved();
    // The file now holds the derived identifiers, no longer the edited texts.
    EXPECT_EQ(replaceStoredText(saved, "task-7", "task-7"), 0);
    EXPECT_EQ(replaceStoredText(saved, identifierFromText("task-7"), identifierFromText("task-7")), 3);
    LoadedDatabase reread(saved);
    ASSERT_TRUE(reread.loaded);
    expectIdentifiersAndReferences(reread.facade);
    EXPECT_EQ(reread.dump(), first.dump());
}

} // namespace
} // namespace qel
