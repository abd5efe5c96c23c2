/*
 * Tests the filter manager's presets and its work item through the fixture's model. Each test
 * builds conditions on the work item with the fixture's helpers, clears the event log and then
 * checks both the manager's state and the exact run of logged events and batch ends. The pinned
 * category condition is the thread through most cases: it is never copied into a preset, survives
 * ApplyPreset and ClearAll, and is ignored by SameAsItem. Further cases check which calls assert,
 * how member setters open update brackets without posting events, the field registry's table, and
 * how deleting a category reaches the category condition through the category manager's
 * key-remover callback.
 */
#include "FilterFixture.h"
#include "base/Errors.h"
#include "model/TMCategory.h"

namespace qel::test {
namespace {

using FilterPresets = FilterFixture;
using Log = std::vector<std::string>;

// The work item holds a pinned category condition and an FStatus condition, but only FStatus is
// copied into the preset. The preset and its copied condition each get a new id rather than the
// work item's.
TEST_F(FilterPresets, SaveLeavesPinnedConditionsOutAndAnnouncesTheNewPreset) {
    categoryCondition().AddKey("{C}", "");
    arrayCondition("FStatus").AddKey("1", "Open");
    // Clears the events of the set-up edits so the comparison below sees only what SaveAsPreset
    // posts.
    log.clear();

    EXPECT_EQ(filters.SaveAsPreset("Open tasks"), 0);
    ITMFilterItem* preset = filters.GetPreset(0);
    ASSERT_NE(preset, nullptr);
    EXPECT_EQ(preset->GetName(), "Open tasks");
    EXPECT_NE(preset->GetId(), work().GetId());
    ASSERT_EQ(preset->GetFieldCount(), 1);
    EXPECT_EQ(preset->GetField(0)->GetName(), "FStatus");
    EXPECT_NE(preset->GetField(0)->GetId(), work().FindField("FStatus")->GetId());
    // One batch, after the manager's own bracket closed.
    EXPECT_EQ(log, (Log{"15:", "19:" + preset->GetId(), "|"}));
    // SaveAsPreset returns the new preset's position, so a second save appends at index 1.
    EXPECT_EQ(filters.SaveAsPreset("again"), 1);
}

// ApplyPreset replaces the unpinned conditions with the preset's but keeps the pinned category
// condition as the work item holds it now. In this test {NEW} stays, FPriority (absent from the
// preset) goes, and FTaskName comes back with "rep".
TEST_F(FilterPresets, ApplyingAPresetKeepsTheCategoryCondition) {
    categoryCondition().AddKey("{OLD}", "");
    condition<TTMFilterItemField_String>("FTaskName").SetText("rep");
    filters.SaveAsPreset("Reports");
    // Clear(false) leaves the pinned category condition in place with its {OLD} key, which is why
    // that key is removed explicitly next.
    work().Clear(false);
    categoryCondition().RemoveKey("{OLD}");
    categoryCondition().AddKey("{NEW}", "");
    arrayCondition("FPriority").AddKey("5", "Urgent");
    log.clear();

    filters.ApplyPreset(0);
    EXPECT_EQ(categoryCondition().FirstKey(), "{NEW}");
    EXPECT_TRUE(categoryCondition().GetPinned());
    EXPECT_EQ(work().FindField("FPriority"), nullptr);
    EXPECT_EQ(condition<TTMFilterItemField_String>("FTaskName").GetText(), "rep");
    // The applied work item now equals the preset under SameAsItem, because that comparison skips
    // the differing pinned condition.
    EXPECT_TRUE(work().SameAsItem(*filters.GetPreset(0)));
    EXPECT_EQ(log.back(), "|");
    // The events only have to end with a batch end and include a kind-15 entry; how many entries
    // come before that is left open.
    EXPECT_NE(std::find(log.begin(), log.end(), "15:"), log.end());
}

// SameAsItem compares the unpinned conditions with their keys and captions, and ignores pinned
// conditions and enabled flags. SameAs returns false for an object that is not a filter item. One
// extra condition, even an empty one, makes the two differ in both directions.
TEST_F(FilterPresets, SameAsItemIgnoresPinnedConditionsAndEnabled) {
    arrayCondition("FStatus").AddKey("1", "Open");
    dateCondition("FDueDate").SetMode(dfmRelative);
    filters.SaveAsPreset("P");
    ITMFilterItem& preset = *filters.GetPreset(0);

    categoryCondition().AddKey("{C}", "");
    arrayCondition("FStatus").SetEnabled(false);
    EXPECT_TRUE(work().SameAsItem(preset));
    EXPECT_TRUE(preset.SameAs(work()));
    EXPECT_FALSE(preset.SameAs(filters)); // not a filter item

    // AddKey on the existing key "1" replaces its caption, so "Opened" against the preset's "Open"
    // breaks equality; the next line restores it.
    arrayCondition("FStatus").AddKey("1", "Opened"); // captions count
    EXPECT_FALSE(work().SameAsItem(preset));
    arrayCondition("FStatus").AddKey("1", "Open");
    // condition<> creates FDone because it is absent, so the work item gains a condition the
    // preset lacks.
    condition<TTMFilterItemField_Integer>("FDone"); // one more condition, even an empty one
    EXPECT_FALSE(work().SameAsItem(preset));
    EXPECT_FALSE(preset.SameAsItem(work()));
}

// ReplacePreset overwrites the preset's conditions with the work item's in place. The object, its
// id, its name and its position all stay, and the log shows a kind-18 entry with that id instead
// of the kind 19 a save posts.
TEST_F(FilterPresets, ReplaceKeepsIdentityAndPosition) {
    filters.SaveAsPreset("first");
    filters.SaveAsPreset("second");
    ITMFilterItem* second = filters.GetPreset(1);
    const std::string id = second->GetId();
    arrayCondition("FStatus").AddKey("2", "Waiting");
    log.clear();

    filters.ReplacePreset(1);
    EXPECT_EQ(filters.GetPreset(1), second);
    EXPECT_EQ(second->GetId(), id);
    EXPECT_EQ(second->GetName(), "second");
    EXPECT_TRUE(second->SameAsItem(work()));
    EXPECT_EQ(log, (Log{"15:", "18:" + id, "|"}));
}

// Deleting shifts the later presets down one place. GetPreset answers nullptr for any index out of
// range, including -1, whereas Apply, Delete and Replace assert on such an index.
TEST_F(FilterPresets, DeleteMovesTheFollowingPresetsUp) {
    filters.SaveAsPreset("a");
    filters.SaveAsPreset("b");
    filters.SaveAsPreset("c");
    const std::string idA = filters.GetPreset(0)->GetId();
    log.clear();

    // A delete posts only the kind-17 entry with the deleted id and a batch end, with no work-item
    // change entry.
    filters.DeletePreset(0);
    EXPECT_EQ(log, (Log{"17:" + idA, "|"}));
    EXPECT_EQ(filters.GetPresetCount(), 2);
    EXPECT_EQ(filters.GetPreset(0)->GetName(), "b");
    // After the first delete "b" is at 0 and "c" at 1, so these two calls empty the list.
    filters.DeletePreset(1);
    filters.DeletePreset(0);
    EXPECT_EQ(filters.GetPresetCount(), 0);
    EXPECT_EQ(filters.GetPreset(0), nullptr);
    EXPECT_EQ(filters.GetPreset(-1), nullptr);
}

// With one preset, -1 and 1 both fall outside the range. Each of the three calls throws
// EAssertionFailed before changing anything: no event is posted, and IsIdle shows that no update
// bracket was left open.
TEST_F(FilterPresets, PresetIndexOutOfRangeIsAnAssertionThatChangesNothing) {
    filters.SaveAsPreset("only");
    arrayCondition("FStatus").AddKey("1", "");
    log.clear();
    for (int index : {-1, 1}) {
        EXPECT_THROW(filters.ApplyPreset(index), EAssertionFailed);
        EXPECT_THROW(filters.DeletePreset(index), EAssertionFailed);
        EXPECT_THROW(filters.ReplacePreset(index), EAssertionFailed);
    }
    EXPECT_EQ(filters.GetPresetCount(), 1);
    // The preset was saved before FStatus was added, so it holds no fields; a Replace that got
    // through would have copied FStatus into it.
    EXPECT_EQ(filters.GetPreset(0)->GetFieldCount(), 0);
    EXPECT_TRUE(log.empty());
    EXPECT_TRUE(facade.IsIdle());
}

// ClearAll deletes presets from the last to the first (kind 17 for b, then for a), then posts one
// work-item change, all in a single batch. What remains is only the pinned category condition,
// emptied of its keys.
TEST_F(FilterPresets, ClearAllDeletesPresetsLastFirstAndEmptiesPinnedConditions) {
    filters.SaveAsPreset("a");
    filters.SaveAsPreset("b");
    const std::string idA = filters.GetPreset(0)->GetId();
    const std::string idB = filters.GetPreset(1)->GetId();
    categoryCondition().AddKey("{C}", "");
    arrayCondition("FStatus").AddKey("1", "");
    log.clear();

    filters.ClearAll();
    EXPECT_EQ(log, (Log{"17:" + idB, "17:" + idA, "15:", "|"}));
    EXPECT_EQ(filters.GetPresetCount(), 0);
    ASSERT_EQ(work().GetFieldCount(), 1);
    EXPECT_TRUE(categoryCondition().GetPinned());
    EXPECT_TRUE(categoryCondition().IsEmpty());
}

// IsFieldEmpty matches names case-insensitively and treats a missing condition as empty.
// ClearField posts only when it empties something. SetAllEnabled skips pinned conditions, and
// Clear(true) removes even those.
TEST_F(FilterPresets, ItemEditingOperations) {
    auto& status = arrayCondition("FStatus");
    status.AddKey("1", "");
    condition<TTMFilterItemField_String>("FTaskName");
    EXPECT_TRUE(work().IsFieldEmpty("ftaskname"));
    EXPECT_TRUE(work().IsFieldEmpty("FMissing"));
    EXPECT_FALSE(work().IsFieldEmpty("FSTATUS"));
    log.clear();

    work().ClearField("FTaskName"); // already empty: nothing
    EXPECT_TRUE(log.empty());
    work().ClearField("fstatus");
    EXPECT_EQ(log, (Log{"15:", "|"}));
    // The three conditions are the fixture's pinned category condition, FStatus and FTaskName.
    EXPECT_EQ(work().GetFieldCount(), 3); // a cleared condition stays until the next rebuild

    work().SetAllEnabled(false);
    EXPECT_FALSE(work().GetAllEnabled());
    EXPECT_TRUE(categoryCondition().GetEnabled()); // pinned: untouched
    work().SetAllEnabled(true);
    EXPECT_TRUE(work().GetAllEnabled());

    work().RemoveField("FStatus");
    EXPECT_EQ(work().FindField("FStatus"), nullptr);
    // Unlike Clear(false), this removes the pinned category condition as well, leaving no
    // conditions.
    work().Clear(true);
    EXPECT_EQ(work().GetFieldCount(), 0);
}

// AddField asserts for an unknown class name and for a class that differs from the registry's
// entry. "fcategory" matches FCategory, whose class is the Array kind. The count stays at the one
// pinned category condition from set-up.
TEST_F(FilterPresets, PreconditionsAreAssertions) {
    EXPECT_THROW(work().AddField("TTMFilterItemField_Blob", "FX"), EAssertionFailed);
    EXPECT_THROW(work().AddField(kFilterFieldDateClass, "fcategory"), EAssertionFailed);
    EXPECT_EQ(work().GetFieldCount(), 1);

    auto& date = dateCondition("FDueDate");
    auto& array = arrayCondition("FStatus");
    EXPECT_THROW(date.SameAs(array), EAssertionFailed);
    EXPECT_THROW(date.Assign(array), EAssertionFailed);
    // The registry holds 11 entries, so 11 is the first index past the end.
    EXPECT_THROW(registry.GetItem(11), EAssertionFailed);
}

// A member setter opens a facade update bracket only when its value actually changes, and never
// posts a filter event itself. An editor instead calls NotifyChanged inside
// filters.BeginUpdate/EndUpdate, which yields one kind-15 entry when the bracket closes.
TEST_F(FilterPresets, MemberChangesBracketButDoNotAnnounce) {
    struct Views final : ITMFacadeListener {
        void BeforeSave(IByteStream*) override {}
        void AfterSave(IByteStream*) override {}
        void AfterLoad(IByteStream*, bool) override {}
        void BeginUpdate() override { ++begins; }
        void EndUpdate() override {}
        int begins = 0;
    } views;
    facade.AddListener(views);
    auto& date = dateCondition("FDueDate");
    date.SetMode(dfmRange);
    date.SetMode(dfmRange); // unchanged: no bracket
    date.SetShowEmpty(true);
    // The first SetMode and SetShowEmpty change values and open one bracket each; the repeated
    // SetMode does not.
    EXPECT_EQ(views.begins, 2);
    EXPECT_TRUE(log.empty());

    // An editor rebuilds the work item inside one bracket and announces once.
    filters.BeginUpdate();
    date.SetMode(dfmRelative);
    arrayCondition("FStatus").AddKey("0", "");
    filters.NotifyChanged();
    // NotifyChanged inside the open bracket holds its event back until EndUpdate.
    EXPECT_TRUE(log.empty());
    filters.EndUpdate();
    EXPECT_EQ(log, (Log{"15:", "|"}));
    facade.RemoveListener(views);
}

// FindByFieldName matches case-insensitively, returns a pointer into the same table that GetItem
// indexes, and returns nullptr for a name the table lacks.
TEST_F(FilterPresets, RegistryTable) {
    ASSERT_EQ(registry.GetCount(), 11);
    EXPECT_EQ(registry.GetItem(0).GetFieldName(), "FDone");
    EXPECT_EQ(registry.GetItem(5).GetCaption(), "Due Date");
    EXPECT_EQ(registry.GetItem(9).GetFieldName(), "FDateCompletted");
    const ITMFilterStructItem* category = registry.FindByFieldName("fcategory");
    ASSERT_NE(category, nullptr);
    EXPECT_EQ(category, &registry.GetItem(10));
    EXPECT_EQ(category->GetFieldClassName(), "TTMFilterItemField_Array");
    EXPECT_EQ(registry.FindByFieldName("FNote"), nullptr);
}

TEST_F(FilterPresets, DeletedCategoryLeavesTheCategoryCondition) {
    // The facade connects the category manager to the filter this way.
    auto& categories = *facade.GetCategoryManager();
    // The remover is the hook through which deleting a category clears that id from the filter's
    // category condition.
    categories.SetFilterCategoryKeyRemover([this](const std::string& id) { filters.ForgetCategoryKey(id); });
    ITMCategory& parent = categories.GetRoot().AddChild();
    ITMCategory& child = parent.AddChild();
    ITMCategory& other = categories.GetRoot().AddChild();
    const std::string parentId = parent.GetId();
    const std::string childId = child.GetId();
    const std::string otherId = other.GetId();
    categoryCondition().AddKey(parentId, "");
    categoryCondition().AddKey(childId, "");
    categoryCondition().AddKey(otherId, "");
    log.clear();

    // Deleting the parent also removes its child, so the keys for both are forgotten while the
    // unrelated category's key stays.
    categories.GetRoot().DeleteChild(parent.GetPosition());
    EXPECT_FALSE(categoryCondition().HasKey(parentId));
    EXPECT_FALSE(categoryCondition().HasKey(childId));
    EXPECT_TRUE(categoryCondition().HasKey(otherId));
    EXPECT_EQ(log, (Log{"15:", "|", "15:", "|"})); // no bracket open: one batch per forgotten key

    log.clear();
    categories.GetRoot().AddChild();
    // Forgetting an id that the category condition does not hold posts nothing.
    categories.GetRoot().DeleteChild(1); // a category the condition never held
    EXPECT_TRUE(log.empty());
    // Detaches the callback, which reaches into filters, from the facade's category manager;
    // facade is declared before filters, so it is destroyed after them.
    categories.SetFilterCategoryKeyRemover(nullptr);
}

} // namespace
} // namespace qel::test
