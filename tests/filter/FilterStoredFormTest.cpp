/*
 * Tests the filter manager's stored form. A record written by WriteTo is read back into a separate
 * Model, and hand-made records, built byte by byte by writeField, writeItem and managerRecord, pin
 * down what each database version carries: HideEmpty from 20 and ShowEmpty from 22. readInto puts
 * an archive into reading mode at a given version and returns the bytes left over, so zero means
 * the reader consumed exactly the record. Further cases cover key normalisation and the pinned
 * category condition, check that every kind of damaged record throws EReadError while leaving the
 * manager's stored form unchanged and posting no events, and check that a legacy TTMFilter record
 * is skipped as a whole.
 */
#include "FilterFixture.h"
#include "base/Errors.h"
#include "base/Guid.h"
#include "filter/TMFilter.h"
#include "storage/ByteStream.h"
#include "storage/TMArch.h"

#include <cstdint>
#include <functional>
#include <optional>

namespace qel::test {
namespace {

using Bytes = std::vector<std::uint8_t>;
// Fixed identifier texts let hand-made records and checks compare ids exactly. kId1 serves as the
// manager id, the work item id and every field id.
constexpr char kId1[] = "{11111111-1111-1111-1111-111111111111}";
constexpr char kId2[] = "{22222222-2222-2222-2222-222222222222}";
constexpr char kCategoryId[] = "{CA7E0000-0000-4000-8000-000000000001}";

// Writes archive primitives into memory.
struct Writer {
    // The archive must be set to writing before any primitive is written into the stream.
    Writer() { arch.SetDirection(EArchDirection::Writing); }
    Bytes bytes() const { return stream.data(); }
    TMemoryStream stream;
    TTMArch arch{stream};
};

// Gives the manager's whole stored form as bytes; tests use it both as a record to load and to
// compare states before and after a read.
Bytes written(const TTMFilterManager& manager) {
    Writer w;
    manager.WriteTo(w.arch);
    return w.bytes();
}

// Reads the record as a database file of the given version carries it; returns the bytes left.
std::uint64_t readInto(TTMFilterManager& manager, const Bytes& bytes, std::int32_t version) {
    // Copies the bytes into the stream's own buffer, so the caller's vector is left as it was.
    TMemoryStream stream{Bytes(bytes)};
    TTMArch arch(stream);
    arch.SetDirection(EArchDirection::Reading);
    // The version decides which optional members the reader expects, the same rule writeField
    // follows when writing.
    arch.SetVersion(version);
    manager.ReadFrom(arch);
    return stream.Remaining();
}

// A second, independent model to load into.
struct Model {
    // Set up like the fixture but on its own facade, so loading into it leaves the fixture's state
    // free to compare against.
    Model() { setUpFilterModel(filters, registry, provider); }
    TTMFacade facade;
    TTMFilterValueProvider provider{facade};
    TTMFilterManager filters{&facade};
    TTMFilterStruct registry{&facade};
};

// Hand-made records, byte by byte as the format lays them out.
struct FieldRecord {
    std::string_view className;
    std::string_view name;
    bool pinned = false;
    std::int32_t keyCount = 1;  // Array: the stored entry count (one entry is written)
    std::string_view key = "1"; // Array: the key of that entry
};

// Writes the class name, the field id, the name, a byte of 1, the pinned byte and then the class's
// own payload. The Array payload always writes exactly one key-and-caption pair whatever keyCount
// says, so any other count gives a record whose count disagrees with its entries.
void writeField(TTMArch& a, std::int32_t version, const FieldRecord& f) {
    a.WriteString(f.className);
    a.WriteString(kId1);
    a.WriteString(f.name);
    a.WriteByte(1);
    a.WriteByte(f.pinned ? 1 : 0);
    // Below version 20 the HideEmpty integer is left out, so the reader must not expect it there;
    // VersionRulesForHideEmptyAndShowEmpty checks that it then reads as false.
    if (f.className == kFilterFieldArrayClass) {
        if (version >= 20)
            a.WriteInt32(1); // HideEmpty
        a.WriteInt32(f.keyCount);
        a.WriteString(f.key);
        a.WriteString("Open");
    } else if (f.className == kFilterFieldDateClass) {
        // Mode, three date values, the relative period and the compare operator, then the
        // ShowEmpty byte only from version 22.
        a.WriteInt32(dfmRange);
        a.WriteDouble(at(2024, 3, 10, 18, 0));
        a.WriteDouble(at(2024, 3, 12, 8, 0));
        a.WriteDouble(at(2024, 3, 11));
        a.WriteInt32(rpNextWeek);
        a.WriteInt32(coGreater);
        if (version > 21)
            a.WriteByte(1); // ShowEmpty
    } else if (f.className == kFilterFieldIntegerClass) {
        // Integer payload: an int32 and a byte. Every other class, here the String kind, stores
        // just its text.
        a.WriteInt32(1);
        a.WriteByte(1);
    } else {
        a.WriteString("rep");
    }
}

// Writes the id, the name and the field count, then each field. storedCount overrides the count so
// that it can disagree with the fields that actually follow.
void writeItem(TTMArch& a, std::int32_t version, std::string_view id, std::string_view name,
               const std::vector<FieldRecord>& fields, std::optional<std::int32_t> storedCount = {}) {
    a.WriteString(id);
    a.WriteString(name);
    a.WriteInt32(storedCount.value_or(static_cast<std::int32_t>(fields.size())));
    for (const FieldRecord& f : fields)
        writeField(a, version, f);
}

// A pinned category condition holding kCategoryId, an FStatus Array and an FDueDate Date
// condition.
const std::vector<FieldRecord> kWorkFields = {
    {kFilterFieldArrayClass, "FCategory", true, 1, kCategoryId},
    {kFilterFieldArrayClass, "FStatus"},
    {kFilterFieldDateClass, "FDueDate"},
};
// The preset uses each of the four field classes once, so every payload layout gets read.
const std::vector<FieldRecord> kPresetFields = {
    {kFilterFieldArrayClass, "FPriority"},
    {kFilterFieldDateClass, "FDateCreated"},
    {kFilterFieldIntegerClass, "FDone"},
    {kFilterFieldStringClass, "FTaskName"},
};

// Writes the manager id, an empty string, the work item and the preset count, then always exactly
// one preset, whatever presetCount says.
Bytes managerRecord(std::int32_t version, const std::vector<FieldRecord>& workFields = kWorkFields,
                    const std::vector<FieldRecord>& presetFields = kPresetFields,
                    std::int32_t presetCount = 1) {
    Writer w;
    w.arch.WriteString(kId1);
    w.arch.WriteString("");
    writeItem(w.arch, version, kId1, "WorkItem", workFields);
    w.arch.WriteInt32(presetCount);
    writeItem(w.arch, version, kId2, "Preset", presetFields);
    return w.bytes();
}

using FilterStoredForm = FilterFixture;
using Log = std::vector<std::string>;

// Every member is moved off its default, and the two presets differ: only "Mine" has the disabled
// FTaskName. Reading at version 22 must consume every byte and writing again must give the same
// bytes, so each stored member survives the round trip.
TEST_F(FilterStoredForm, RoundTripKeepsEveryConditionAndIdentifier) {
    categoryCondition().AddKey(kCategoryId, "");
    auto& status = arrayCondition("FStatus");
    status.AddKey("3", "Put On Hold");
    status.SetHideEmpty(1);
    auto& due = dateCondition("FDueDate");
    due.SetMode(dfmOneDate);
    due.SetCompareOp(coLessOrEqual);
    due.SetDateValue(at(2024, 6, 1));
    due.SetDateFrom(at(2024, 1, 2, 3, 4));
    due.SetRelativePeriod(rpLastYear);
    due.SetShowEmpty(true);
    auto& name = condition<TTMFilterItemField_String>("FTaskName");
    name.SetText("Weekly");
    name.SetEnabled(false);
    condition<TTMFilterItemField_Integer>("FDone").SetHasValue(true);
    filters.SaveAsPreset("Mine");
    // Removing FTaskName before the second save gives the two presets different contents.
    work().RemoveField("FTaskName");
    filters.SaveAsPreset("Other");
    const Bytes saved = written(filters);

    Model loaded;
    // Version 22 carries both optional members; a result of zero left-over bytes means nothing was
    // skipped or over-read.
    EXPECT_EQ(readInto(loaded.filters, saved, 22), 0u);
    EXPECT_EQ(written(loaded.filters), saved);
    EXPECT_EQ(loaded.filters.GetId(), filters.GetId());
    ASSERT_EQ(loaded.filters.GetPresetCount(), 2);
    EXPECT_EQ(loaded.filters.GetPreset(0)->GetId(), filters.GetPreset(0)->GetId());
    EXPECT_EQ(loaded.filters.GetPreset(1)->GetName(), "Other");
    const TTMFilterItem& work2 = loaded.filters.GetWorkItem();
    EXPECT_TRUE(work2.FindField("FCategory")->GetPinned());
    EXPECT_TRUE(work2.SameAsItem(work()));
    EXPECT_FALSE(loaded.filters.GetPreset(0)->FindField("FTaskName")->GetEnabled());
    const auto& due2 = dynamic_cast<const TTMFilterItemField_Date&>(*work2.FindField("FDueDate"));
    EXPECT_TRUE(due2.GetShowEmpty());
    EXPECT_EQ(due2.GetCompareOp(), coLessOrEqual);
}

// Each version's record holds only the members that version carries. HideEmpty therefore reads
// true only from version 20 and ShowEmpty only from 22, and the members read after them still
// match at every version, so the reader skips exactly the absent members.
TEST_F(FilterStoredForm, VersionRulesForHideEmptyAndShowEmpty) {
    for (std::int32_t version : {19, 20, 21, 22, 23}) {
        SCOPED_TRACE(version);
        Model model;
        EXPECT_EQ(readInto(model.filters, managerRecord(version), version), 0u);
        const TTMFilterItem& w = model.filters.GetWorkItem();
        const TTMFilterItem& p = *model.filters.GetPreset(0);
        EXPECT_EQ(dynamic_cast<TTMFilterItemField_Array&>(*w.FindField("FStatus")).GetHideEmpty(),
                  version >= 20);
        EXPECT_EQ(dynamic_cast<TTMFilterItemField_Array&>(*p.FindField("FPriority")).GetHideEmpty(),
                  version >= 20);
        EXPECT_EQ(dynamic_cast<TTMFilterItemField_Date&>(*w.FindField("FDueDate")).GetShowEmpty(),
                  version >= 22);
        const auto& created = dynamic_cast<TTMFilterItemField_Date&>(*p.FindField("FDateCreated"));
        EXPECT_EQ(created.GetShowEmpty(), version >= 22);
        EXPECT_EQ(created.GetMode(), dfmRange);
        EXPECT_EQ(created.GetRelativePeriod(), rpNextWeek);
        EXPECT_EQ(p.GetId(), kId2);
        EXPECT_EQ(dynamic_cast<TTMFilterItemField_String&>(*p.FindField("FTaskName")).GetText(), "rep");
    }
}

// A load into a manager that already has state deletes the old preset (kind 17 with its id) and
// posts one work-item change, in a single batch. The work item then takes the stored id and the
// stored category condition.
TEST_F(FilterStoredForm, LoadingReplacesTheStateAndAnnouncesTheReset) {
    filters.SaveAsPreset("old");
    const std::string oldId = filters.GetPreset(0)->GetId();
    categoryCondition().AddKey("{C}", "");
    log.clear();

    readInto(filters, managerRecord(22), 22);
    EXPECT_EQ(log, (Log{"17:" + oldId, "15:", "|"}));
    EXPECT_EQ(filters.GetPresetCount(), 1);
    EXPECT_EQ(work().GetId(), kId1);
    EXPECT_EQ(categoryCondition().FirstKey(), kCategoryId); // the stored category condition
    EXPECT_TRUE(categoryCondition().GetPinned());
}

// Category (FCategory) and resource (FAssignment) keys are normalised as identifiers: a GUID text
// is upper-cased, any other text goes through identifierFromText, and an empty key stays empty.
// FStatus keys are kept exactly as stored, even when they look like a GUID.
TEST_F(FilterStoredForm, KeysOfResourceAndCategoryConditionsAreReadAsIdentifiers) {
    // The keys as a damaged or edited file may hold them, and as each condition takes them.
    const std::string lowerGuid = "{ca7e0000-0000-4000-8000-00000000000b}";
    const std::string upperGuid = "{CA7E0000-0000-4000-8000-00000000000B}";
    struct Case {
        std::string_view name;
        std::string_view stored;
        std::string key;
    } cases[] = {
        {"FCategory", "cat-7", identifierFromText("cat-7")},
        {"FCategory", lowerGuid, upperGuid},
        {"FCategory", "", ""},
        {"FAssignment", "res-7", identifierFromText("res-7")},
        {"FAssignment", lowerGuid, upperGuid},
        // Other keys are no identifiers: status numbers stay as stored.
        {"FStatus", "1", "1"},
        {"FStatus", lowerGuid, lowerGuid},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + std::string(c.stored));
        Model model;
        // The same field list is written for both the work item and the preset, and the loop
        // checks both.
        const std::vector<FieldRecord> fields = {{kFilterFieldArrayClass, c.name, false, 1, c.stored}};
        EXPECT_EQ(readInto(model.filters, managerRecord(22, fields, fields), 22), 0u);
        for (const TTMFilterItem* item : {&model.filters.GetWorkItem(), model.filters.GetPreset(0)}) {
            const auto& keys =
                dynamic_cast<const TTMFilterItemField_Array&>(*item->FindField(c.name)).GetKeys();
            EXPECT_EQ(keys, (TTMFilterItemField_Array::TKeyMap{{c.key, "Open"}}));
        }
    }
}

// When the stored work item lacks the category condition, the reader adds it pinned and empty
// after the stored conditions: FStatus sits at index 0 and the count is 2. The fixture's {C} key
// does not survive the load.
TEST_F(FilterStoredForm, ARecordWithoutTheCategoryConditionKeepsItPinned) {
    categoryCondition().AddKey("{C}", "");
    readInto(filters, managerRecord(22, {{kFilterFieldArrayClass, "FStatus"}}), 22);
    ASSERT_EQ(work().GetFieldCount(), 2);
    EXPECT_EQ(work().GetField(0)->GetName(), "FStatus");
    EXPECT_TRUE(categoryCondition().GetPinned());
    EXPECT_TRUE(categoryCondition().IsEmpty());
}

// Each damaged record must throw EReadError, leave the stored form byte-for-byte as it was and
// post no event, and the facade must end idle. The cases cover unknown classes, one name stored
// twice with different case, negative or huge counts, 257 conditions, and every proper prefix of a
// valid record.
TEST_F(FilterStoredForm, DamagedRecordsFailCleanlyAndChangeNothing) {
    // The record ends right after the preset count, so no preset follows whatever count is given.
    const auto withPresetCount = [](std::int32_t count) {
        Writer w;
        w.arch.WriteString(kId1);
        w.arch.WriteString("");
        writeItem(w.arch, 22, kId1, "WorkItem", kWorkFields);
        w.arch.WriteInt32(count);
        return w.bytes();
    };
    // The stored field count disagrees with the three fields written; a preset count of 0 follows.
    const auto withFieldCount = [](std::int32_t count) {
        Writer w;
        w.arch.WriteString(kId1);
        w.arch.WriteString("");
        writeItem(w.arch, 22, kId1, "WorkItem", kWorkFields, count);
        w.arch.WriteInt32(0);
        return w.bytes();
    };
    // 257 distinct String conditions, as a record holding more conditions than a filter takes.
    std::vector<std::string> manyNames;
    for (int i = 0; i < 257; ++i)
        manyNames.push_back("F" + std::to_string(i));
    std::vector<FieldRecord> manyFields;
    for (const std::string& n : manyNames)
        manyFields.push_back({kFilterFieldStringClass, n});
    struct Case {
        const char* what;
        Bytes bytes;
    };
    std::vector<Case> cases = {
        {"unknown class in the work item", managerRecord(22, {{"TTMFilterItemField_Blob", "FStatus"}})},
        {"unknown class in a preset", managerRecord(22, kWorkFields, {{"TTMFilterItemField", "FDone"}})},
        {"field stored twice",
         managerRecord(22, kWorkFields,
                       {{kFilterFieldStringClass, "FTaskName"}, {kFilterFieldStringClass, "ftaskname"}})},
        {"absurd key count", managerRecord(22, {{kFilterFieldArrayClass, "FStatus", false, 0x40000000}})},
        {"negative key count", managerRecord(22, {{kFilterFieldArrayClass, "FStatus", false, -1}})},
        {"absurd preset count", withPresetCount(0x7fffffff)},
        {"negative preset count", withPresetCount(-2)},
        {"absurd field count", withFieldCount(0x7fffffff)},
        {"negative field count", withFieldCount(-1)},
        {"more conditions than a filter holds", managerRecord(22, manyFields)},
    };
    const Bytes valid = managerRecord(22);
    // Every length from 0 to one byte short of the full record, so the stream is cut at each
    // possible point.
    for (std::size_t length = 0; length < valid.size(); ++length)
        cases.push_back(
            {"truncated", Bytes(valid.begin(), valid.begin() + static_cast<std::ptrdiff_t>(length))});

    // A preset, a category key and an FStatus key give the manager state that a partly applied
    // read would visibly disturb.
    filters.SaveAsPreset("kept");
    categoryCondition().AddKey("{C}", "");
    arrayCondition("FStatus").AddKey("2", "");
    const Bytes before = written(filters);
    log.clear();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.what) + ", " + std::to_string(c.bytes.size()) + " bytes");
        EXPECT_THROW(readInto(filters, c.bytes, 22), EReadError);
        // Comparing the whole stored form catches any member changed before the error surfaced.
        EXPECT_EQ(written(filters), before);
    }
    EXPECT_TRUE(log.empty());
    EXPECT_TRUE(facade.IsIdle());
}

// A legacy TTMFilter record at version 15 holds a byte, a double, a byte, a count and that many
// strings. ReadFrom must consume all of it so that the next int32 read is the marker written after
// it. A negative count, a huge count with one string and a count of 3 with only 2 strings all
// throw EReadError.
TEST(LegacyFilter, RecordIsSkippedAndDamageIsAReadError) {
    const auto record = [](std::int32_t count, int strings) {
        Writer w;
        w.arch.WriteByte(1);
        w.arch.WriteDouble(45000.5);
        w.arch.WriteByte(0);
        w.arch.WriteInt32(count);
        for (int i = 0; i < strings; ++i)
            w.arch.WriteString("text");
        w.arch.WriteInt32(0x12345678); // what follows in the file
        return w.bytes();
    };
    const auto read = [](const Bytes& bytes) {
        TMemoryStream stream{Bytes(bytes)};
        TTMArch arch(stream);
        arch.SetVersion(15);
        TTMFilter().ReadFrom(arch);
        return arch.ReadInt32();
    };
    EXPECT_EQ(read(record(2, 2)), 0x12345678);
    EXPECT_EQ(read(record(0, 0)), 0x12345678);
    EXPECT_THROW(read(record(-1, 0)), EReadError);
    EXPECT_THROW(read(record(0x7fffffff, 1)), EReadError);
    EXPECT_THROW(read(record(3, 2)), EReadError);
}

} // namespace
} // namespace qel::test
