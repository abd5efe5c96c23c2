/*
 * Keeps the filters: a work item, created first by the constructor, followed by the saved presets,
 * so preset i lives at m_items[i + 1]. Each item holds its conditions in order; edits run inside
 * update brackets that an item forwards to the manager and the manager to the facade, and changes
 * are announced through evFilterChanged and the preset events. Reading parses a whole record into
 * locals before replacing anything, so a damaged archive raises EReadError and leaves the state as
 * it was. EvaluateTasks runs the work item over every task inside a pass that fixes the current
 * day and brackets the pass hook. The registry (TTMFilterStruct) lists the fields the filter bar
 * offers.
 */
#include "filter/TMFilterManager.h"

#include "base/Clock.h"
#include "base/Errors.h"
#include "base/Text.h"
#include "model/TMEvents.h"
#include "model/TMInterface.h"
#include "storage/ArchiveCounts.h"
#include "storage/TMArch.h"

#include <algorithm>

namespace qel {

namespace {

// Names this unit in assertion failures.
constexpr std::string_view kUnit = "TMFilterManager";
constexpr std::string_view kWorkItemName = "WorkItem";

// The fewest bytes a stored record can take: a condition (class name, identifier and field name
// Strings, two Bytes, the smallest kind part of 4 bytes) and a filter item (two Strings, a count).
constexpr std::uint64_t kMinFieldRecordBytes = 4 + 4 + 4 + 1 + 1 + 4;
// Two Strings (Id, Name) and a field count: 12 bytes, the bound for the preset count in ReadFrom.
constexpr std::uint64_t kMinItemRecordBytes = 4 + 4 + 4;
// The most conditions one stored filter may hold. The editors create at most one per registry field;
// the bound keeps the name lookups of a damaged file's filters (linear per condition) small.
constexpr std::int32_t kMaxFieldsPerItem = 256;

} // namespace

// ---------------------------------------------------------------------------------------------------
// TTMFilterItem

TTMFilterItem::~TTMFilterItem() = default;

// Any index outside 0..count-1, negative ones included, gives nullptr rather than asserting.
TTMFilterItemField* TTMFilterItem::GetField(int index) const {
    if (index < 0 || index >= GetFieldCount())
        return nullptr;
    return m_fields[static_cast<std::size_t>(index)].get();
}

// Pinned conditions count as enabled, so an item with no conditions, or only pinned ones, reports
// true.
bool TTMFilterItem::GetAllEnabled() const {
    return std::all_of(m_fields.begin(), m_fields.end(),
                       [](const auto& f) { return f->GetPinned() || f->GetEnabled(); });
}

// All SetEnabled calls share one update bracket; pinned conditions keep their state.
void TTMFilterItem::SetAllEnabled(bool enabled) {
    TTMScopedUpdate<TTMFilterItem> bracket(*this);
    for (const auto& field : m_fields)
        if (!field->GetPinned())
            field->SetEnabled(enabled);
}

ITMFilterManager& TTMFilterItem::GetManager() const {
    return m_manager;
}

// The caller starts with accepted true; evaluation stops at the first condition that rejects, so a
// false on entry evaluates nothing.
void TTMFilterItem::Evaluate(const ITMTask& task, bool& accepted) const {
    for (const auto& field : m_fields) {
        if (!accepted)
            return;
        field->Evaluate(task, accepted);
    }
}

bool TTMFilterItem::IsEmpty() const {
    return std::all_of(m_fields.begin(), m_fields.end(),
                       [](const auto& f) { return f->GetPinned() || f->IsEmpty(); });
}

// Walking backwards lets erase shift only entries already visited. evFilterChanged is posted even
// when nothing was removed.
void TTMFilterItem::Clear(bool all) {
    TTMScopedUpdate<TTMFilterItem> bracket(*this);
    if (all) {
        m_fields.clear();
    } else {
        for (auto i = m_fields.size(); i-- > 0;)
            if (!m_fields[i]->GetPinned())
                m_fields.erase(m_fields.begin() + static_cast<std::ptrdiff_t>(i));
    }
    m_manager.NotifyChanged();
}

// Linear, ASCII case ignored; the first match wins.
TTMFilterItemField* TTMFilterItem::FindField(std::string_view name) const {
    for (const auto& field : m_fields)
        if (asciiSameText(field->GetName(), name))
            return field.get();
    return nullptr;
}

// A duplicate name or an unknown class name is an assertion failure. The returned reference stays
// valid until that condition is erased, since each condition is a separate allocation.
TTMFilterItemField& TTMFilterItem::AddField(std::string_view className, std::string_view fieldName) {
    if (FindField(fieldName))
        assertionFailure(kUnit, __LINE__);
    auto field = createFilterItemField(className, *this);
    if (!field)
        assertionFailure(kUnit, __LINE__);
    field->SetName(std::string(fieldName));
    m_fields.push_back(std::move(field));
    return *m_fields.back();
}

bool TTMFilterItem::SameAs(const TTMBaseItem& object) const {
    const auto* other = dynamic_cast<const ITMFilterItem*>(&object);
    return other && SameAsItem(*other);
}

// Unlike ClearField, no bracket and no event; an unknown name is ignored.
void TTMFilterItem::RemoveField(std::string_view name) {
    const auto it = std::find_if(m_fields.begin(), m_fields.end(),
                                 [&](const auto& f) { return asciiSameText(f->GetName(), name); });
    if (it != m_fields.end())
        m_fields.erase(it);
}

// A missing or already empty condition returns early, so no event is posted.
void TTMFilterItem::ClearField(std::string_view name) {
    TTMFilterItemField* field = FindField(name);
    if (!field || field->IsEmpty())
        return;
    TTMScopedUpdate<TTMFilterItem> bracket(*this);
    field->Clear();
    m_manager.NotifyChanged();
}

bool TTMFilterItem::IsFieldEmpty(std::string_view name) const {
    const TTMFilterItemField* field = FindField(name);
    return !field || field->IsEmpty();
}

// The self check matters: Clear would destroy the very conditions about to be copied.
void TTMFilterItem::Assign(const ITMFilterItem& source, bool all) {
    if (&source == this)
        return;
    TTMScopedUpdate<TTMFilterItem> bracket(*this);
    Clear(all);
    for (int i = 0; i < source.GetFieldCount(); ++i) {
        const ITMFilterItemField& from = *source.GetField(i);
        if (!all && from.GetPinned())
            continue;
        // A condition that stayed here (a pinned one) keeps its place and its state: a damaged
        // preset that carries a non-pinned condition of the same field does not replace it.
        if (FindField(from.GetName()))
            continue;
        // The copy starts as an empty condition of the source's class; Assign then copies its
        // state.
        AddField(from.GetClassName(), from.GetName()).Assign(from);
    }
}

void TTMFilterItem::BeginUpdate() {
    m_manager.BeginUpdate();
}

void TTMFilterItem::EndUpdate() {
    m_manager.EndUpdate();
}

// Pinned conditions are skipped on both sides. Counting the other item's non-pinned ones catches
// conditions it has and this one lacks: here {A, B, pinned P}, there {A, B, C} gives 2 against 3,
// so false.
bool TTMFilterItem::SameAsItem(const ITMFilterItem& other) const {
    int count = 0;
    for (const auto& field : m_fields) {
        if (field->GetPinned())
            continue;
        ++count;
        const ITMFilterItemField* match = other.FindField(field->GetName());
        if (!match || !field->SameKind(*match) || !field->SameAs(*match))
            return false;
    }
    int otherCount = 0;
    for (int i = 0; i < other.GetFieldCount(); ++i)
        if (!other.GetField(i)->GetPinned())
            ++otherCount;
    return count == otherCount;
}

// The layout readRecord expects: Id, Name, count, then per condition its class name and its own
// record.
void TTMFilterItem::WriteTo(TTMArch& arch) const {
    arch.WriteString(GetId());
    arch.WriteString(GetName());
    arch.WriteInt32(GetFieldCount());
    for (const auto& field : m_fields) {
        arch.WriteString(field->GetClassName());
        field->WriteTo(arch);
    }
}

// Builds the conditions, owned by this item, without installing them; an unknown class, more than
// kMaxFieldsPerItem conditions or a repeated name throws EReadError and leaves the item untouched.
TTMFilterItem::TRecord TTMFilterItem::readRecord(TTMArch& arch) {
    TRecord record;
    record.Id = arch.ReadString();
    record.Name = arch.ReadString();
    const std::int32_t count = readRecordCount(arch, kMinFieldRecordBytes, "filter conditions");
    if (count > kMaxFieldsPerItem)
        throw EReadError("Too many conditions in one filter: " + std::to_string(count));
    for (std::int32_t i = 0; i < count; ++i) {
        const std::string className = arch.ReadString();
        auto field = createFilterItemField(className, *this);
        if (!field)
            throw EReadError("Unknown filter field class " + className);
        field->ReadFrom(arch);
        // Quadratic, but bounded: at most 256 conditions give 256 * 255 / 2 = 32640 name
        // comparisons.
        const bool repeated = std::any_of(record.Fields.begin(), record.Fields.end(), [&](const auto& f) {
            return asciiSameText(f->GetName(), field->GetName());
        });
        if (repeated)
            throw EReadError("Filter field " + field->GetName() + " is stored twice in one filter");
        record.Fields.push_back(std::move(field));
    }
    return record;
}

// Replaces everything without a bracket or event; callers use it on a fresh preset or inside their
// own bracket.
void TTMFilterItem::adopt(TRecord&& record) {
    SetId(record.Id);
    SetName(std::move(record.Name));
    m_fields = std::move(record.Fields);
}

// Clear(true) drops pinned conditions too, and posts evFilterChanged inside the bracket.
void TTMFilterItem::ReadFrom(TTMArch& arch) {
    TRecord record = readRecord(arch);
    TTMScopedUpdate<TTMFilterItem> bracket(*this);
    SetId(record.Id);
    SetName(record.Name);
    Clear(true);
    m_fields = std::move(record.Fields);
}

// ---------------------------------------------------------------------------------------------------
// TTMFilterManager

TTMFilterManager::TTMFilterManager(ITMKernel* facade) : ITMFilterManager(facade) {
    auto workItem = std::make_unique<TTMFilterItem>(*this);
    workItem->SetName(std::string(kWorkItemName));
    m_items.push_back(std::move(workItem));
}

TTMFilterManager::~TTMFilterManager() = default;

TTMFilterItem* TTMFilterManager::GetPreset(int index) const {
    if (index < 0 || index >= GetPresetCount())
        return nullptr;
    // The offset of one skips the work item.
    return m_items[static_cast<std::size_t>(index) + 1].get();
}

// Only non-pinned conditions are copied into the new preset, which is appended last, hence the
// returned index.
int TTMFilterManager::SaveAsPreset(std::string_view name) {
    TTMScopedUpdate<TTMFilterManager> bracket(*this);
    TTMFilterItem& preset = AddItem();
    preset.SetName(std::string(name));
    preset.Assign(GetWorkItem(), false);
    GetFacade().GetEventManager().PostEvent(evFilterPresetAdded, preset.GetId());
    return GetPresetCount() - 1;
}

// Assign with false keeps the work item's pinned conditions and their state.
void TTMFilterManager::ApplyPreset(int index) {
    const TTMFilterItem* preset = GetPreset(index);
    if (!preset)
        assertionFailure(kUnit, __LINE__);
    TTMScopedUpdate<TTMFilterManager> bracket(*this);
    GetWorkItem().Assign(*preset, false);
    NotifyChanged();
}

void TTMFilterManager::DeletePreset(int index) {
    if (!GetPreset(index))
        assertionFailure(kUnit, __LINE__);
    TTMScopedUpdate<TTMFilterManager> bracket(*this);
    // The event is posted while the preset still exists, so its id is still at hand.
    const auto position = m_items.begin() + 1 + index;
    GetFacade().GetEventManager().PostEvent(evFilterPresetDeleted, (*position)->GetId());
    m_items.erase(position);
}

void TTMFilterManager::ReplacePreset(int index) {
    TTMFilterItem* preset = GetPreset(index);
    if (!preset)
        assertionFailure(kUnit, __LINE__);
    TTMScopedUpdate<TTMFilterManager> bracket(*this);
    preset->Assign(GetWorkItem(), false);
    GetFacade().GetEventManager().PostEvent(evFilterPresetReplaced, preset->GetId());
}

void TTMFilterManager::NotifyChanged() {
    GetFacade().GetEventManager().PostEvent(evFilterChanged);
}

void TTMFilterManager::BeginUpdate() {
    GetFacade().BeginUpdate();
}

void TTMFilterManager::EndUpdate() {
    GetFacade().EndUpdate();
}

TTMFilterItem& TTMFilterManager::AddItem() {
    m_items.push_back(std::make_unique<TTMFilterItem>(*this));
    return *m_items.back();
}

// Presets go from the last so each index stays valid. Pinned conditions of the work item stay but
// lose their values.
void TTMFilterManager::ClearAll() {
    TTMScopedUpdate<TTMFilterManager> bracket(*this);
    for (int i = GetPresetCount(); i-- > 0;)
        DeletePreset(i);
    TTMFilterItem& work = GetWorkItem();
    work.Clear(false);
    for (int i = 0; i < work.GetFieldCount(); ++i)
        if (TTMFilterItemField* field = work.GetField(i); field->GetPinned())
            field->Clear();
}

// Mirrors ReadFrom: id, name, work item record, preset count, presets.
void TTMFilterManager::WriteTo(TTMArch& arch) const {
    arch.WriteString(GetId());
    arch.WriteString(GetName());
    GetWorkItem().WriteTo(arch);
    arch.WriteInt32(GetPresetCount());
    for (int i = 0; i < GetPresetCount(); ++i)
        GetPreset(i)->WriteTo(arch);
}

// Everything is read into locals first; a throw anywhere leaves the manager as it was.
void TTMFilterManager::ReadFrom(TTMArch& arch) {
    TTMFilterItem& work = GetWorkItem();
    const std::string id = arch.ReadString();
    std::string name = arch.ReadString();
    TTMFilterItem::TRecord workRecord = work.readRecord(arch);
    const std::int32_t presetCount = readRecordCount(arch, kMinItemRecordBytes, "filter presets");
    std::vector<std::unique_ptr<TTMFilterItem>> presets;
    for (std::int32_t i = 0; i < presetCount; ++i) {
        auto preset = std::make_unique<TTMFilterItem>(*this);
        preset->adopt(preset->readRecord(arch));
        presets.push_back(std::move(preset));
    }

    // Everything was read: replace the state.
    TTMScopedUpdate<TTMFilterManager> bracket(*this);
    // After this the work item holds only its pinned conditions.
    ClearAll();
    SetId(id);
    SetName(std::move(name));
    // The pinned conditions belong to the work item for good (the facade pins the category
    // condition once, at start-up); a record without one keeps it, empty.
    std::vector<std::unique_ptr<TTMFilterItemField>> keptPinned;
    // A pinned condition the record also carries is replaced by the record's version. The
    // moved-from slots left null here vanish when adopt replaces m_fields.
    for (auto& field : work.m_fields)
        if (field->GetPinned() &&
            std::none_of(workRecord.Fields.begin(), workRecord.Fields.end(),
                         [&](const auto& f) { return asciiSameText(f->GetName(), field->GetName()); }))
            keptPinned.push_back(std::move(field));
    work.adopt(std::move(workRecord));
    // Kept pinned conditions go after the record's conditions, with their values cleared by
    // ClearAll.
    for (auto& field : keptPinned)
        work.m_fields.push_back(std::move(field));
    for (auto& preset : presets)
        m_items.push_back(std::move(preset));
}

// Outside a pass each date condition asks CurrentDay, which reads today() on every call.
bool TTMFilterManager::EvaluateTask(const ITMTask& task) const {
    bool accepted = true;
    GetWorkItem().Evaluate(task, accepted);
    return accepted;
}

void TTMFilterManager::EvaluateTasks(const ITMTaskManager& tasks, std::vector<std::uint8_t>& accepted) {
    const int count = tasks.GetCount();
    // Every task starts accepted; with no conditions the run returns before the pass and the hook.
    accepted.assign(static_cast<std::size_t>(count), 1);
    const TTMFilterItem& work = GetWorkItem();
    if (work.GetFieldCount() == 0)
        return;
    // Fixes the day for the whole run, so a run crossing midnight judges every task by the same
    // day.
    TTMFilterEvaluationPass pass(*this);
    // The provider's preparation for this run is dropped however the run ends.
    struct THookScope {
        const TFilterPassHook& Hook;
        ~THookScope() {
            if (Hook)
                Hook(nullptr);
        }
    };
    // The copy is what the scope releases, even if m_passHook changes during the run. The scope
    // exists only after the preparation call returns, so a throwing preparation gets no release
    // call; hookScope is destroyed before pass.
    const TFilterPassHook hook = m_passHook;
    if (hook)
        hook(&work);
    const THookScope hookScope{hook};
    // Every task is a separate allocation, and evaluating one is a chain of dependent calls, so the
    // processor cannot overlap the memory loads of consecutive tasks by itself: the object of a task a
    // few positions ahead is requested early, while the current one is evaluated.
    constexpr int kLookAhead = 16;
    for (int i = 0; i < count; ++i) {
        // At i = 0 this requests two 64-byte lines of task 16 and, below, the name characters of
        // task 8; near the end the checks stop past the last task.
        if (i + kLookAhead < count) {
            const auto* ahead = reinterpret_cast<const char*>(&tasks.GetTask(i + kLookAhead));
            __builtin_prefetch(ahead);
            __builtin_prefetch(ahead + 64);
        }
        if (i + kLookAhead / 2 < count)
            __builtin_prefetch(tasks.GetTask(i + kLookAhead / 2).GetName().data());
        // Each task starts accepted.
        bool shown = true;
        work.Evaluate(tasks.GetTask(i), shown);
        accepted[static_cast<std::size_t>(i)] = shown ? 1 : 0;
    }
}

// Only an Array condition of the work item named kFilterCategoryField is touched; no event when
// the key is absent.
void TTMFilterManager::ForgetCategoryKey(std::string_view categoryId) {
    auto* condition = dynamic_cast<TTMFilterItemField_Array*>(GetWorkItem().FindField(kFilterCategoryField));
    if (!condition || !condition->HasKey(categoryId))
        return;
    TTMScopedUpdate<TTMFilterManager> bracket(*this);
    condition->RemoveKey(categoryId);
    NotifyChanged();
}

void TTMFilterManager::ProvideValue(const ITMTask& task, const ITMFilterItem& item,
                                    const TTMFilterItemField& field, TFilterValue& value) const {
    // Without a provider the value is left as the caller set it.
    if (m_provider)
        m_provider(task, item, field, value);
}

TDateTime TTMFilterManager::CurrentDay() const {
    return m_passDepth > 0 ? m_passDay : today();
}

// ---------------------------------------------------------------------------------------------------
// TTMFilterEvaluationPass

TTMFilterEvaluationPass::TTMFilterEvaluationPass(TTMFilterManager& manager) : m_manager(manager) {
    // Only the outermost pass reads today(); nested passes share its day.
    if (m_manager.m_passDepth++ == 0)
        m_manager.m_passDay = today();
}

TTMFilterEvaluationPass::~TTMFilterEvaluationPass() {
    --m_manager.m_passDepth;
}

// ---------------------------------------------------------------------------------------------------
// TTMFilterStruct

TTMFilterStructItem& TTMFilterStruct::GetItem(int index) const {
    // Out of range is an assertion failure, not nullptr.
    if (index < 0 || index >= GetCount())
        assertionFailure(kUnit, __LINE__);
    return *m_items[static_cast<std::size_t>(index)];
}

TTMFilterStructItem& TTMFilterStruct::Add(std::string_view fieldName, std::string_view className,
                                          std::string_view caption) {
    // Duplicates are not checked; FindByFieldName returns the first match.
    auto item = std::make_unique<TTMFilterStructItem>();
    item->SetFieldName(fieldName);
    item->SetFieldClassName(className);
    item->SetCaption(caption);
    m_items.push_back(std::move(item));
    return *m_items.back();
}

TTMFilterStructItem* TTMFilterStruct::FindByFieldName(std::string_view name) const {
    for (const auto& item : m_items)
        if (asciiSameText(item->GetFieldName(), name))
            return item.get();
    return nullptr;
}

void fillFilterStruct(ITMFilterStruct& registry) {
    // Registry order follows kFilterStructInfo.
    for (const TFilterStructInfo& info : kFilterStructInfo)
        registry.Add(info.FieldName, info.ClassName, info.Caption);
}

} // namespace qel
