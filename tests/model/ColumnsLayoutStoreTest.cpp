/*
 * Tests the store of named column layouts. It checks that names match without regard to case, that
 * layouts are counted and indexed per view kind, and that a current layout is chosen per kind,
 * with change callbacks. It also checks that the store writes and reads a section through TTMArch
 * byte for byte, and that a rejected read leaves the existing layouts in place.
 */
#include "model/ColumnsLayoutStore.h"
#include "base/Errors.h"
#include "storage/TMArch.h"

#include <gtest/gtest.h>

namespace qel {
namespace {

TEST(ColumnsLayoutStore, NamesAreUniqueWithoutRegardToCase) {
    TSTColumnListList store;
    ASSERT_NE(store.AddNew("Default Task View Layout"), nullptr);
    EXPECT_EQ(store.AddNew("default task view LAYOUT"), nullptr);
    // Find hands back the stored layout itself, not a copy: the test compares addresses with
    // GetLayout(0).
    EXPECT_EQ(store.Find("DEFAULT TASK VIEW LAYOUT"), &store.GetLayout(0));
    EXPECT_FALSE(store.Remove("other"));
    // Remove matches names the same way as AddNew and Find, so a lower-case name still removes the
    // layout.
    EXPECT_TRUE(store.Remove("default task view layout"));
    EXPECT_EQ(store.GetCount(), 0);
}

TEST(ColumnsLayoutStore, FirstLayoutOfAKindBecomesCurrentWhenNeeded) {
    TSTColumnListList store;
    std::vector<std::int32_t> changes;
    store.SetOnChange([&](std::int32_t kind) { changes.push_back(kind); });
    TSTColumnList* resources = store.AddNew("R");
    resources->ViewKind = lvkResourceView;
    // AddNew gives a layout the task-view kind unless it is changed, which is why T1 and T2 count
    // as two task-view layouts.
    TSTColumnList* first = store.AddNew("T1");
    TSTColumnList* second = store.AddNew("T2");
    EXPECT_EQ(store.CountOfKind(lvkTaskView), 2);
    // Indices count only layouts of the kind: T2 is third in the store but second among task
    // views, because R is skipped.
    EXPECT_EQ(store.LayoutOfKind(lvkTaskView, 1), second);
    EXPECT_EQ(store.IndexOfKind(second, lvkTaskView), 1);
    // No current was set, so the first task-view layout is returned, and asking twice must not
    // pick another.
    EXPECT_EQ(store.GetCurrent(lvkTaskView), first);
    EXPECT_EQ(store.GetCurrent(lvkTaskView), first);
    store.SetCurrent(lvkTaskView, second);
    // The sequence so far must produce exactly two notifications, both for the task-view kind.
    EXPECT_EQ(changes, (std::vector<std::int32_t>{lvkTaskView, lvkTaskView}));
    store.Remove("T2");
    EXPECT_EQ(store.GetCurrent(lvkTaskView), first); // the removed current layout is forgotten
}

TEST(ColumnsLayoutStore, SectionRoundTripsByteForByte) {
    TSTColumnListList store;
    TSTColumnList* task = store.AddNew("Grouped");
    // Each column is given as name, visibility, a width-like number and group index; -1 and 0
    // differ only in group index.
    task->Columns = {{"gridTaskViewColumnTasksName", true, 240, -1},
                     {"gridTaskViewColumnTaskStatus", false, 80, 0}};
    task->SortList = {"2=1", "4=2"};
    TSTColumnList* resource = store.AddNew("People");
    resource->ViewKind = lvkResourceView;
    resource->Columns = {{"gridResourceView_Name", true, 120, -1}};
    store.SetCurrent(lvkResourceView, resource);

    TMemoryStream stream;
    TTMArch arch(stream);
    store.WriteTo(arch);
    // The bytes are captured before reading, because the same stream is rewound and read back
    // through the same archive.
    const auto bytes = stream.data();
    stream.Seek(0);
    TSTColumnListList loaded;
    loaded.ReadFrom(arch);
    ASSERT_EQ(loaded.GetCount(), 2);
    EXPECT_EQ(loaded.GetLayout(0).Columns[1].Name, "gridTaskViewColumnTaskStatus");
    EXPECT_FALSE(loaded.GetLayout(0).Columns[1].Visible);
    EXPECT_EQ(loaded.GetLayout(0).Columns[1].GroupIndex, 0);
    EXPECT_EQ(loaded.GetLayout(0).SortList, task->SortList);
    EXPECT_EQ(loaded.GetCurrent(lvkResourceView)->Name, "People");

    TMemoryStream again;
    TTMArch againArch(again);
    loaded.WriteTo(againArch);
    // Writing the loaded copy must give identical bytes, so no field, order or current selection
    // may be lost on the way.
    EXPECT_EQ(again.data(), bytes);
}

TEST(ColumnsLayoutStore, UnknownCurrentNameAndHostileCounts) {
    TMemoryStream stream;
    TTMArch arch(stream);
    // A section with no layouts and two names after the count; "Gone" names no layout.
    arch.WriteInt32(0);
    arch.WriteString("Gone");
    arch.WriteString("");
    stream.Seek(0);
    TSTColumnListList store;
    store.AddNew("kept until a read succeeds");
    // A read that succeeds replaces what the store held, so the earlier layout is dropped.
    store.ReadFrom(arch);
    EXPECT_EQ(store.GetCount(), 0);
    EXPECT_EQ(store.GetCurrent(lvkTaskView), nullptr);

    // A negative count and a count far larger than the stream can hold must both be rejected with
    // EReadError before the target is changed, so its one layout survives.
    for (std::int32_t count : {-1, 1'000'000'000}) {
        TMemoryStream bad;
        TTMArch badArch(bad);
        badArch.WriteInt32(count);
        bad.Seek(0);
        TSTColumnListList target;
        target.AddNew("survives");
        EXPECT_THROW(target.ReadFrom(badArch), EReadError) << count;
        EXPECT_EQ(target.GetCount(), 1);
    }
}

} // namespace
} // namespace qel
