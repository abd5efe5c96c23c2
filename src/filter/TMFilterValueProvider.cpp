#include "filter/TMFilterValueProvider.h"

#include "base/Errors.h"
#include "filter/TMFilterManager.h"
#include "model/TMAssignment.h"
#include "model/TMCategory.h"
#include "model/TMInterface.h"

namespace qel {

TFilterValue TTMFilterValueProvider::ValueOf(const ITMTask& task, ETaskFilterField field) {
    switch (field) {
    case ETaskFilterField::Done:
        return std::int32_t{task.GetDone() ? 1 : 2};
    case ETaskFilterField::Status:
        return std::int32_t{task.GetStatus()};
    case ETaskFilterField::Priority:
        return std::int32_t{task.GetPriority()};
    case ETaskFilterField::Assignment: {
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
                                    TFilterValue& value) { value = ValueOf(task, field.GetTaskField()); });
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
