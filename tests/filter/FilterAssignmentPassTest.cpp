// Refiltering the whole task list reads the assignments into a table by task object once per run;
// judging one task at a time looks them up by the task's identifier. Both must give the same
// verdicts, however the assignments changed in between.

#include "FilterFixture.h"

#include <functional>

namespace qel::test {
namespace {

class FilterAssignmentPass : public FilterFixture {
protected:
    FilterAssignmentPass() {
        for (int i = 0; i < 6; ++i)
            tasks.push_back(&newTask("t" + std::to_string(i)));
        for (const char* name : {"A", "B", "C"}) {
            ITMResource& resource = facade.GetResourceManager()->NewResource();
            resource.SetName(name);
            resources.push_back(&resource);
        }
        assignments().Assign(*tasks[1], *resources[0]);
        assignments().Assign(*tasks[2], *resources[1]);
        assignments().Assign(*tasks[3], *resources[0]);
        assignments().Assign(*tasks[3], *resources[1]);
        assignments().Assign(*tasks[4], *resources[2]);
    }

    TTMAssignmentManager& assignments() { return *facade.GetAssignmentManager(); }

    // For every HideEmpty and key combination of the array condition (and a text condition on the
    // same field), the run's verdicts equal those of per-task evaluation. Returns the run's verdicts,
    // one string per combination, so that a step can also be checked for taking effect.
    std::vector<std::string> checkPassAgainstPerTask() {
        struct Case {
            std::uint8_t hideEmpty;
            std::vector<int> keys; // resource indexes
        };
        const std::vector<Case> cases{
            {1, {}}, {0, {0}}, {1, {0}}, {0, {0, 1}}, {1, {0, 1}}, {0, {2}}, {1, {2}},
        };
        std::vector<std::string> all;
        const auto compare = [&](const std::string& label) {
            std::vector<std::uint8_t> verdicts;
            filters.EvaluateTasks(*facade.GetTaskManager(), verdicts);
            std::string pass;
            std::string single;
            for (int i = 0; i < facade.GetTaskManager()->GetCount(); ++i) {
                pass += verdicts[static_cast<std::size_t>(i)] ? '1' : '0';
                single += accepts(facade.GetTaskManager()->GetTask(i)) ? '1' : '0';
            }
            EXPECT_EQ(pass, single) << label;
            all.push_back(pass);
        };
        for (const Case& c : cases) {
            auto& condition = arrayCondition("FAssignment");
            condition.Clear();
            condition.SetHideEmpty(c.hideEmpty);
            std::string label = "HideEmpty " + std::to_string(c.hideEmpty) + ", keys";
            for (int key : c.keys) {
                condition.AddKey(resources[static_cast<std::size_t>(key)]->GetId(), "");
                label += " " + resources[static_cast<std::size_t>(key)]->GetName();
            }
            compare(label);
        }
        // A stored filter may test the field with a text condition: it sees the same identifiers.
        work().RemoveField("FAssignment");
        auto& text =
            dynamic_cast<TTMFilterItemField_String&>(work().AddField(kFilterFieldStringClass, "FAssignment"));
        text.SetText(resources[1]->GetId().substr(1, 8));
        compare("text condition");
        work().RemoveField("FAssignment");
        return all;
    }

    std::vector<ITMTask*> tasks;
    std::vector<ITMResource*> resources;
};

TEST_F(FilterAssignmentPass, RunAndSingleTaskVerdictsAgreeThroughAssignmentChanges) {
    std::vector<std::string> previous = checkPassAgainstPerTask();
    EXPECT_EQ(previous[2], "010100") << "HideEmpty 1, key A";

    const std::vector<std::pair<std::string, std::function<void()>>> steps{
        {"unassign and assign",
         [&] {
             assignments().Unassign(*tasks[3], *resources[0]);
             assignments().Assign(*tasks[5], *resources[0]);
         }},
        {"an assignment moved to another task, one without resource, one without task",
         [&] {
             assignments().GetAssignment(0)->SetTask(tasks[0]); // was t1/A
             assignments().NewAssignment().SetTask(tasks[1]);
             assignments().NewAssignment().SetResource(resources[2]);
         }},
        {"a task deleted", [&] { facade.GetTaskManager()->DeleteTaskAt(2); }},
        {"a task added and assigned", [&] { assignments().Assign(newTask("late"), *resources[1]); }},
        {"every assignment cleared", [&] { assignments().Clear(); }},
    };
    for (const auto& [what, change] : steps) {
        SCOPED_TRACE(what);
        change();
        std::vector<std::string> now = checkPassAgainstPerTask();
        EXPECT_NE(now, previous) << "the step changes some verdict";
        previous = std::move(now);
    }
}

TEST_F(FilterAssignmentPass, SingleTaskVerdictsAfterARunSeeLaterChanges) {
    auto& condition = arrayCondition("FAssignment");
    condition.SetHideEmpty(1);
    condition.AddKey(resources[0]->GetId(), "A");
    std::vector<std::uint8_t> verdicts;
    filters.EvaluateTasks(*facade.GetTaskManager(), verdicts);
    EXPECT_EQ(verdicts, (std::vector<std::uint8_t>{0, 1, 0, 1, 0, 0}));

    assignments().Assign(*tasks[0], *resources[0]);
    assignments().Unassign(*tasks[1], *resources[0]);
    EXPECT_TRUE(accepts(*tasks[0]));
    EXPECT_FALSE(accepts(*tasks[1]));
}

} // namespace
} // namespace qel::test
