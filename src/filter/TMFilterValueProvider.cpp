#include "filter/TMFilterValueProvider.h"

#include "base/Errors.h"
#include "filter/TMFilterManager.h"
#include "model/TMAssignment.h"
#include "model/TMCategory.h"
#include "model/TMInterface.h"

namespace qel {

namespace {

// Fibonacci hashing of a task's address (its low bits are alignment): the top bits choose the slot,
// bits 16 to 31 give the tag.
std::uint64_t addressHash(const ITMTask* task) {
    return (static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(task)) >> 4) * 0x9E3779B97F4A7C15ull;
}

} // namespace

TFilterValue TTMFilterValueProvider::ValueOf(const ITMTask& task, ETaskFilterField field) {
    switch (field) {
    case ETaskFilterField::Done:
        return std::int32_t{task.GetDone() ? 1 : 2};
    case ETaskFilterField::Status:
        return std::int32_t{task.GetStatus()};
    case ETaskFilterField::Priority:
        return std::int32_t{task.GetPriority()};
    case ETaskFilterField::Assignment: {
        if (m_passReady) {
            const std::size_t slot = passSlotOf(&task);
            if (m_passTags[slot] == 0)
                return {};
            const TPassRange& range = m_passRanges[slot];
            return TFilterTextList(m_passIds.data() + range.First, range.Count);
        }
        const ITMAssignmentManager* assignments = m_facade.GetAssignmentManager();
        if (!assignments)
            return {};
        assignments->ResourcesOfTask(task, m_resources);
        if (m_resources.empty())
            return {};
        m_resourceIds.clear();
        for (const ITMResource* resource : m_resources)
            m_resourceIds.emplace_back(resource->GetId());
        return TFilterTextList(m_resourceIds);
    }
    case ETaskFilterField::TaskName:
        return std::string_view(task.GetName());
    case ETaskFilterField::Category:
        if (const ITMCategory* category = task.GetCategory())
            return std::string_view(category->GetId());
        return {};
    case ETaskFilterField::DueDate:
        if (!task.GetIsDueDate())
            return {};
        return task.GetDueDate();
    case ETaskFilterField::DateCreated:
        return task.GetDateCreated();
    case ETaskFilterField::DateOpened:
        if (task.GetStatus() == tsCreated)
            return {};
        return task.GetDateOpened();
    case ETaskFilterField::DateCompleted:
        if (!task.GetDone())
            return {};
        return task.GetDateCompleted();
    case ETaskFilterField::DateModified:
        return task.GetDateModified();
    case ETaskFilterField::Unknown:
        break;
    }
    return {};
}

void TTMFilterValueProvider::InstallIn(TTMFilterManager& manager) {
    manager.SetValueProvider([this](const ITMTask& task, const ITMFilterItem&,
                                    const TTMFilterItemField& field,
                                    TFilterValue& value) { value = ValueOf(task, field.GetTaskField()); },
                             [this](const ITMFilterItem* item) {
                                 if (item)
                                     BeginPass(*item);
                                 else
                                     EndPass();
                             });
}

void TTMFilterValueProvider::BeginPass(const ITMFilterItem& item) {
    m_passReady = false;
    // Only a condition that is evaluated asks for the value (see TTMFilterItemField::Evaluate).
    bool testsAssignments = false;
    for (int i = 0; i < item.GetFieldCount() && !testsAssignments; ++i) {
        const auto* field = dynamic_cast<const TTMFilterItemField*>(item.GetField(i));
        testsAssignments = field && field->GetEnabled() && !field->IsEmpty() &&
                           field->GetTaskField() == ETaskFilterField::Assignment;
    }
    const ITMAssignmentManager* assignments = m_facade.GetAssignmentManager();
    if (!testsAssignments || !assignments)
        return;

    // The same identifiers in the same order as ResourcesOfTask gives them: the assignments that
    // have a resource, in list order. They are keyed by the task object they link, which is the
    // task ResourcesOfTask finds them for: the tasks of a list have distinct identifiers, and an
    // assignment is indexed under its task's identifier when the task is set.
    m_passLinks.clear();
    assignments->ForEachLink([this](const ITMTask* task, const ITMResource& resource) {
        m_passLinks.emplace_back(task, std::string_view(resource.GetId()));
    });
    m_passBits = 4;
    while ((std::size_t{1} << m_passBits) < 2 * m_passLinks.size())
        ++m_passBits;
    const std::size_t size = std::size_t{1} << m_passBits;
    m_passTags.assign(size, 0);
    m_passTasks.assign(size, nullptr);
    m_passRanges.assign(size, TPassRange{});
    // Count per task, then give each task its range of the identifier list, then fill the ranges.
    for (const auto& [task, id] : m_passLinks) {
        const std::size_t slot = passSlotOf(task);
        m_passTags[slot] = passTagOf(task);
        m_passTasks[slot] = task;
        ++m_passRanges[slot].Count;
    }
    std::uint32_t next = 0;
    for (TPassRange& range : m_passRanges) {
        range.First = next;
        next += range.Count;
        range.Count = 0;
    }
    m_passIds.resize(m_passLinks.size());
    for (const auto& [task, id] : m_passLinks) {
        TPassRange& range = m_passRanges[passSlotOf(task)];
        m_passIds[range.First + range.Count++] = id;
    }
    m_passReady = true;
}

void TTMFilterValueProvider::EndPass() {
    m_passReady = false;
    m_passLinks.clear();
    m_passIds.clear();
}

std::uint16_t TTMFilterValueProvider::passTagOf(const ITMTask* task) {
    return static_cast<std::uint16_t>((addressHash(task) >> 16) | 1);
}

std::size_t TTMFilterValueProvider::passSlotOf(const ITMTask* task) const {
    const std::uint16_t tag = passTagOf(task);
    const std::size_t mask = m_passTags.size() - 1;
    // The table is never full, so every probe run ends at a free slot.
    std::size_t slot = static_cast<std::size_t>(addressHash(task) >> (64 - m_passBits));
    while (m_passTags[slot] != 0 && (m_passTags[slot] != tag || m_passTasks[slot] != task))
        slot = (slot + 1) & mask;
    return slot;
}

void setUpFilterModel(TTMFilterManager& manager, ITMFilterStruct& registry,
                      TTMFilterValueProvider& provider) {
    provider.InstallIn(manager);
    fillFilterStruct(registry);
    const ITMFilterStructItem* category = registry.FindByFieldName(kFilterCategoryField);
    if (!category)
        assertionFailure("TMFacade", __LINE__);
    ITMFilterItem& work = manager.GetWorkItem();
    ITMFilterItemField* field = work.FindField(kFilterCategoryField);
    if (!field)
        field = &work.AddField(category->GetFieldClassName(), kFilterCategoryField);
    field->SetPinned(true);
}

} // namespace qel
