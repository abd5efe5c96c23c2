// The resource grid, the resource dialog and the assignment bar inside the real main window, driven
// with keys and clicks: resources created, edited and deleted through the dialog are in the file on
// disk, the checks of "Ok", the commands' enabled states in both views, the check list of the focused
// task's resources and the task rows dropped onto it.

#include "gui/GuiTestSupport.h"
#include "model/TMAssignment.h"
#include "model/TMCategory.h"
#include "shell/IniFile.h"
#include "storage/DatabaseFileStream.h"
#include "views/resources/AssignmentList.h"
#include "views/resources/ResourceDialog.h"
#include "views/resources/ResourceGrid.h"
#include "views/resources/TMResourceViewController.h"
#include "views/taskgrid/TMTaskViewController.h"
#include "views/taskgrid/TaskGridModel.h"
#include "views/taskgrid/TaskGridView.h"

#include <QApplication>
#include <QComboBox>
#include <QDockWidget>
#include <QDropEvent>
#include <QHeaderView>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QTest>
#include <algorithm>
#include <gtest/gtest.h>
#include <memory>

namespace qel::test {
namespace {

// Shows the dialog as the program would and hands it to the test's script, which types and clicks.
class ScriptedResourceDialog final : public ITMResourceDialogRunner {
public:
    // The dialog is shown and the runner waits until it is exposed, so simulated clicks land on a
    // mapped window. The runner counts the run, records the caption, then hands the dialog to the
    // script. If the script left it open without accepting it, for example because Ok refused
    // empty fields, Cancel closes it. The accept state is returned to the caller.
    bool Run(TFrmResource& dialog) override {
        dialog.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        ++runs;
        caption = dialog.windowTitle();
        if (script)
            script(dialog);
        if (dialog.isVisible() && !dialog.IsAccepted())
            dialog.Cancel();
        return dialog.IsAccepted();
    }
    std::function<void(TFrmResource&)> script;
    int runs = 0;
    QString caption;
};

void click(QWidget& widget) {
    // The click lands at the centre of the widget's own rectangle, in its local coordinates.
    QTest::mouseClick(&widget, Qt::LeftButton, {}, widget.rect().center());
}

// Replaces the field's text as a user would: focus, select all, type.
void typeInto(QLineEdit& field, const QString& text) {
    // Selecting all first makes the typed text replace what was there. Empty text is typed as a
    // single Delete, because keyClicks with an empty string sends no key at all.
    field.setFocus(Qt::OtherFocusReason);
    field.selectAll();
    if (text.isEmpty())
        QTest::keyClick(&field, Qt::Key_Delete);
    else
        QTest::keyClicks(&field, text);
}

void typeInto(QComboBox& box, const QString& text) {
    // The combo must be editable: QComboBox::lineEdit() returns null otherwise, and it is
    // dereferenced here.
    typeInto(*box.lineEdit(), text);
}

// A resource as the second reader sees it: "name|e-mail|address|phone|job|file|department".
std::string describe(const ITMResource& r) {
    return r.GetName() + "|" + r.GetEMail() + "|" + r.GetAddress() + "|" + r.GetPhone() + "|" +
           r.GetJobTitle() + "|" + r.GetFtpFileName() + "|" + r.GetDepartment();
}

class ResourceWindowTest : public ::testing::Test {
protected:
    // The category "Work" with the given tasks and the given resources (name, e-mail), and the
    // assignments "task>resource".
    void start(std::vector<std::string> tasks = {},
               std::vector<std::pair<std::string, std::string>> resources = {},
               std::vector<std::pair<std::string, std::string>> links = {}) {
        // The file is built by a facade that lives only in the inner block, so that facade is gone
        // before the window opens the same path.
        path = folder / "resources.qeldb";
        {
            TTMFacade facade;
            // Every task goes into the one category "Work", which is added below the root.
            ITMCategory& work = facade.GetCategoryManager()->GetRoot().AddChild();
            work.SetName("Work");
            for (const std::string& name : tasks) {
                ITMTask& task = facade.GetTaskManager()->NewTask();
                task.SetName(name);
                task.SetCategory(&work);
            }
            // Resources are created without notifications, since no view is listening before the
            // window starts.
            for (const auto& [name, email] : resources) {
                ITMResource& resource = facade.GetResourceManager()->NewResource();
                resource.SetName(name);
                resource.SetEMail(email);
            }
            // Each link looks its task and resource up by name, and a later match overrides an
            // earlier one. Every name in a link must belong to a task or resource created above.
            for (const auto& [taskName, resourceName] : links) {
                ITMTask* task = nullptr;
                for (int i = 0; i < facade.GetTaskManager()->GetCount(); ++i)
                    if (facade.GetTaskManager()->GetTask(i).GetName() == taskName)
                        task = &facade.GetTaskManager()->GetTask(i);
                ITMResource* resource = nullptr;
                for (int i = 0; i < facade.GetResourceManager()->GetCount(); ++i)
                    if (facade.GetResourceManager()->GetResource(i).GetName() == resourceName)
                        resource = &facade.GetResourceManager()->GetResource(i);
                facade.GetAssignmentManager()->Assign(*task, *resource);
            }
            // The stream is set only after everything is built, so the single Save writes the
            // whole content into the new file.
            facade.SetStream(TDatabaseFileStream::CreateNew(path));
            facade.Save();
        }
        run = std::make_unique<GuiRun>(folder / "app", path);
        run->start();
        ASSERT_TRUE(run->dm().IsDatabaseOpen());
        // From here on, every resource dialog the edit controller opens goes through `dialog`,
        // which gives the tests control over its script, runs and caption.
        run->dm().GetResourceEditController().SetDialogRunner(&dialog);
    }

    TTMFacade& facade() const { return run->dm().GetFacade(); }
    TTMResourceViewController& resources() const { return run->dm().GetResourceViewController(); }
    TTMAssignmentListController& bar() const { return run->dm().GetAssignmentListController(); }
    TTMResourceGridView& grid() const {
        // The grid and the bar are found by object name and dereferenced, so these helpers need a
        // started window.
        return *run->window().findChild<TTMResourceGridView*>(QStringLiteral("ResourceGrid"));
    }
    TTMAssignmentListView& barView() const {
        return *run->window().findChild<TTMAssignmentListView*>(QStringLiteral("AssignmentList"));
    }
    // The first resource with the name wins; an unknown name throws, which fails the test.
    ITMResource& resource(const std::string& name) const {
        ITMResourceManager& all = *facade().GetResourceManager();
        for (int i = 0; i < all.GetCount(); ++i)
            if (all.GetResource(i).GetName() == name)
                return all.GetResource(i);
        throw std::runtime_error("no resource " + name);
    }
    TTMTaskGridView& taskGrid() const { return *run->window().GetTaskGrid(); }
    TTMTaskGridModel& taskModel() const { return *taskGrid().GetModel(); }

    // The resources in the file on disk, as a second reader sees them.
    std::vector<std::string> resourcesOnDisk() const {
        // A separate facade reads the file, so only what the window has actually written shows up,
        // not what it holds in memory.
        TTMFacade reader;
        reader.SetStream(std::make_unique<TDatabaseFileStream>(path));
        reader.Load(false);
        std::vector<std::string> out;
        for (int i = 0; i < reader.GetResourceManager()->GetCount(); ++i)
            out.push_back(describe(reader.GetResourceManager()->GetResource(i)));
        return out;
    }

    // The assignments in the file on disk: "task>resource", sorted.
    std::vector<std::string> assignmentsOnDisk() const {
        TTMFacade reader;
        reader.SetStream(std::make_unique<TDatabaseFileStream>(path));
        reader.Load(false);
        std::vector<std::string> out;
        ITMAssignmentManager& assignments = *reader.GetAssignmentManager();
        for (int i = 0; i < assignments.GetCount(); ++i) {
            const ITMAssignment* a = assignments.GetAssignment(i);
            // A missing task or resource is shown as "?". Sorting makes the comparison independent
            // of the order in the file, for example {"a>Bob", "c>Bob"}.
            out.push_back((a->GetTask() ? a->GetTask()->GetName() : "?") + ">" +
                          (a->GetResource() ? a->GetResource()->GetName() : "?"));
        }
        std::sort(out.begin(), out.end());
        return out;
    }

    void showResources() {
        // The grid gets the focus so that the key clicks the tests send to it are handled as if
        // the user had focused it.
        ASSERT_TRUE(run->trigger("ActionActivateResourceView"));
        grid().setFocus(Qt::OtherFocusReason);
        GuiRun::settle();
    }

    // Clicks the cell of the resource grid's row.
    void clickResource(int row, int column = rcName) {
        const QModelIndex index = grid().model()->index(row, column);
        ASSERT_TRUE(index.isValid());
        // The row is scrolled into view first, because the visual rectangle of a row outside the
        // viewport would put the click outside it.
        grid().scrollTo(index);
        QTest::mouseClick(grid().viewport(), Qt::LeftButton, {}, grid().visualRect(index).center());
        GuiRun::settle();
    }

    // Focuses the task's row as a click on its "Name" cell would (Ctrl adds it to the selection).
    void clickTask(const std::string& name, Qt::KeyboardModifiers modifiers = {}) {
        // Only visible rows are searched, by their order in the model. FAIL() stops only this
        // helper, not the calling test, which goes on with the expectations that follow.
        for (int order = 0; order < taskModel().VisibleTaskCount(); ++order)
            if (taskModel().VisibleTask(order)->GetName() == name) {
                const QModelIndex index = taskModel().IndexOfOrder(order, tcName);
                taskGrid().scrollTo(index);
                QTest::mouseClick(taskGrid().viewport(), Qt::LeftButton, modifiers,
                                  taskGrid().visualRect(index).center());
                GuiRun::settle();
                return;
            }
        FAIL() << "no task " << name;
    }

    // The bar's row of the resource.
    QModelIndex barRow(const std::string& name, int column = TTMAssignmentGridModel::acName) const {
        // The row is matched on the name column, but the index is returned in the requested
        // column; an invalid index means no such row.
        TTMAssignmentGridModel& model = bar().GetModel();
        for (int row = 0; row < model.rowCount(); ++row)
            if (model.index(row, TTMAssignmentGridModel::acName).data().toString().toStdString() == name)
                return model.index(row, column);
        return {};
    }

    void clickBar(const std::string& name, int column = TTMAssignmentGridModel::acName) {
        const QModelIndex index = barRow(name, column);
        ASSERT_TRUE(index.isValid()) << name;
        QTest::mouseClick(barView().viewport(), Qt::LeftButton, {}, barView().visualRect(index).center());
        GuiRun::settle();
    }

    // The bar as the user sees it: the checked names.
    std::vector<std::string> checkedInBar() const {
        std::vector<std::string> out;
        TTMAssignmentGridModel& model = bar().GetModel();
        for (int row = 0; row < model.rowCount(); ++row)
            if (model.index(row, TTMAssignmentGridModel::acExists).data(Qt::CheckStateRole).toInt() ==
                Qt::Checked)
                out.push_back(
                    model.index(row, TTMAssignmentGridModel::acName).data().toString().toStdString());
        return out;
    }

    // Saving goes through the command, as a user would trigger it; the file is then read back by
    // the disk helpers.
    void save() { ASSERT_TRUE(run->trigger("ActionSaveDatabase")); }

    // Members are destroyed in reverse order: the window goes first, before the dialog runner it
    // was given and before the temporary folder that holds its files.
    TempFolder folder;
    std::string path;
    ScriptedResourceDialog dialog;
    std::unique_ptr<GuiRun> run;
};

TEST_F(ResourceWindowTest, InsertFillsTheDialogAndTheNewResourceIsInTheFileAndFocused) {
    start();
    showResources();
    // A new dialog's name field starts empty, so plain key clicks are enough there. The FTP text
    // "Ann.Lee 1_x" is expected on disk as "annlee1_x".
    dialog.script = [](TFrmResource& d) {
        QTest::keyClicks(&d.GetNameEdit(), "Ann Lee");
        typeInto(d.GetEMailEdit(), "ann@example.org");
        typeInto(d.GetAddressEdit(), "1 Main St");
        typeInto(d.GetPhoneEdit(), "555-0100");
        typeInto(d.GetJobTitleEdit(), "Engineer");
        typeInto(d.GetDepartmentCombo(), "R&D");
        typeInto(d.GetFtpFileNameEdit(), "Ann.Lee 1_x");
        click(*d.GetOkButton());
    };
    // Insert on the focused grid opens the dialog. No save command follows, and the file is
    // expected to hold the resource right after Ok.
    QTest::keyClick(&grid(), Qt::Key_Insert);
    GuiRun::settle();
    ASSERT_EQ(dialog.runs, 1) << "Insert opens the dialog in the resource view";
    EXPECT_EQ(dialog.caption, QStringLiteral("Create Resource"));
    EXPECT_EQ(resourcesOnDisk(),
              std::vector<std::string>{"Ann Lee|ann@example.org|1 Main St|555-0100|Engineer|annlee1_x|R&D"})
        << "the dot and the blank are refused, the capitals lowered";
    ASSERT_NE(resources().GetFocusedResource(), nullptr);
    EXPECT_EQ(resources().GetFocusedResource()->GetName(), "Ann Lee");
    TTMResourceGridModel& model = *grid().GetModel();
    EXPECT_EQ(model.index(0, rcEMail).data().toString(), QStringLiteral("ann@example.org"));
    EXPECT_EQ(model.FooterText(rcName), QStringLiteral("Count: 1"));
    EXPECT_EQ(model.headerData(rcJobTitle, Qt::Horizontal).toString(), QStringLiteral("Job Title"));
    // The header is on screen above the rows, and the new row's name is not cut.
    EXPECT_TRUE(grid().header()->isVisible());
    // The first row must start below the header, not behind it.
    EXPECT_GE(grid().viewport()->geometry().top(), grid().header()->geometry().bottom());
    // The name column must be at least as wide as the new row's name text.
    EXPECT_GE(grid().columnWidth(rcName), grid().fontMetrics().horizontalAdvance(QStringLiteral("Ann Lee")));
}

TEST_F(ResourceWindowTest, F4AndEnterEditTheFocusedResourceAndTheChangeIsSaved) {
    start({}, {{"Ann", "ann@example.org"}, {"Bob", "bob@example.org"}});
    showResources();
    // Row 1 is focused first, so F4 edits Bob.
    clickResource(1);
    dialog.script = [](TFrmResource& d) {
        EXPECT_EQ(d.GetNameEdit().text(), QStringLiteral("Bob"));
        EXPECT_FALSE(d.GetOkButton()->isEnabled()) << "nothing changed yet";
        typeInto(d.GetEMailEdit(), "robert@example.org");
        // Return in the e-mail field closes the dialog as Ok would; the file is expected to change
        // without a save command.
        QTest::keyClick(&d.GetEMailEdit(), Qt::Key_Return);
    };
    QTest::keyClick(&grid(), Qt::Key_F4);
    GuiRun::settle();
    ASSERT_EQ(dialog.runs, 1);
    EXPECT_EQ(dialog.caption, QStringLiteral("Edit Resource"));
    EXPECT_EQ(resourcesOnDisk(),
              (std::vector<std::string>{"Ann|ann@example.org|||||", "Bob|robert@example.org|||||"}));
    EXPECT_EQ(resources().GetFocusedResource()->GetName(), "Bob") << "the edited resource keeps the focus";

    // Enter on the grid edits too; Cancel changes nothing.
    dialog.script = [](TFrmResource& d) {
        typeInto(d.GetNameEdit(), "Robert");
        click(*d.GetCancelButton());
    };
    QTest::keyClick(&grid(), Qt::Key_Return);
    GuiRun::settle();
    EXPECT_EQ(dialog.runs, 2);
    EXPECT_EQ(facade().GetResourceManager()->GetResource(1).GetName(), "Bob");
}

TEST_F(ResourceWindowTest, OkRefusesAMissingNameThenAMissingEMailWithTheFieldFocused) {
    start();
    showResources();
    struct Case {
        const char* what;
        QString name;
        QString email;
        std::string message;
        const char* focused;
    };
    // Name is checked before e-mail, and the texts are compared exactly: the name message has no
    // full stop, the e-mail message has one.
    const Case cases[] = {
        {"no name", QString(), QStringLiteral("x@example.org"), "You must fill 'Name'", "EditName"},
        {"no e-mail", QStringLiteral("Ann"), QString(), "You must fill 'E-Mail'.", "EditEMail"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The messages are cleared for each case, so the single message expected belongs to this
        // case only.
        run->prompt.messages.clear();
        QString focused;
        bool stayedOpen = false;
        dialog.script = [&](TFrmResource& d) {
            // Something is typed (and taken back where the field must stay empty), so "Ok" can run.
            QTest::keyClicks(&d.GetPhoneEdit(), "1");
            if (!c.name.isEmpty())
                typeInto(d.GetNameEdit(), c.name);
            if (!c.email.isEmpty())
                typeInto(d.GetEMailEdit(), c.email);
            click(*d.GetOkButton());
            // The state is read inside the script, because the runner cancels the dialog as soon
            // as the script returns.
            stayedOpen = d.isVisible();
            focused = QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString();
        };
        ASSERT_TRUE(run->trigger("ActionNewResource"));
        ASSERT_EQ(run->prompt.messages.size(), 1u);
        EXPECT_EQ(run->prompt.messages[0].kind, EMessageKind::Information);
        EXPECT_EQ(run->prompt.messages[0].text, c.message);
        EXPECT_TRUE(stayedOpen);
        EXPECT_EQ(focused.toStdString(), c.focused);
    }
    // Neither refused Ok reached the file.
    EXPECT_TRUE(resourcesOnDisk().empty());
}

TEST_F(ResourceWindowTest, DelAsksByNameAndOnlyYesDeletesTheResourceFromTheFile) {
    // The name mixes an ampersand and markup to check that the grid shows it as text and how the
    // question quotes it. The link gives the resource an assignment that must go with it.
    start({"a"}, {{"R&D <script>alert(1)</script>", "rd@example.org"}, {"Bob", "bob@example.org"}},
          {{"a", "R&D <script>alert(1)</script>"}});
    showResources();
    TTMResourceGridModel& model = *grid().GetModel();
    EXPECT_EQ(model.index(0, rcName).data().toString(), QStringLiteral("R&D <script>alert(1)</script>"))
        << "the name is shown as text";
    clickResource(0);
    // One scripted answer per question: false answers No.
    run->prompt.script({false});
    QTest::keyClick(&grid(), Qt::Key_Delete);
    GuiRun::settle();
    ASSERT_EQ(run->prompt.questions.size(), 1u);
    EXPECT_EQ(run->prompt.questions[0],
              "Are you sure you want to delete this resource?\r'R&&D <script>alert(1)</script>'");
    EXPECT_EQ(facade().GetResourceManager()->GetCount(), 2) << "No keeps it";

    // The same row is still focused after No, so the second Delete asks about the same resource
    // and Yes removes it.
    run->prompt.script({true});
    QTest::keyClick(&grid(), Qt::Key_Delete);
    GuiRun::settle();
    EXPECT_EQ(resourcesOnDisk(), std::vector<std::string>{"Bob|bob@example.org|||||"});
    // The file holds no assignment afterwards, since task "a" was linked only to the deleted
    // resource.
    EXPECT_TRUE(assignmentsOnDisk().empty()) << "its assignments went with it";
    ASSERT_NE(resources().GetFocusedResource(), nullptr);
    EXPECT_EQ(resources().GetFocusedResource()->GetName(), "Bob") << "the next row takes the focus";
}

TEST_F(ResourceWindowTest, TheCommandsFollowTheViewAndTheFocusedRow) {
    start({"a"});
    struct State {
        const char* command;
        bool enabled;
    };
    // Settling first lets pending updates of the enabled states run before they are read.
    const auto expectStates = [&](const char* where, std::initializer_list<State> states) {
        SCOPED_TRACE(where);
        GuiRun::settle();
        for (const State& s : states)
            EXPECT_EQ(run->command(s.command).isEnabled(), s.enabled) << s.command;
    };
    // In the task view the resource grid's commands are off, while the ActionRA commands follow
    // the bar, where ActionRANewResource is on even with no resources.
    expectStates("task view, no resources", {{"ActionNewResource", false},
                                             {"ActionEditResource", false},
                                             {"ActionDeleteResource", false},
                                             {"ActionRANewResource", true},
                                             {"ActionRAEditResource", false},
                                             {"ActionRADeleteResource", false},
                                             {"ActionNewTask", true}});
    showResources();
    expectStates("resource view, no resources", {{"ActionNewResource", true},
                                                 {"ActionEditResource", false},
                                                 {"ActionDeleteResource", false},
                                                 {"ActionSendToDoList", false},
                                                 {"ActionRANewResource", false},
                                                 {"ActionNewTask", false}});
    EXPECT_FALSE(run->window().GetPanel(QStringLiteral("ResourceAssignmentBar"))->isEnabled())
        << "the bar is off in the resource view";
    dialog.script = [](TFrmResource& d) {
        QTest::keyClicks(&d.GetNameEdit(), "Ann");
        typeInto(d.GetEMailEdit(), "ann@example.org");
        click(*d.GetOkButton());
    };
    ASSERT_TRUE(run->trigger("ActionNewResource"));
    // A new resource is focused after Ok, which turns on editing and deleting in the grid, while
    // ActionRADeleteResource stays off.
    expectStates(
        "resource view, the new resource focused",
        {{"ActionEditResource", true}, {"ActionDeleteResource", true}, {"ActionRADeleteResource", false}});
    ASSERT_TRUE(run->trigger("ActionActivateTaskView"));
    EXPECT_TRUE(run->window().GetPanel(QStringLiteral("ResourceAssignmentBar"))->isEnabled());
    // Back in the task view, the bar's row focus turns on the ActionRA edit and delete commands,
    // and the grid's ActionEditResource is off.
    clickBar("Ann");
    expectStates("task view, a bar row focused", {{"ActionRAEditResource", true},
                                                  {"ActionRADeleteResource", true},
                                                  {"ActionEditResource", false},
                                                  {"ActionNewTask", true}});
}

TEST_F(ResourceWindowTest, AClickOnAHeaderSortsTheRowsAndTheFocusStaysOnItsResource) {
    start({}, {{"Cid", "c@x.org"}, {"Ann", "b@x.org"}, {"Bob", "a@x.org"}});
    showResources();
    // The names are read in the grid's current row order.
    const auto names = [&] {
        std::vector<std::string> out;
        for (int row = 0; row < grid().model()->rowCount(); ++row)
            out.push_back(grid().model()->index(row, rcName).data().toString().toStdString());
        return out;
    };
    const auto clickHeader = [&](int column) {
        QHeaderView& header = *grid().header();
        // The click point is the middle of the column's section, in the header viewport's
        // coordinates.
        QTest::mouseClick(header.viewport(), Qt::LeftButton, {},
                          QPoint(header.sectionViewportPosition(column) + header.sectionSize(column) / 2,
                                 header.height() / 2));
        GuiRun::settle();
    };
    // The first order is the order in which the resources were created.
    EXPECT_EQ(names(), (std::vector<std::string>{"Cid", "Ann", "Bob"})) << "at first in the team's order";
    resources().SetFocusedResource(&resource("Ann"));
    clickHeader(rcName);
    EXPECT_EQ(names(), (std::vector<std::string>{"Ann", "Bob", "Cid"}));
    clickHeader(rcName);
    EXPECT_EQ(names(), (std::vector<std::string>{"Cid", "Bob", "Ann"})) << "a second click turns the order";
    clickHeader(rcEMail);
    // Sorting by e-mail gives Bob (a@), Ann (b@), Cid (c@). Ann, focused before the first sort, is
    // still the focused resource and the current row after three sorts.
    EXPECT_EQ(names(), (std::vector<std::string>{"Bob", "Ann", "Cid"}));
    EXPECT_EQ(resources().GetFocusedResource()->GetName(), "Ann");
    EXPECT_EQ(grid().currentIndex().data().toString(), QStringLiteral("Ann"));
    EXPECT_EQ(grid().GetModel()->FooterText(rcName), QStringLiteral("Count: 3"));
}

TEST_F(ResourceWindowTest, EditResourceWithNoFocusedRowCreatesOne) {
    start();
    showResources();
    dialog.script = [](TFrmResource& d) {
        QTest::keyClicks(&d.GetNameEdit(), "Cy");
        typeInto(d.GetEMailEdit(), "cy@example.org");
        click(*d.GetOkButton());
    };
    // A double click on the empty grid is Edit Resource with nothing focused.
    QTest::mouseDClick(grid().viewport(), Qt::LeftButton, {}, QPoint(20, grid().viewport()->height() - 5));
    GuiRun::settle();
    EXPECT_EQ(dialog.caption, QStringLiteral("Create Resource"));
    EXPECT_EQ(resourcesOnDisk(), std::vector<std::string>{"Cy|cy@example.org|||||"});
}

TEST_F(ResourceWindowTest, AClickOnTheFocusedResourcesEMailOpensTheMailLink) {
    start({}, {{"Ann Lee Smith", "ann@example.org"}});
    showResources();
    // Row 0 is clicked in its e-mail column.
    clickResource(0, rcEMail);
    ASSERT_EQ(run->opened.size(), 1u);
    // The opened URL is fully encoded, so the blanks become %20 and the angle brackets %3C and
    // %3E. MailLinkText keeps the brackets raw and adds quotes.
    EXPECT_EQ(run->opened[0].toString(QUrl::FullyEncoded).toStdString(),
              "mailto:Ann%20Lee%20Smith%3Cann@example.org%3E");
    EXPECT_EQ(TTMResourceViewController::MailLinkText(facade().GetResourceManager()->GetResource(0)),
              QStringLiteral("\"mailto:Ann%20Lee%20Smith<ann@example.org>\""));
}

TEST_F(ResourceWindowTest, TheDepartmentHistoryKeepsTenEntriesNewestFirstInThePlacementFile) {
    start({}, {{"Ann", "ann@example.org"}});
    showResources();
    clickResource(0);
    QStringList history;
    for (int i = 1; i <= 11; ++i) {
        // Runs 1 to 10 enter D1 to D10, and run 11 enters D10 again.
        const QString department = i == 11 ? QStringLiteral("D10") : QStringLiteral("D%1").arg(i);
        dialog.script = [&](TFrmResource& d) {
            typeInto(d.GetDepartmentCombo(), department);
            click(*d.GetOkButton());
            // The list is read after Ok, once the new entry has been added.
            history = d.GetDepartmentHistory();
        };
        ASSERT_TRUE(run->trigger("ActionEditResource"));
    }
    // There are eleven entries, newest first and capped at ten. The repeated D10 stands twice, so
    // D1 is the one dropped.
    const QStringList expected = {"D10", "D10", "D9", "D8", "D7", "D6", "D5", "D4", "D3", "D2"};
    EXPECT_EQ(history, expected) << "the same text may stand twice; the oldest went";
    // The list is stored as one comma-joined value under the MRU section in the dialog's .dsk
    // file, in the same order.
    const TIniFile ini = TIniFile::Load(run->folders().DskFolder + "TFrmResource.dsk");
    EXPECT_EQ(ini.ReadString("MRU", "Department", ""), "D10,D10,D9,D8,D7,D6,D5,D4,D3,D2");
    // The next dialog starts with the stored list.
    dialog.script = [&](TFrmResource& d) { history = d.GetDepartmentHistory(); };
    ASSERT_TRUE(run->trigger("ActionEditResource"));
    EXPECT_EQ(history, expected);
}

// ---- the assignment bar --------------------------------------------------------------------------

TEST_F(ResourceWindowTest, TheBarListsTheResourcesByNameAndChecksTheFocusedTasksOnes) {
    // The bar is filled without opening the resource view.
    start({"a", "b"}, {{"Zed", "z@x.org"}, {"ann", "a@x.org"}, {"Bob", "b@x.org"}}, {{"b", "Zed"}});
    TTMAssignmentGridModel& model = bar().GetModel();
    ASSERT_EQ(model.rowCount(), 3);
    // The order ignores case: "ann", "Bob", "Zed". Plain character order would put both
    // capitalised names before "ann".
    EXPECT_EQ(model.index(0, 1).data().toString(), QStringLiteral("ann"));
    EXPECT_EQ(model.index(1, 1).data().toString(), QStringLiteral("Bob"));
    EXPECT_EQ(model.index(2, 1).data().toString(), QStringLiteral("Zed"));
    clickTask("a");
    EXPECT_TRUE(checkedInBar().empty());
    clickTask("b");
    EXPECT_EQ(checkedInBar(), std::vector<std::string>{"Zed"});
    // An assigned row is bold as well as checked.
    EXPECT_TRUE(barRow("Zed").data(Qt::FontRole).value<QFont>().bold()) << "an assigned row is bold";
    EXPECT_FALSE(barRow("Bob").data(Qt::FontRole).value<QFont>().bold());
    showResources();
    // The resource view has no current task, so nothing is checked; returning to the task view
    // restores Zed's check.
    EXPECT_TRUE(checkedInBar().empty()) << "no current task in the resource view";
    ASSERT_TRUE(run->trigger("ActionActivateTaskView"));
    EXPECT_EQ(checkedInBar(), std::vector<std::string>{"Zed"});
}

TEST_F(ResourceWindowTest, SpaceAndAClickOnTheCheckBoxOfTheFocusedRowToggleTheFocusedTask) {
    start({"a", "b"}, {{"Ann", "a@x.org"}, {"Bob", "b@x.org"}});
    // Task a is focused, then Bob's row in the bar.
    clickTask("a");
    clickBar("Bob");
    // Space toggles the focused row for the focused task, and the row stays focused.
    QTest::keyClick(&barView(), Qt::Key_Space);
    GuiRun::settle();
    EXPECT_EQ(checkedInBar(), std::vector<std::string>{"Bob"});
    ASSERT_NE(bar().GetFocusedResource(), nullptr);
    EXPECT_EQ(bar().GetFocusedResource()->GetName(), "Bob") << "the row stays focused";
    save();
    EXPECT_EQ(assignmentsOnDisk(), std::vector<std::string>{"a>Bob"});

    // A click on the check box of a row that was not focused only focuses it; a second one toggles.
    clickBar("Ann", TTMAssignmentGridModel::acExists);
    EXPECT_EQ(checkedInBar(), std::vector<std::string>{"Bob"});
    clickBar("Ann", TTMAssignmentGridModel::acExists);
    // The second click on Ann's check box assigns her to a, and focus moves to Ann.
    EXPECT_EQ(checkedInBar(), (std::vector<std::string>{"Ann", "Bob"}));
    EXPECT_EQ(bar().GetFocusedResource()->GetName(), "Ann");
    // Enter takes it away again.
    QTest::keyClick(&barView(), Qt::Key_Return);
    GuiRun::settle();
    EXPECT_EQ(checkedInBar(), std::vector<std::string>{"Bob"});
    save();
    EXPECT_EQ(assignmentsOnDisk(), std::vector<std::string>{"a>Bob"});
}

TEST_F(ResourceWindowTest, TheFocusedTaskDecidesTheDirectionForEverySelectedTask) {
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, std::string>> before;
        std::vector<std::string> after;
    };
    const Case cases[] = {
        {"the focused task has R: R is taken from all three", {{"c", "R"}, {"a", "R"}}, {}},
        {"the focused task lacks R: all three get it once", {{"a", "R"}}, {"a>R", "b>R", "c>R"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The previous case's window is torn down before start writes a new file to the same path.
        run.reset();
        start({"a", "b", "c"}, {{"R", "r@x.org"}}, c.before);
        clickTask("a");
        // The last Ctrl-click makes c the focused task, while a, b and c are all selected.
        clickTask("b", Qt::ControlModifier);
        clickTask("c", Qt::ControlModifier);
        ASSERT_EQ(run->dm().GetTaskViewController().GetSelectedTasks().size(), 3u);
        ASSERT_EQ(run->dm().GetTaskViewController().GetFocusedTask()->GetName(), "c");
        clickBar("R");
        // The focused task's state decides for all selected tasks. If c has R, R is removed
        // everywhere, and b, which never had it, is left as it was. If c lacks R, all three get
        // it, and a, which already had it, still ends with one assignment.
        QTest::keyClick(&barView(), Qt::Key_Space);
        GuiRun::settle();
        save();
        EXPECT_EQ(assignmentsOnDisk(), c.after);
    }
}

TEST_F(ResourceWindowTest, TaskRowsDroppedOnAResourceRowAreAssignedToIt) {
    start({"a", "b", "c"}, {{"Ann", "a@x.org"}, {"Bob", "b@x.org"}});
    clickTask("a");
    clickTask("c", Qt::ControlModifier);
    const std::unique_ptr<QMimeData> mime(
        taskModel().mimeData(taskGrid().selectionModel()->selectedIndexes()));
    ASSERT_NE(mime, nullptr);
    // What a drag does: enter, move, drop; returns whether the move was accepted.
    const auto drop = [&](QPoint point) {
        // A drag is sent as three separate events to the bar's viewport; the answer to the move
        // event tells whether a drop is accepted there.
        QDragEnterEvent enter(point, Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(barView().viewport(), &enter);
        QDragMoveEvent move(point, Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(barView().viewport(), &move);
        const bool accepted = move.isAccepted();
        QDropEvent event(QPointF(point), Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(barView().viewport(), &event);
        GuiRun::settle();
        return accepted;
    };
    // Below the last row the move is refused, and the drop that follows anyway must not assign
    // anything.
    EXPECT_FALSE(drop(QPoint(20, barView().viewport()->height() - 5)))
        << "below the rows the drop is refused";
    EXPECT_EQ(facade().GetAssignmentManager()->GetCount(), 0);
    // Dropping on Bob's row assigns every dragged task, a and c, and focuses that row.
    EXPECT_TRUE(drop(barView().visualRect(barRow("Bob")).center()));
    EXPECT_EQ(bar().GetFocusedResource()->GetName(), "Bob") << "the row under the pointer is focused";
    EXPECT_EQ(checkedInBar(), std::vector<std::string>{"Bob"}) << "the focused task c has it now";
    save();
    EXPECT_EQ(assignmentsOnDisk(), (std::vector<std::string>{"a>Bob", "c>Bob"}));
}

TEST_F(ResourceWindowTest, AResourceDraggedFromTheBarOntoTaskRowsIsAssignedToThem) {
    start({"a", "b", "c"}, {{"Ann", "a@x.org"}, {"Bob", "b@x.org"}});
    clickTask("a");
    clickTask("c", Qt::ControlModifier);
    // What a drag from the bar does over the task grid: enter, move, drop; whether the move was
    // accepted.
    const auto drag = [&](const char* resource, QPoint point) {
        // Each drag builds new data from the single row of the named resource.
        const std::unique_ptr<QMimeData> mime(bar().GetModel().mimeData({barRow(resource)}));
        EXPECT_NE(mime, nullptr);
        // The drag is sent as a link action, unlike the copy action used from the task grid.
        QDragEnterEvent enter(point, Qt::LinkAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(taskGrid().viewport(), &enter);
        QDragMoveEvent move(point, Qt::LinkAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(taskGrid().viewport(), &move);
        const bool accepted = move.isAccepted();
        QDropEvent drop(QPointF(point), Qt::LinkAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(taskGrid().viewport(), &drop);
        GuiRun::settle();
        return accepted;
    };
    const auto rowOf = [&](const char* name) {
        for (int order = 0; order < taskModel().VisibleTaskCount(); ++order)
            if (taskModel().VisibleTask(order)->GetName() == name)
                return taskGrid().visualRect(taskModel().IndexOfOrder(order)).center();
        // A task that is not visible gives a default point.
        return QPoint();
    };
    EXPECT_FALSE(drag("Bob", QPoint(20, taskGrid().viewport()->height() - 5))) << "below the rows: refused";
    EXPECT_EQ(facade().GetAssignmentManager()->GetCount(), 0);
    // On a selected row: every selected task.
    EXPECT_TRUE(drag("Bob", rowOf("c")));
    // On a row outside the selection: that task, which becomes the focused one.
    EXPECT_TRUE(drag("Ann", rowOf("b")));
    EXPECT_EQ(run->dm().GetTaskViewController().GetFocusedTask()->GetName(), "b");
    save();
    EXPECT_EQ(assignmentsOnDisk(), (std::vector<std::string>{"a>Bob", "b>Ann", "c>Bob"}));
}

TEST_F(ResourceWindowTest, TheBarsNewResourceCommandAddsAResourceToTheBar) {
    start({"a"});
    dialog.script = [](TFrmResource& d) {
        QTest::keyClicks(&d.GetNameEdit(), "Dee");
        typeInto(d.GetEMailEdit(), "dee@x.org");
        click(*d.GetOkButton());
    };
    // A double click on the empty bar creates a resource.
    QTest::mouseDClick(barView().viewport(), Qt::LeftButton, {}, QPoint(20, 20));
    GuiRun::settle();
    // The created resource is in the file without a save command and is focused in the bar.
    EXPECT_EQ(resourcesOnDisk(), std::vector<std::string>{"Dee|dee@x.org|||||"});
    ASSERT_NE(bar().GetFocusedResource(), nullptr);
    EXPECT_EQ(bar().GetFocusedResource()->GetName(), "Dee");
}

} // namespace
} // namespace qel::test
