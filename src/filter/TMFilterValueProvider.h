#pragma once

// The facade's value provider: a task's value for each filterable field, as the filter conditions
// test it. It keeps scratch buffers for the assignment lists, so that evaluating many tasks
// allocates nothing once the buffers have grown.

#include "filter/TMFilterInterface.h"
#include "model/TMResource.h"

#include <string_view>
#include <vector>

namespace qel {

class ITMKernel;
class TTMFilterManager;
class ITMFilterStruct;

class TTMFilterValueProvider {
public:
    explicit TTMFilterValueProvider(ITMKernel& facade) : m_facade(facade) {}

    // The task's value of the field:
    //   "FDone"            1 when completed, 2 otherwise
    //   "FStatus"          the status number
    //   "FPriority"        the priority number
    //   "FAssignment"      the identifiers of the assigned resources; null when none is assigned
    //   "FTaskName"        the name
    //   "FCategory"        the category's identifier; null without a category
    //   "FDueDate"         the due date; null when the task has none
    //   "FDateCreated"     the creation date
    //   "FDateOpened"      the date opened; null while the status is still "Created"
    //   "FDateCompletted"  the completion date; null while the task is not completed
    //   "FDateModified"    the date of the last change
    // Any other field gives null. Texts and lists stay valid until the next call.
    TFilterValue ValueOf(const ITMTask& task, ETaskFilterField field);

    // Installs this provider in the filter manager. The provider must live as long as the manager
    // may evaluate.
    void InstallIn(TTMFilterManager& manager);

private:
    ITMKernel& m_facade;
    TResourceRefList m_resources;
    std::vector<std::string_view> m_resourceIds;
};

// The filter model's start-up, as the facade does it: installs the provider, fills the registry from
// its table, and adds the work item's category condition (of the class the registry names) pinned.
void setUpFilterModel(TTMFilterManager& manager, ITMFilterStruct& registry, TTMFilterValueProvider& provider);

} // namespace qel
