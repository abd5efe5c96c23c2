#pragma once

// A whole model for filter tests: the real facade with its managers, plus the filter manager, the
// field registry and the value provider set up the way the facade sets them up, and a recorder of
// the change events the filter model posts.

#include "database/TMFacade.h"
#include "filter/TMFilterManager.h"
#include "filter/TMFilterValueProvider.h"
#include "model/TMEvents.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace qel::test {

class FilterFixture : public ::testing::Test {
protected:
    FilterFixture() {
        setUpFilterModel(filters, registry, provider);
        events.OnEvent = [this](const TTMEvent& e) { log.push_back(std::to_string(e.Kind) + ":" + e.Text); };
        events.OnEndBatch = [this] { log.push_back("|"); };
        events.SetManager(&facade.GetEventManager());
    }

    ITMTask& newTask(const std::string& name = "Task") {
        ITMTask& task = facade.GetTaskManager()->NewTask();
        task.SetName(name);
        return task;
    }

    ITMTask& taskDue(TDateTime due) {
        ITMTask& task = newTask();
        task.SetDueDate(due);
        task.SetIsDueDate(true);
        return task;
    }

    TTMFilterItem& work() { return filters.GetWorkItem(); }

    // The work item's condition of the field, created with the kind the registry names.
    template <class Kind>
    Kind& condition(std::string_view fieldName) {
        ITMFilterItemField* field = work().FindField(fieldName);
        if (!field)
            field = &work().AddField(registry.FindByFieldName(fieldName)->GetFieldClassName(), fieldName);
        return dynamic_cast<Kind&>(*field);
    }

    TTMFilterItemField_Date& dateCondition(std::string_view fieldName) {
        return condition<TTMFilterItemField_Date>(fieldName);
    }
    TTMFilterItemField_Array& arrayCondition(std::string_view fieldName) {
        return condition<TTMFilterItemField_Array>(fieldName);
    }
    TTMFilterItemField_Array& categoryCondition() { return arrayCondition(kFilterCategoryField); }

    bool accepts(const ITMTask& task) const { return filters.EvaluateTask(task); }

    ScopedClock clock{at(2024, 5, 15, 12, 0)};
    ScopedFormatSettings formats;
    TTMFacade facade;
    // The provider outlives the manager that calls it.
    TTMFilterValueProvider provider{facade};
    TTMFilterManager filters{&facade};
    TTMFilterStruct registry{&facade};
    TTMEventListener events;
    // "kind:text" per event, "|" after every batch.
    std::vector<std::string> log;
};

} // namespace qel::test
