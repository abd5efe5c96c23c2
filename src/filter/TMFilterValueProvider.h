#pragma once

// The facade's value provider: a task's value for each filterable field, as the filter conditions
// test it. It keeps scratch buffers for the assignment lists, so that evaluating many tasks
// allocates nothing once the buffers have grown.
//
// A task's assignments are found through the assignment manager's index by task identifier text,
// which hashes and compares a 38-character text per task. When the filter manager judges a whole
// task list by a filter that tests the assignments, the provider instead reads every assignment once
// at the start of the run into a table by task object; each task then costs one pointer lookup.

#include "filter/TMFilterInterface.h"
#include "model/TMResource.h"

#include <cstdint>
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

    // The start of a run of the filter manager over a whole task list by the item: when the item
    // tests the assignments, the resource identifiers of every task are read at once. EndPass drops
    // them (the buffers are kept for the next run).
    void BeginPass(const ITMFilterItem& item);
    void EndPass();

private:
    // One task's resource identifiers: m_passIds[First, First + Count).
    struct TPassRange {
        std::uint32_t First = 0;
        std::uint32_t Count = 0;
    };
    // The table slot of the task: its own, or the free one where it would go.
    std::size_t passSlotOf(const ITMTask* task) const;
    // The never-zero tag of a task's slot.
    static std::uint16_t passTagOf(const ITMTask* task);

    ITMKernel& m_facade;
    TResourceRefList m_resources;
    std::vector<std::string_view> m_resourceIds;

    // The run's table by task object: open addressing with linear probing, 2^m_passBits slots, at
    // most half full. Each slot has a tag of the task's address hash (0: free) in a compact array
    // that stays in the cache, so a task without assignments (most of them, usually) is mostly told
    // apart there, without a read of the task and range arrays. m_passIds holds the identifiers task
    // by task, each task's in list order; m_passLinks the assignments while the table is built.
    bool m_passReady = false;
    int m_passBits = 4;
    std::vector<std::uint16_t> m_passTags;
    std::vector<const ITMTask*> m_passTasks;
    std::vector<TPassRange> m_passRanges;
    std::vector<std::string_view> m_passIds;
    std::vector<std::pair<const ITMTask*, std::string_view>> m_passLinks;
};

// The filter model's start-up, as the facade does it: installs the provider, fills the registry from
// its table, and adds the work item's category condition (of the class the registry names) pinned.
void setUpFilterModel(TTMFilterManager& manager, ITMFilterStruct& registry, TTMFilterValueProvider& provider);

} // namespace qel
