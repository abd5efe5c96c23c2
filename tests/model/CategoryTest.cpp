/*
 * Tests the category tree held by the category manager: an invisible root, children reshaped by
 * indent, outdent, moves and sorting, an index of categories by identifier, and the cascade from
 * deleted categories to their tasks and assignments. The fixture writes trees as text such as
 * "A(A1(X),A2),B": build parses that text into categories under the root and clears the log, shape
 * writes the current tree back in the same form, and named finds a category by its unique name.
 * CategoryLog records each listener call with names and positions, so each test compares both the
 * tree text and the notification sequence with expected values.
 */
#include "base/Errors.h"
#include "database/TMFacade.h"

#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace qel {
namespace {

// Records what the category listeners hear, one line per call, using category names.
struct CategoryLog final : ICategoryEventListener {
    // One line per call, e.g. "moved Root 1 2" for a move from position 1 to 2 under the root, or
    // "reparented 2" for two identifiers.
    std::vector<std::string> lines;
    void CategoryAdded(ITMCategory& c, int p) override {
        add("added " + c.GetName() + " " + std::to_string(p));
    }
    void CategoryDeleted(int p) override { add("deleted " + std::to_string(p)); }
    void CategoryDeleting(ITMCategory& c, int p) override {
        add("deleting " + c.GetName() + " " + std::to_string(p));
    }
    void CategoryChanged(ITMCategory& c, int p) override {
        add("changed " + c.GetName() + " " + std::to_string(p));
    }
    void CategoryMoved(ITMCategory& parent, int from, int to) override {
        add("moved " + parent.GetName() + " " + std::to_string(from) + " " + std::to_string(to));
    }
    void CategoriesSorted(ITMCategory& parent) override { add("sorted " + parent.GetName()); }
    void CategoriesReparented(const TIdList& ids) override {
        add("reparented " + std::to_string(ids.size()));
    }
    void CategoryOutdented(ITMCategory& c) override { add("outdented " + c.GetName()); }
    void add(std::string line) { lines.push_back(std::move(line)); }
};

// The log is registered in the constructor and build clears it, so expected lines begin with the
// test's own actions, even after a categories.Clear().
class CategoryTree : public ::testing::Test {
protected:
    CategoryTree() { categories.AddListener(log); }

    // Builds children from a shape such as "A(A1(X),A2),B": names, children in parentheses.
    void build(std::string_view shape) {
        std::size_t at = 0;
        buildChildren(categories.GetRoot(), shape, at);
        log.lines.clear();
    }

    // The tree below the category, in the form build() takes.
    static std::string shape(const ITMCategory& parent) {
        std::string text;
        for (int i = 0; i < parent.GetChildCount(); ++i) {
            const ITMCategory& child = parent.GetChild(i);
            text += (i ? "," : "") + child.GetName();
            if (child.GetChildCount() > 0)
                text += "(" + shape(child) + ")";
        }
        return text;
    }
    std::string shape() const { return shape(categories.GetRoot()); }

    // The category with the name (names are unique in these trees).
    ITMCategory& named(std::string_view name) const {
        for (int i = 0; i < categories.GetCount(); ++i)
            if (categories.GetByIndex(i).GetName() == name)
                return categories.GetByIndex(i);
        throw std::runtime_error("no category " + std::string(name));
    }

    // A null category gives a task outside every category; the task is announced after its fields
    // are set.
    ITMTask& addTask(ITMCategory* category, std::string name, bool done = false) {
        ITMTask& task = tasks.NewTask();
        task.SetName(std::move(name));
        task.SetCategory(category);
        task.SetDone(done);
        tasks.NotifyTaskAdded(task);
        return task;
    }

    std::vector<std::string> taskNames() const {
        std::vector<std::string> names;
        for (int i = 0; i < tasks.GetCount(); ++i)
            names.push_back(tasks.GetTask(i).GetName());
        return names;
    }

    TTMFacade facade;
    TTMCategoryManager& categories = *facade.GetCategoryManager();
    TTMTaskManager& tasks = *facade.GetTaskManager();
    CategoryLog log;

private:
    // Trace for "A(B),C": the delimiter "(" at 1 ends A, so the call recurses from 2; B ends at
    // ")" at 3, the loop stops there, and the caller steps over it to the comma at 4 and on to 5;
    // C runs to the end, where find_first_of gives npos and at becomes the size.
    static void buildChildren(ITMCategory& parent, std::string_view shape, std::size_t& at) {
        while (at < shape.size() && shape[at] != ')') {
            const std::size_t end = shape.find_first_of(",()", at);
            ITMCategory& child = parent.AddChild();
            child.SetName(std::string(shape.substr(at, end - at)));
            at = end == std::string_view::npos ? shape.size() : end;
            if (at < shape.size() && shape[at] == '(') {
                // at is a reference, so the recursion leaves it on this child list's closing
                // bracket.
                buildChildren(child, shape, ++at);
                ++at; // ')'
            }
            if (at < shape.size() && shape[at] == ',')
                ++at;
        }
    }
};

// The root is already in the index, so the count starts at 1. A new child starts at level 1 with
// image 0, and each kind's expanded state starts at 0 and is stored separately.
TEST_F(CategoryTree, NewManagerHasOnlyTheInvisibleRoot) {
    const ITMCategory& root = categories.GetRoot();
    EXPECT_EQ(root.GetName(), "Root");
    EXPECT_EQ(root.GetImageIndex(), -1);
    EXPECT_TRUE(root.IsRoot());
    EXPECT_EQ(root.GetParent(), nullptr);
    EXPECT_EQ(categories.GetCount(), 1);
    EXPECT_EQ(categories.FindCategory(root.GetId()), &root);

    ITMCategory& child = categories.GetRoot().AddChild();
    EXPECT_EQ(child.GetImageIndex(), 0);
    EXPECT_FALSE(child.IsRoot());
    EXPECT_EQ(child.GetLevel(), 1);
    EXPECT_EQ(child.GetExpanded(ctkDropDown), 0);
    child.SetExpanded(ctkDropDown, 1);
    EXPECT_EQ(child.GetExpanded(ctkDropDown), 1);
    EXPECT_EQ(child.GetExpanded(ctkTreePane), 0);
    EXPECT_TRUE(log.lines.empty()) << "AddChild tells nobody";
    EXPECT_THROW(root.GetChild(1), EListIndexError);
    EXPECT_THROW(root.GetChild(-1), EListIndexError);
    EXPECT_THROW(categories.GetByIndex(2), EListIndexError);
}

// Deleting A from A(B(D),C),E: each Deleting comes before the category's descendants and each
// Deleted after them, and every position is 0 because each category is the first child when it
// goes, C once B is gone.
TEST_F(CategoryTree, DeletingASubtreeDeletesItsTasksAndEmptiesTheIndex) {
    build("A(B(D),C),E");
    std::vector<std::string> forgottenKeys;
    // The remover hears each deleted category's identifier, in pre-order A, B, D, C.
    categories.SetFilterCategoryKeyRemover([&](const std::string& id) { forgottenKeys.push_back(id); });
    const std::vector<std::string> subtreeIds{named("A").GetId(), named("B").GetId(), named("D").GetId(),
                                              named("C").GetId()};
    addTask(&named("A"), "in A");
    addTask(&named("E"), "in E");
    addTask(&named("D"), "in D");
    addTask(nullptr, "without category");
    addTask(&named("C"), "in C");
    addTask(&named("B"), "in B");
    // Assignments of the deleted tasks go with them.
    ITMResource& resource = facade.GetResourceManager()->NewResource();
    // Task index 2 is "in D", so this assignment disappears with D's tasks.
    facade.GetAssignmentManager()->Assign(tasks.GetTask(2), resource);

    categories.GetRoot().DeleteChild(0);

    EXPECT_EQ(log.lines,
              (std::vector<std::string>{"deleting A 0", "deleting B 0", "deleting D 0", "deleted 0",
                                        "deleted 0", "deleting C 0", "deleted 0", "deleted 0"}));
    EXPECT_EQ(shape(), "E");
    EXPECT_EQ(taskNames(), (std::vector<std::string>{"in E", "without category"}));
    EXPECT_EQ(facade.GetAssignmentManager()->GetCount(), 0);
    EXPECT_EQ(forgottenKeys, subtreeIds);
    EXPECT_EQ(categories.GetCount(), 2);
    for (const std::string& id : subtreeIds)
        EXPECT_EQ(categories.FindCategory(id), nullptr);
}

TEST_F(CategoryTree, ClearDeletesEveryCategoryAndItsTasksInOneUpdate) {
    // Brackets listens to the facade only for the update pair; the save and load callbacks do
    // nothing.
    struct Brackets final : ITMFacadeListener {
        std::vector<std::string> calls;
        void BeforeSave(IByteStream*) override {}
        void AfterSave(IByteStream*) override {}
        void AfterLoad(IByteStream*, bool) override {}
        void BeginUpdate() override { calls.push_back("begin"); }
        void EndUpdate() override { calls.push_back("end"); }
    } brackets;
    build("A(A1),B");
    addTask(&named("A1"), "in A1");
    addTask(nullptr, "without category");
    addTask(&named("B"), "in B");
    facade.AddListener(brackets);

    // Everything goes inside one BeginUpdate/EndUpdate pair; tasks without a category survive and
    // the root stays, hence the count of 1.
    categories.Clear();

    EXPECT_EQ(brackets.calls, (std::vector<std::string>{"begin", "end"}));
    EXPECT_EQ(shape(), "");
    EXPECT_EQ(categories.GetCount(), 1);
    EXPECT_EQ(taskNames(), (std::vector<std::string>{"without category"}));
    facade.RemoveListener(brackets);
}

// The category field is left empty when the action starts from the root.
struct ReshapeCase {
    const char* operation;
    std::function<void(ITMCategory&)> apply;
    const char* category;
    const char* expectedShape;
    std::vector<std::string> expectedLog;
};

TEST_F(CategoryTree, IndentAndOutdentFollowTheSiblingsAndTheGrandparent) {
    const auto indent = [](ITMCategory& c) { c.Indent(); };
    const auto outdent = [](ITMCategory& c) { c.Outdent(); };
    // From A,B(B1(X),B2),C, Indent makes a category the last child of its previous sibling, so
    // first children A and X stay put and log nothing; Outdent makes it the next sibling of its
    // parent, so top-level A stays put. Indents log "reparented 1", outdents "outdented <name>".
    const std::vector<ReshapeCase> cases{
        {"indent", indent, "A", "A,B(B1(X),B2),C", {}},
        {"indent", indent, "B", "A(B(B1(X),B2)),C", {"reparented 1"}},
        {"indent", indent, "C", "A,B(B1(X),B2,C)", {"reparented 1"}},
        {"indent", indent, "B2", "A,B(B1(X,B2)),C", {"reparented 1"}},
        {"indent", indent, "X", "A,B(B1(X),B2),C", {}},
        {"outdent", outdent, "A", "A,B(B1(X),B2),C", {}},
        {"outdent", outdent, "B1", "A,B(B2),B1(X),C", {"outdented B1"}},
        {"outdent", outdent, "X", "A,B(B1,X,B2),C", {"outdented X"}},
        {"outdent", outdent, "B2", "A,B(B1(X)),B2,C", {"outdented B2"}},
    };
    for (const ReshapeCase& c : cases) {
        SCOPED_TRACE(std::string(c.operation) + " " + c.category);
        // Each case starts from a new tree; build clears whatever Clear logged.
        categories.Clear();
        build("A,B(B1(X),B2),C");
        ITMCategory& category = named(c.category);
        c.apply(category);
        EXPECT_EQ(shape(), c.expectedShape);
        EXPECT_EQ(log.lines, c.expectedLog);
        // Positions and levels stay consistent with the new shape.
        ITMCategory* parent = category.GetParent();
        ASSERT_NE(parent, nullptr);
        EXPECT_EQ(&parent->GetChild(category.GetPosition()), &category);
        EXPECT_EQ(category.GetLevel(), parent->GetLevel() + 1);
    }
}

TEST_F(CategoryTree, MovesWithinTheChildren) {
    // Moves past either end, MoveChildUp(0), MoveChildDown(3), the last child's MoveDown and the
    // root's MoveUp, change nothing and log nothing.
    const std::vector<ReshapeCase> cases{
        {"MoveChild(0, 2)", [](ITMCategory& r) { r.MoveChild(0, 2); }, "", "C,A,B,D", {"moved Root 0 2"}},
        {"MoveChild(2, 0)", [](ITMCategory& r) { r.MoveChild(2, 0); }, "", "C,A,B,D", {"moved Root 2 0"}},
        {"MoveChild(1, 4)", [](ITMCategory& r) { r.MoveChild(1, 4); }, "", "A,B,C,D", {}},
        {"MoveChildUp(0)", [](ITMCategory& r) { r.MoveChildUp(0); }, "", "A,B,C,D", {}},
        {"MoveChildDown(3)", [](ITMCategory& r) { r.MoveChildDown(3); }, "", "A,B,C,D", {}},
        {"MoveChildDown(1)", [](ITMCategory& r) { r.MoveChildDown(1); }, "", "A,C,B,D", {"moved Root 1 2"}},
        {"B.MoveUp()", [](ITMCategory& r) { r.GetChild(1).MoveUp(); }, "", "B,A,C,D", {"moved Root 1 0"}},
        {"D.MoveDown()", [](ITMCategory& r) { r.GetChild(3).MoveDown(); }, "", "A,B,C,D", {}},
        {"Root.MoveUp()", [](ITMCategory& r) { r.MoveUp(); }, "", "A,B,C,D", {}},
    };
    for (const ReshapeCase& c : cases) {
        SCOPED_TRACE(c.operation);
        categories.Clear();
        build("A,B,C,D");
        c.apply(categories.GetRoot());
        EXPECT_EQ(shape(), c.expectedShape);
        EXPECT_EQ(log.lines, c.expectedLog);
        for (int i = 0; i < categories.GetRoot().GetChildCount(); ++i)
            EXPECT_EQ(categories.GetRoot().GetChild(i).GetPosition(), i);
    }
}

TEST_F(CategoryTree, MoveCategoriesRefusesCyclesAndRefreshesTheAncestors) {
    build("A(A1(A2)),B");
    const auto ids = [&](std::initializer_list<const char*> names) {
        TIdList list;
        for (const char* name : names)
            list.push_back(named(name).GetId());
        return list;
    };

    // Onto itself and onto a descendant: nothing moves.
    categories.MoveCategories(ids({"A"}), named("A2").GetId());
    categories.MoveCategories(ids({"A1"}), named("A1").GetId());
    EXPECT_EQ(shape(), "A(A1(A2)),B");

    // A target that names nothing: nothing at all happens.
    log.lines.clear();
    categories.MoveCategories(ids({"A2"}), "{00000000-0000-0000-0000-000000000000}");
    EXPECT_EQ(shape(), "A(A1(A2)),B");
    EXPECT_TRUE(log.lines.empty());

    // A category that names nothing is a programming error; nothing moves.
    TIdList withUnknown = ids({"A2"});
    withUnknown.push_back("{00000000-0000-0000-0000-000000000000}");
    // The unknown identifier is caught before anything moves: the assertion names its unit and
    // source line, and the tree is unchanged.
    try {
        categories.MoveCategories(withUnknown, named("B").GetId());
        FAIL() << "expected an assertion";
    } catch (const EAssertionFailed& e) {
        EXPECT_EQ(e.unit(), "TMCategory");
        EXPECT_EQ(e.line(), 916);
    }
    EXPECT_EQ(shape(), "A(A1(A2)),B");

    // B onto itself is skipped, A2 moves; the old and the new ancestors are told, each once.
    log.lines.clear();
    // One "reparented 2" carries both identifiers, B included though skipped; then A2's old
    // ancestors are told from A1 up to A, and the new parent B at position 1.
    categories.MoveCategories(ids({"A2", "B"}), named("B").GetId());
    EXPECT_EQ(shape(), "A(A1),B(A2)");
    EXPECT_EQ(log.lines,
              (std::vector<std::string>{"reparented 2", "changed A1 0", "changed A 0", "changed B 1"}));
}

// The root sort orders Alpha, beta, gamma regardless of case and only one level, leaving Alpha's
// z,Y; Alpha's own sort gives Y before z. Sorting childless beta logs nothing, and beta's position
// follows its new place.
TEST_F(CategoryTree, SortChildrenIgnoresLetterCase) {
    build("beta,Alpha(z,Y),gamma");
    categories.GetRoot().SortChildren();
    EXPECT_EQ(shape(), "Alpha(z,Y),beta,gamma");
    named("Alpha").SortChildren();
    EXPECT_EQ(shape(), "Alpha(Y,z),beta,gamma");
    named("beta").SortChildren();
    EXPECT_EQ(log.lines, (std::vector<std::string>{"sorted Root", "sorted Alpha"}));
    EXPECT_EQ(named("beta").GetPosition(), 1);
}

// Each level adds its one-based position as five zero-padded digits: X is child 1 of A3, child 3
// of A, child 1 of the root, giving 00001 00003 00001. A key sorts before any key it prefixes, so
// a parent precedes its subtree.
TEST_F(CategoryTree, OrderKeysAndCompareFollowTreePreOrder) {
    build("A(A1,A2,A3(X)),B(B1)");
    EXPECT_EQ(categories.GetRoot().GetOrderKey(), "");
    EXPECT_EQ(named("A").GetOrderKey(), "00001");
    EXPECT_EQ(named("A1").GetOrderKey(), "0000100001");
    EXPECT_EQ(named("A3").GetOrderKey(), "0000100003");
    EXPECT_EQ(named("X").GetOrderKey(), "000010000300001");
    EXPECT_EQ(named("B").GetOrderKey(), "00002");

    struct CompareCase {
        const char* a;
        const char* b;
        int expected;
    };
    for (const CompareCase& c : std::vector<CompareCase>{{"A", "A1", -1},
                                                         {"A1", "A", 1},
                                                         {"A", "A", 0},
                                                         {"A3", "B", -1},
                                                         {"X", "B", -1},
                                                         {"B1", "X", 1}}) {
        SCOPED_TRACE(std::string(c.a) + " vs " + c.b);
        EXPECT_EQ(categories.Compare(&named(c.a), &named(c.b)), c.expected);
    }
    // A null category compares before any category.
    EXPECT_EQ(categories.Compare(nullptr, &named("A")), -1);
    EXPECT_EQ(categories.Compare(&named("A"), nullptr), 1);

    // Sorting every category with Compare gives the tree's pre-order.
    std::vector<const ITMCategory*> sorted;
    for (int i = 0; i < categories.GetCount(); ++i)
        if (!categories.GetByIndex(i).IsRoot())
            sorted.push_back(&categories.GetByIndex(i));
    std::sort(sorted.begin(), sorted.end(),
              [&](const ITMCategory* a, const ITMCategory* b) { return categories.Compare(a, b) < 0; });
    TIdList sortedIds;
    for (const ITMCategory* c : sorted)
        sortedIds.push_back(c->GetId());
    // The stale entry must vanish: CollectSubtreeIds replaces the list, leaves out the category it
    // starts from, and lists its subtree in pre-order.
    TIdList preOrder{"stale"};
    categories.CollectSubtreeIds(categories.GetRoot(), preOrder);
    EXPECT_EQ(sortedIds, preOrder);

    categories.CollectSubtreeIds(named("A"), preOrder);
    EXPECT_EQ(preOrder,
              (TIdList{named("A1").GetId(), named("A2").GetId(), named("A3").GetId(), named("X").GetId()}));
}

// A top-level category shows its name alone; deeper ones add four spaces and the ancestor path,
// top down, joined by "->". For T the path is 20 + 2 + 20 = 42 characters, so the first 7 (G and
// six g) go, leaving 13 g; for U it is 45, leaving 10.
TEST_F(CategoryTree, DisplayTextShowsThePathAboveTheTopLevel) {
    build("A(B(C(D))),Gggggggggggggggggggg(Pppppppppppppppppppp(T(U)))");
    struct DisplayCase {
        const char* category;
        const char* expected;
    };
    for (const DisplayCase& c : std::vector<DisplayCase>{
             {"A", "A"},
             {"B", "B    [ A ]"},
             {"C", "C    [ A->B ]"},
             {"D", "D    [ A->B->C ]"},
             {"Pppppppppppppppppppp", "Pppppppppppppppppppp    [ Gggggggggggggggggggg ]"},
             // A path over 35 characters keeps its last 35 behind "...".
             {"T", "T    [ ...ggggggggggggg->Pppppppppppppppppppp ]"},
             {"U", "U    [ ...gggggggggg->Pppppppppppppppppppp->T ]"},
         }) {
        SCOPED_TRACE(c.category);
        EXPECT_EQ(named(c.category).GetDisplayText(), c.expected);
    }
    EXPECT_EQ(categories.GetRoot().GetDisplayText(), "Root");
}

TEST_F(CategoryTree, FindOrCreateByNameMatchesExactlyAndCreatesTopLevelCategories) {
    build("Work(Home),Other");
    // The search reaches nested categories: Home lies under Work.
    const auto [home, homeCreated] = categories.FindOrCreateByName("Home");
    EXPECT_EQ(&home, &named("Home"));
    EXPECT_FALSE(homeCreated);

    // Matching is case-sensitive: "work" does not find Work, so a new top-level category is
    // appended after the existing ones.
    const auto [work, workCreated] = categories.FindOrCreateByName("work");
    EXPECT_TRUE(workCreated);
    EXPECT_EQ(work.GetName(), "work");
    EXPECT_EQ(work.GetParent(), &categories.GetRoot());
    EXPECT_EQ(work.GetImageIndex(), 0);

    // The invisible root is never the answer: tasks filed there could not be seen.
    const auto [root, rootCreated] = categories.FindOrCreateByName("Root");
    EXPECT_TRUE(rootCreated);
    EXPECT_FALSE(root.IsRoot());
    EXPECT_EQ(shape(), "Work(Home),Other,work,Root");
    EXPECT_TRUE(log.lines.empty()) << "the caller announces the category";
}

TEST_F(CategoryTree, TheIndexRefusesASecondCategoryWithTheSameIdentifier) {
    build("A,B");
    ITMCategory& a = named("A");
    ITMCategory& b = named("B");
    const std::string oldId = b.GetId();

    // B takes A's identifier: the index keeps A and drops B entirely, old identifier included,
    // leaving the root and A.
    b.SetId(a.GetId());

    EXPECT_EQ(categories.FindCategory(a.GetId()), &a);
    EXPECT_EQ(categories.FindCategory(oldId), nullptr);
    EXPECT_EQ(categories.GetCount(), 2);
    EXPECT_EQ(categories.IndexOfCategory(&b), -1);
    EXPECT_GE(categories.IndexOfCategory(&a), 0);

    // Deleting the refused one leaves the other's entry alone.
    categories.GetRoot().DeleteChild(b.GetPosition());
    EXPECT_EQ(categories.FindCategory(a.GetId()), &a);

    // A category taking a new identifier moves in the index.
    const std::string fresh = "{12345678-1234-1234-1234-123456789ABC}";
    a.SetId(fresh);
    EXPECT_EQ(categories.FindCategory(fresh), &a);
    EXPECT_EQ(categories.GetCount(), 2);
}

// GetByIndex walks the index in identifier order, not tree order, and IndexOfCategory is its
// inverse; the five entries are the root plus four categories.
TEST_F(CategoryTree, GetByIndexListsTheCategoriesInIdentifierOrder) {
    build("A(A1),B,C");
    std::vector<std::string> ids;
    for (int i = 0; i < categories.GetCount(); ++i) {
        ids.push_back(categories.GetByIndex(i).GetId());
        EXPECT_EQ(categories.IndexOfCategory(&categories.GetByIndex(i)), i);
    }
    EXPECT_EQ(ids.size(), 5u);
    EXPECT_TRUE(std::is_sorted(ids.begin(), ids.end()));
    EXPECT_EQ(categories.IndexOfCategory(nullptr), -1);
}

// CountTasks covers the category and everything below it, done or not; GetUndoneCount leaves done
// tasks out. The root's 4 leaves out the task without category.
TEST_F(CategoryTree, CountTasksCountsTheSubtreeAndCachesTheUndone) {
    build("A(A1(A2)),B");
    addTask(&named("A"), "a");
    addTask(&named("A1"), "a1 done", true);
    addTask(&named("A2"), "a2");
    addTask(&named("B"), "b", true);
    addTask(nullptr, "none");

    struct CountCase {
        const char* category;
        int all;
        int undone;
    };
    for (const CountCase& c : std::vector<CountCase>{{"A", 3, 2}, {"A1", 2, 1}, {"A2", 1, 1}, {"B", 1, 0}}) {
        SCOPED_TRACE(c.category);
        EXPECT_EQ(named(c.category).CountTasks(), c.all);
        EXPECT_EQ(named(c.category).GetUndoneCount(), c.undone);
    }
    EXPECT_EQ(categories.GetRoot().CountTasks(), 4);
}

// C is the third child, so its addition carries position 2; after RemoveListener the change to A
// is not recorded.
TEST_F(CategoryTree, NotificationsCarryThePosition) {
    build("A,B");
    ITMCategory& c = categories.GetRoot().AddChild();
    c.SetName("C");
    categories.NotifyCategoryAdded(c);
    categories.NotifyCategoryChanged(named("B"));
    categories.RemoveListener(log);
    categories.NotifyCategoryChanged(named("A"));
    EXPECT_EQ(log.lines, (std::vector<std::string>{"added C 2", "changed B 1"}));
}

} // namespace
} // namespace qel
