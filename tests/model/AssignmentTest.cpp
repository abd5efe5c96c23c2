/*
 * Tests the assignment manager, which links tasks to resources, through a TTMFacade that owns the
 * task, resource and assignment managers. A ChangeLog listens to both the resource and the
 * assignment manager and writes every event with its position into one list, so the tests check
 * the order of notifications across the two managers as well as the positions. The fixture creates
 * tasks and resources through their managers and announces them, then drives Assign, Unassign,
 * deletions and queries. The last test replays random edits against a mirror list to check that
 * reported positions keep matching a plain vector.
 */
#include "base/Errors.h"
#include "database/TMFacade.h"

#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>

namespace qel {
namespace {

// Records what the resource and assignment listeners hear, in one sequence.
struct ChangeLog final : IResourceEventListener, IAssignmentEventListener {
    // One entry per event: its text, a space, then the reported position, e.g. "deleting b/Gone
    // 2".
    std::vector<std::string> lines;
    // An end not yet set is written as "-", which is how an assignment announced before it is
    // filled in shows as "-/-".
    static std::string describe(const ITMAssignment& a) {
        return (a.GetTask() ? a.GetTask()->GetName() : "-") + "/" +
               (a.GetResource() ? a.GetResource()->GetName() : "-");
    }
    void ResourceAdded(ITMResource& r, int p) override { add("resource added " + r.GetName(), p); }
    void ResourceDeleted(int p) override { add("resource deleted", p); }
    void ResourceDeleting(ITMResource& r, int p) override { add("resource deleting " + r.GetName(), p); }
    void ResourceChanged(ITMResource& r, int p) override { add("resource changed " + r.GetName(), p); }
    void AssignmentAdded(ITMAssignment& a, int p) override { add("added " + describe(a), p); }
    void AssignmentDeleted(int p) override { add("deleted", p); }
    void AssignmentDeleting(ITMAssignment& a, int p) override { add("deleting " + describe(a), p); }
    void AssignmentChanged(ITMAssignment& a, int p) override { add("changed " + describe(a), p); }
    void add(const std::string& what, int position) {
        lines.push_back(what + " " + std::to_string(position));
    }
};

// Registering the log in the constructor means the helpers' announcements land in it too; tests
// that check a sequence clear log.lines first.
class Assignments : public ::testing::Test {
protected:
    Assignments() {
        resources.AddListener(log);
        assignments.AddListener(log);
    }

    // NewTask only creates the task; the addition is announced afterwards, once name and done flag
    // are set.
    ITMTask& task(std::string name, bool done = false) {
        ITMTask& t = tasks.NewTask();
        t.SetName(std::move(name));
        t.SetDone(done);
        tasks.NotifyTaskAdded(t);
        return t;
    }

    // The announcement is what ChangeLog records as "resource added <name> <position>".
    ITMResource& resource(std::string name, std::string department = {}) {
        ITMResource& r = resources.NewResource();
        r.SetName(std::move(name));
        r.SetDepartment(department);
        resources.NotifyResourceAdded(r);
        return r;
    }

    static std::vector<std::string> names(const TResourceRefList& list) {
        std::vector<std::string> result;
        for (const ITMResource* r : list)
            result.push_back(r->GetName());
        return result;
    }
    static std::vector<std::string> names(const TTaskRefList& list) {
        std::vector<std::string> result;
        for (const ITMTask* t : list)
            result.push_back(t->GetName());
        return result;
    }

    // facade must stay declared before the three references, which are bound from it in
    // declaration order.
    TTMFacade facade;
    TTMTaskManager& tasks = *facade.GetTaskManager();
    TTMResourceManager& resources = *facade.GetResourceManager();
    TTMAssignmentManager& assignments = *facade.GetAssignmentManager();
    ChangeLog log;
};

// Assign on an existing pair returns the existing assignment and tells no listener; out-of-range
// GetAssignment answers nullptr instead of throwing.
TEST_F(Assignments, AssigningAPairTwiceKeepsOneAssignment) {
    ITMTask& t = task("T");
    ITMResource& r = resource("R");
    log.lines.clear();

    ITMAssignment& first = assignments.Assign(t, r);
    ITMAssignment& second = assignments.Assign(t, r);

    EXPECT_EQ(&first, &second);
    EXPECT_EQ(assignments.GetCount(), 1);
    // Added while task and resource are still unset, then changed; the second call tells nobody.
    EXPECT_EQ(log.lines, (std::vector<std::string>{"added -/- 0", "changed T/R 0"}));
    EXPECT_TRUE(assignments.IsAssigned(&t, &r));
    EXPECT_FALSE(assignments.IsAssigned(nullptr, &r));
    EXPECT_FALSE(assignments.IsAssigned(&t, nullptr));
    EXPECT_EQ(assignments.IndexOfPair(t.GetId(), r.GetId()), 0);
    EXPECT_EQ(assignments.FindAssignment(first.GetId()), &first);
    EXPECT_EQ(assignments.GetAssignment(1), nullptr);
    EXPECT_EQ(assignments.GetAssignment(-1), nullptr);

    assignments.Unassign(t, r);
    EXPECT_EQ(assignments.GetCount(), 0);
    EXPECT_FALSE(assignments.IsAssigned(&t, &r));
    EXPECT_EQ(assignments.FindAssignment(t.GetId()), nullptr);
}

// Both texts join in assignment order with ", ". Two blank departments give empty text, Ann blank
// then Ben in X gives just "X", and X, blank, Y keeps the blank as "X, , Y".
TEST_F(Assignments, ResourceTextsListNamesAndDepartmentsInAssignmentOrder) {
    struct TextCase {
        std::vector<std::pair<std::string, std::string>> resources; // name, department
        std::string names;
        std::string departments;
    };
    const std::vector<TextCase> cases{
        {{}, "", ""},
        {{{"Bob", ""}, {"Al", ""}}, "Bob, Al", ""},
        {{{"Ann", ""}, {"Ben", "X"}}, "Ann, Ben", "X"},
        {{{"Ann", "X"}, {"Ben", ""}, {"Cid", "Y"}}, "Ann, Ben, Cid", "X, , Y"},
        {{{"Ann", "X"}, {"Ben", "Y"}}, "Ann, Ben", "X, Y"},
    };
    // The fixture is not reset between cases, so each case takes a fresh task; earlier tasks and
    // resources stay but are not assigned to it.
    for (const TextCase& c : cases) {
        SCOPED_TRACE(c.names);
        ITMTask& t = task("T");
        for (const auto& [name, department] : c.resources)
            assignments.Assign(t, resource(name, department));
        task("other"); // an unassigned neighbour changes nothing
        EXPECT_EQ(assignments.GetResourceNamesText(t), c.names);
        EXPECT_EQ(assignments.GetResourceDepartmentsText(t), c.departments);
        EXPECT_EQ(t.GetResourceNames(), c.names);
        EXPECT_EQ(t.GetResourceDepartments(), c.departments);
        EXPECT_TRUE(t.GetResourcesDirty()) << "the texts are rebuilt on every request";
    }
}

TEST_F(Assignments, ResourceTextsFollowRenamesAndUnassignments) {
    ITMTask& t = task("T");
    ITMResource& bob = resource("Bob", "Dev");
    ITMResource& al = resource("Al", "Ops");
    assignments.Assign(t, bob);
    assignments.Assign(t, al);
    EXPECT_EQ(assignments.GetResourceNamesText(t), "Bob, Al");
    // The rename is not announced, yet the next text shows it: names are read from the resources
    // when the text is asked for.
    bob.SetName("Robert");
    EXPECT_EQ(assignments.GetResourceNamesText(t), "Robert, Al");
    assignments.Unassign(t, bob);
    EXPECT_EQ(assignments.GetResourceNamesText(t), "Al");
    EXPECT_EQ(assignments.GetResourceDepartmentsText(t), "Ops");
}

TEST_F(Assignments, DeletingAResourceDeletesItsAssignmentsFirst) {
    ITMTask& a = task("a");
    ITMTask& b = task("b");
    ITMResource& keep = resource("Keep");
    ITMResource& gone = resource("Gone");
    assignments.Assign(a, gone);
    assignments.Assign(a, keep);
    assignments.Assign(b, gone);
    log.lines.clear();

    resources.DeleteResourceItem(gone);

    // Trace: a/Gone is at 0, a/Keep at 1, b/Gone at 2. The resource's Deleting comes first, then
    // its assignments go from the back, 2 before 0, so a/Gone is still at 0 when reported; the
    // resource's Deleted comes last.
    EXPECT_EQ(log.lines,
              (std::vector<std::string>{"resource deleting Gone 1", "deleting b/Gone 2", "deleted 2",
                                        "deleting a/Gone 0", "deleted 0", "resource deleted 1"}));
    EXPECT_EQ(resources.GetCount(), 1);
    EXPECT_EQ(assignments.GetCount(), 1);
    TResourceRefList list;
    assignments.ResourcesOfTask(a, list);
    EXPECT_EQ(names(list), (std::vector<std::string>{"Keep"}));
    assignments.ResourcesOfTask(b, list);
    EXPECT_TRUE(list.empty());
}

TEST_F(Assignments, DeletingATaskRemovesItsAssignments) {
    ITMTask& a = task("a");
    ITMTask& b = task("b");
    ITMResource& r1 = resource("R1");
    ITMResource& r2 = resource("R2");
    assignments.Assign(a, r1);
    assignments.Assign(b, r1);
    assignments.Assign(a, r2);
    log.lines.clear();

    // Task a is at index 0; its assignments a/R2 at 2 and a/R1 at 0 go back to front, after which
    // b/R1 slides from 1 to 0.
    ASSERT_TRUE(tasks.DeleteTask(0, false));

    EXPECT_EQ(log.lines,
              (std::vector<std::string>{"deleting a/R2 2", "deleted 2", "deleting a/R1 0", "deleted 0"}));
    TTaskRefList list;
    assignments.TasksOfResource(r1, list, false);
    EXPECT_EQ(names(list), (std::vector<std::string>{"b"}));
    assignments.TasksOfResource(r2, list, false);
    EXPECT_TRUE(list.empty());
    EXPECT_EQ(assignments.IndexOfPair(b.GetId(), r1.GetId()), 0);
}

TEST_F(Assignments, TasksOfResourceCanSkipDoneTasks) {
    ITMResource& r = resource("R");
    for (const auto& [name, done] : std::vector<std::pair<std::string, bool>>{
             {"open 1", false}, {"done 1", true}, {"open 2", false}, {"done 2", true}})
        assignments.Assign(task(name, done), r);
    task("unassigned");

    // The null entry would be dereferenced by names(), so the expected lists show TasksOfResource
    // replaces the list rather than appending.
    TTaskRefList list{nullptr};
    assignments.TasksOfResource(r, list, false);
    EXPECT_EQ(names(list), (std::vector<std::string>{"open 1", "done 1", "open 2", "done 2"}));
    // With true the done tasks drop out; both results keep assignment order and leave out the
    // unassigned task.
    assignments.TasksOfResource(r, list, true);
    EXPECT_EQ(names(list), (std::vector<std::string>{"open 1", "open 2"}));
}

TEST_F(Assignments, ResourcesOfTasksAreInNameOrderOncePerName) {
    ITMTask& a = task("a");
    ITMTask& b = task("b");
    ITMTask& c = task("c");
    ITMResource& zed = resource("Zed");
    ITMResource& amy = resource("Amy");
    ITMResource& amyToo = resource("Amy");
    ITMResource& moe = resource("Moe");
    assignments.Assign(a, zed);
    assignments.Assign(b, amy);
    assignments.Assign(a, amyToo);
    assignments.Assign(c, moe); // c is not asked for

    TResourceRefList list{&moe};
    // Task a is asked twice but adds nothing twice. Of the two resources named Amy, amy (through
    // b) is kept although a comes first in the request, so the earliest assignment position
    // decides. The appended names go in name order after Moe.
    assignments.ResourcesOfTasks({&a, &b, &a}, list);

    ASSERT_EQ(names(list), (std::vector<std::string>{"Moe", "Amy", "Zed"})) << "appended to what was there";
    EXPECT_EQ(list[1], &amy) << "the first assignment found wins";
}

TEST_F(Assignments, AnAssignmentFilledInFieldByFieldIsFoundUnderItsFinalValues) {
    // The way the database reader builds assignments: created empty, then identifier, resource and
    // task set one by one.
    ITMTask& a = task("a");
    ITMTask& b = task("b");
    ITMResource& r = resource("R");
    // NewAssignment gives an empty assignment; each setter below must update the manager's
    // lookups, as the checks between them confirm.
    ITMAssignment& assignment = assignments.NewAssignment();
    const std::string stored = "{0A0B0C0D-0000-1111-2222-333344445555}";
    assignment.SetId(stored);
    assignment.SetResource(&r);
    EXPECT_FALSE(assignments.IsAssigned(&a, &r)) << "no task yet";
    assignment.SetTask(&a);
    EXPECT_EQ(assignments.FindAssignment(stored), &assignment);
    EXPECT_TRUE(assignments.IsAssigned(&a, &r));

    // Moving to b takes the assignment out of a's lookups and into b's, resource text included.
    assignment.SetTask(&b);
    EXPECT_FALSE(assignments.IsAssigned(&a, &r));
    EXPECT_TRUE(assignments.IsAssigned(&b, &r));
    TResourceRefList list;
    assignments.ResourcesOfTask(a, list);
    EXPECT_TRUE(list.empty());
    EXPECT_EQ(assignments.GetResourceNamesText(b), "R");

    assignment.SetTask(nullptr);
    TTaskRefList ofResource;
    assignments.TasksOfResource(r, ofResource, false);
    EXPECT_TRUE(ofResource.empty()) << "an assignment without task is skipped";
    EXPECT_EQ(assignments.GetCount(), 1);
}

TEST_F(Assignments, ClearDeletesEveryAssignmentFromTheFront) {
    ITMResource& r = resource("R");
    assignments.Assign(task("a"), r);
    assignments.Assign(task("b"), r);
    log.lines.clear();
    assignments.Clear();
    // Clear deletes from the front, so every event reports position 0, unlike a resource's
    // assignments going back to front; resources are left alone.
    EXPECT_EQ(log.lines,
              (std::vector<std::string>{"deleting a/R 0", "deleted 0", "deleting b/R 0", "deleted 0"}));
    EXPECT_EQ(assignments.GetCount(), 0);
    EXPECT_EQ(resources.GetCount(), 1);
}

TEST_F(Assignments, ResourceManagerBasics) {
    ITMResource& ann = resource("Ann");
    ITMResource& bo = resource("Bo");
    // Adding announces positions 0 and 1. An unknown identifier gives -1 from IndexOfResource but
    // EListIndexError from FindResource; GetResource(2) is past the two resources.
    EXPECT_EQ(log.lines, (std::vector<std::string>{"resource added Ann 0", "resource added Bo 1"}));
    EXPECT_EQ(&resources.FindResource(bo.GetId()), &bo);
    EXPECT_EQ(resources.IndexOfResource(ann.GetId()), 0);
    EXPECT_EQ(resources.IndexOfResource("{00000000-0000-0000-0000-000000000000}"), -1);
    EXPECT_THROW(resources.FindResource("{00000000-0000-0000-0000-000000000000}"), EListIndexError);
    EXPECT_THROW(resources.GetResource(2), EListIndexError);

    struct DisplayCase {
        const char* jobTitle;
        const char* expected;
    };
    for (const DisplayCase& c : std::vector<DisplayCase>{{"Tester", "Ann (Tester)"}, {"", "Ann"}}) {
        ann.SetJobTitle(c.jobTitle);
        EXPECT_EQ(ann.GetDisplayText(), c.expected);
    }

    log.lines.clear();
    resources.NotifyResourceChanged(bo);
    // DeleteResource(5) is out of range and neither throws nor logs; Clear then deletes from the
    // front, each at position 0.
    resources.DeleteResource(5);
    resources.Clear();
    EXPECT_EQ(log.lines, (std::vector<std::string>{"resource changed Bo 1", "resource deleting Ann 0",
                                                   "resource deleted 0", "resource deleting Bo 0",
                                                   "resource deleted 0"}));
}

// Positions reported to listeners and returned by the queries stay those of a plain list through
// long runs of additions and deletions anywhere (including the compaction of freed slots).
TEST_F(Assignments, PositionsMatchAPlainListThroughManyDeletions) {
    // Mirror keeps the plain vector the positions should describe: an addition must come at the
    // end, Deleting and Changed must name the object already at that position, and Deleted erases
    // it. consistent stays false once any check fails.
    struct Mirror final : IAssignmentEventListener {
        std::vector<ITMAssignment*> list;
        bool consistent = true;
        void AssignmentAdded(ITMAssignment& a, int p) override {
            consistent = consistent && p == static_cast<int>(list.size());
            list.push_back(&a);
        }
        void AssignmentDeleting(ITMAssignment& a, int p) override {
            consistent = consistent && p >= 0 && p < static_cast<int>(list.size()) && list[p] == &a;
        }
        void AssignmentDeleted(int p) override { list.erase(list.begin() + p); }
        void AssignmentChanged(ITMAssignment& a, int p) override {
            consistent = consistent && p >= 0 && p < static_cast<int>(list.size()) && list[p] == &a;
        }
    } mirror;
    // Only the mirror listens during the run, so hundreds of events do not pile up in the log.
    assignments.RemoveListener(log);
    resources.RemoveListener(log);
    assignments.AddListener(mirror);

    std::vector<ITMResource*> people;
    for (int i = 0; i < 6; ++i)
        people.push_back(&resource("R" + std::to_string(i)));
    // A fixed seed makes every run take the same steps, so a failure replays at the step it names.
    std::mt19937 random(20240611);
    // pick(count) draws uniformly from 0 to count - 1; count must be positive, which the
    // GetCount() checks around each call keep.
    auto pick = [&](int count) { return std::uniform_int_distribution<int>(0, count - 1)(random); };
    for (int i = 0; i < 400; ++i) {
        ITMTask& t = task("T" + std::to_string(i));
        // One to three assignments per task; a resource drawn twice for one task yields one
        // assignment.
        for (int k = 0, n = 1 + pick(3); k < n; ++k)
            assignments.Assign(t, *people[static_cast<std::size_t>(pick(6))]);
    }

    for (int step = 0; step < 600 && assignments.GetCount() > 0; ++step) {
        // Delete a task with its assignments, delete one assignment, assign a random pair (perhaps
        // an existing one), or, at steps divisible by 50, drop one resource's assignments.
        switch (pick(4)) {
        case 0:
            if (tasks.GetCount() > 0)
                tasks.DeleteTask(pick(tasks.GetCount()), false);
            break;
        case 1:
            assignments.DeleteAssignment(pick(assignments.GetCount()));
            break;
        case 2:
            if (tasks.GetCount() > 0)
                assignments.Assign(tasks.GetTask(pick(tasks.GetCount())),
                                   *people[static_cast<std::size_t>(pick(6))]);
            break;
        default:
            if (step % 50 == 0) // now and then a whole resource goes
                assignments.RemoveAssignmentsOfResource(*people[static_cast<std::size_t>(pick(6))]);
            break;
        }
        ASSERT_TRUE(mirror.consistent) << "step " << step;
        ASSERT_EQ(assignments.GetCount(), static_cast<int>(mirror.list.size()));
    }
    // Every lookup by position, object, pair and identifier must agree with the mirror's order.
    for (int i = 0; i < assignments.GetCount(); ++i) {
        ITMAssignment* a = mirror.list[static_cast<std::size_t>(i)];
        ASSERT_EQ(assignments.GetAssignment(i), a);
        ASSERT_EQ(assignments.PositionOf(*a), i);
        ASSERT_EQ(assignments.IndexOfPair(a->GetTask()->GetId(), a->GetResource()->GetId()), i);
        ASSERT_EQ(assignments.FindAssignment(a->GetId()), a);
    }
    // Emptying the list at random positions passes through the squeezing out of freed slots.
    while (assignments.GetCount() > 0) {
        assignments.DeleteAssignment(pick(assignments.GetCount()));
        ASSERT_TRUE(mirror.consistent);
    }
    EXPECT_TRUE(mirror.list.empty());
    assignments.RemoveListener(mirror);
}

} // namespace
} // namespace qel
