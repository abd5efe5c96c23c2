/*
 * Tests the task search, covering the letter-case rule, the scopes and the note flag, the result
 * panel with its keys, clicks and tracking of deletions, the initial text taken from the focused
 * task, and the find dialog with its stored settings and recent texts. The FindTest fixture builds
 * a database, a task view controller with a selection model, a recording editor and a dock panel.
 * bind() wires these into a TTMSearchResultController and replaces its parameter prompt with a
 * lambda that answers with the fixture's param. find() sets param, runs Find and reads back the
 * lines of the result list. The dialog tests point the layout folder at a temporary directory, so
 * the settings file written there can be read back.
 */
#include "views/find/Find.h"

#include "filter/TMFilterItemFieldTypes.h"
#include "filter/TMFilterManager.h"
#include "shell/IniFile.h"
#include "support/GuiApplication.h"
#include "support/TaskListDatabase.h"
#include "views/find/TMSearchResultController.h"
#include "views/taskgrid/TMTaskViewController.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDockWidget>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace qel {

// Google Test looks up PrintTo in the parameter's namespace, so a failed comparison of
// TFindTaskParam prints, for example, "first" scope 2 in note instead of raw bytes.
void PrintTo(const TFindTaskParam& param, std::ostream* os) {
    *os << '"' << param.Text << "\" scope " << int(param.Scope) << (param.SearchInNote ? " in note" : "");
}

namespace test {
namespace {

// Stands in for the task editor and records, in order, the name of each task the search asks to
// edit; NewTask does nothing.
class RecordingEditor final : public ITMTaskEditController {
public:
    void NewTask() override {}
    void EditTask(ITMTask& task) override { edited.push_back(task.GetName()); }
    std::vector<std::string> edited;
};

class FindTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder.isValid());
        // The trailing slash is needed because settingsFile() appends the file name directly to
        // this folder.
        TFrmBase::SetLayoutFolder(QDir(folder.path()).absolutePath().toStdString() + "/");
    }
    // The layout folder is a static setting, so it is reset here; otherwise it would keep pointing
    // at the temporary folder after that folder is removed.
    void TearDown() override { TFrmBase::SetLayoutFolder({}); }

    // Binds the task list and the search once the test's tasks exist; searches answer with param.
    void bind() {
        taskView.SetFacade(&db.facade);
        taskView.SetSelectionModel(&selection);
        search.SetTaskManager(db.facade.GetTaskManager());
        search.SetTaskViewController(&taskView);
        search.SetEditController(&editor);
        search.SetPrompt(&db.prompt);
        search.SetResultPanel(&panel);
        // The lambda records each initial text in offered and always returns a value, so Find
        // never sees a cancel in these tests.
        search.SetAskParams([this](const std::string& initial) -> std::optional<TFindTaskParam> {
            offered.push_back(initial);
            return param;
        });
    }
    std::vector<std::string> find(const TFindTaskParam& given) {
        // The prompt lambda reads param through this when Find calls it, so param must be set
        // before the call.
        param = given;
        search.Find();
        return listed();
    }
    // The lines of the result list.
    std::vector<std::string> listed() const {
        std::vector<std::string> lines;
        for (int row = 0; row < list().count(); ++row)
            lines.push_back(list().item(row)->text().toStdString());
        return lines;
    }
    QListWidget& list() const { return *search.GetResultList(); }
    // Expects the folder from SetUp, which already ends in a slash.
    std::string settingsFile() const { return TFrmBase::GetLayoutFolder() + "TFrmFind.dsk"; }

    // The application object comes before every widget.
    struct Application {
        // Members are built in declaration order, so this constructor creates the application
        // before taskView, window and panel exist.
        Application() { guiApplication(); }
    } application;
    QTemporaryDir folder;
    TaskListDatabase db;
    TTMTaskViewController taskView;
    // Built on the task view's grid model, so it relies on taskView being declared above it.
    QItemSelectionModel selection{&taskView.GetTaskGridModel()};
    RecordingEditor editor;
    // The main window holds the panel in one test; the panel goes first.
    QMainWindow window;
    // Members are destroyed in reverse order, so the panel goes before the window; a QWidget
    // deletes its children, so the other order would delete the docked panel twice.
    QDockWidget panel{QStringLiteral("Search result")};
    TTMSearchResultController search;
    TFindTaskParam param;
    std::vector<std::string> offered;
};

TEST_F(FindTest, MatchesAsciiLettersInAnyCaseAndEverythingElseLiterally) {
    db.add("Weekly REPORT");
    db.add("Größe prüfen");
    db.add("GRÖSSE");
    db.add("Costs (a+b)*2 [draft]");
    db.add("Costs aab2");
    bind();
    const struct {
        const char* text;
        std::vector<std::string> hits;
    } cases[] = {
        {"report", {"Weekly REPORT"}},
        {"wEEKLY r", {"Weekly REPORT"}},
        {"größe", {"Größe prüfen"}}, // the ASCII letters in any case
        {"grösse", {}},              // other letters only in the same case
        {"GRÖSSE", {"GRÖSSE"}},
        {"(a+b)*2 [", {"Costs (a+b)*2 [draft]"}},
        {"a+b", {"Costs (a+b)*2 [draft]"}},
        {".*", {}},
        {"costs", {"Costs (a+b)*2 [draft]", "Costs aab2"}},
    };
    // Each case checks the panel's lines in task order and also checks FindTasks on the task
    // manager, whose hit count must agree. "größe" finds "Größe prüfen" because g and G differ
    // only in ASCII case, while ö and ß match exactly. "grösse" misses both Größe tasks. "a+b"
    // read as a pattern would also match "aab2", but only the literal hit is expected.
    for (const auto& c : cases) {
        EXPECT_EQ(find({c.text, fsAllTasks, false}), c.hits) << c.text;
        EXPECT_EQ(FindTasks(db.tasks(), {c.text, fsAllTasks, false}).size(), c.hits.size()) << c.text;
    }
}

TEST_F(FindTest, ScopesAndTheNoteNarrowTheSearch) {
    db.add("Plan open");
    db.add("Plan done", fields().done());
    db.add("Other").SetNote({"first line", "the PLAN is here"});
    db.add("Plan at home", fields().category(db.home));
    bind();
    const struct {
        TFindTaskParam param;
        std::vector<std::string> hits;
    } cases[] = {
        {{"plan", fsAllTasks, false}, {"Plan open", "Plan done", "Plan at home"}},
        {{"plan", fsAllTasks, true}, {"Plan open", "Plan done", "Other", "Plan at home"}},
        {{"plan", fsDoneTasks, true}, {"Plan done"}},
        {{"plan", fsUndoneTasks, true}, {"Plan open", "Other", "Plan at home"}},
        // An empty filter: the same as all tasks.
        {{"plan", fsFilterSettings, true}, {"Plan open", "Plan done", "Other", "Plan at home"}},
    };
    // The note flag adds "Other", whose second note line holds "PLAN". fsDoneTasks keeps only the
    // done task, and fsUndoneTasks keeps the rest.
    for (const auto& c : cases)
        EXPECT_EQ(find(c.param), c.hits) << c.param.Text << " scope " << int(c.param.Scope);

    // With a filter on the category "Home", "Use filter settings" finds only what the list shows.
    TTMFilterItem& work = db.facade.GetFilterManager()->GetWorkItem();
    // Reuses the work item's category field if it exists, otherwise adds an array field; the
    // reference dynamic_cast throws std::bad_cast if the field has another type.
    TTMFilterItemField* existing = work.FindField("FCategory");
    auto& categories = dynamic_cast<TTMFilterItemField_Array&>(
        existing ? *existing : work.AddField(kFilterFieldArrayClass, "FCategory"));
    categories.AddKey(db.home->GetId(), "Home");
    db.facade.GetFilterManager()->NotifyChanged();
    // After NotifyChanged the grid shows only "Plan at home", which the filter scope must then
    // match.
    ASSERT_EQ(taskView.GetTaskGridModel().VisibleTaskCount(), 1);
    EXPECT_EQ(find({"plan", fsFilterSettings, true}), (std::vector<std::string>{"Plan at home"}));
    // fsAllTasks ignores the filter, and without the note flag "Other" stays out.
    EXPECT_EQ(find({"plan", fsAllTasks, false}),
              (std::vector<std::string>{"Plan open", "Plan done", "Plan at home"}));
}

TEST_F(FindTest, HitsOpenInTheEditorAndFollowDeletionsWhileNothingFoundIsTold) {
    db.add("Alpha report");
    db.add("Beta");
    db.add("Gamma report");
    bind();
    window.addDockWidget(Qt::BottomDockWidgetArea, &panel);
    // The panel starts hidden inside a shown window, so the check below sees Find itself show it.
    panel.hide();
    window.show();

    EXPECT_EQ(find({"report", fsAllTasks, true}), (std::vector<std::string>{"Alpha report", "Gamma report"}));
    EXPECT_TRUE(panel.isVisible());
    EXPECT_EQ(list().objectName(), QStringLiteral("SearchResultList"));
    // The first hit is current, so Down moves to "Gamma report".
    EXPECT_EQ(list().currentRow(), 0);

    // Down, then Enter opens the second hit; a double click the first.
    QTest::keyClick(&list(), Qt::Key_Down);
    QTest::keyClick(&list(), Qt::Key_Return);
    const QRect first = list().visualItemRect(list().item(0));
    QTest::mouseClick(list().viewport(), Qt::LeftButton, {}, first.center());
    QTest::mouseDClick(list().viewport(), Qt::LeftButton, {}, first.center());
    // Return opens the current row; the single click only selects the first row, and the double
    // click then opens it, giving Gamma before Alpha.
    EXPECT_EQ(editor.edited, (std::vector<std::string>{"Gamma report", "Alpha report"}));

    // Deleting a hit removes its line at once.
    ASSERT_TRUE(db.tasks().DeleteTask(0, false));
    EXPECT_EQ(listed(), (std::vector<std::string>{"Gamma report"}));
    EXPECT_EQ(search.GetResults().size(), 1u);

    // Esc hides the panel.
    QTest::keyClick(&list(), Qt::Key_Escape);
    EXPECT_FALSE(panel.isVisible());

    // Nothing found: the message names the text and the panel stays hidden.
    EXPECT_TRUE(find({"zzz", fsAllTasks, true}).empty());
    // Exactly one message means the earlier searches with hits posted none.
    ASSERT_EQ(db.prompt.messages.size(), 1u);
    EXPECT_EQ(db.prompt.messages[0].kind, EMessageKind::Information);
    EXPECT_EQ(db.prompt.messages[0].text, "Search task for 'zzz' not found");
    EXPECT_FALSE(panel.isVisible());

    // Emptying the task manager empties the list.
    find({"report", fsAllTasks, true});
    // One line because "Alpha report" was deleted above.
    ASSERT_EQ(listed().size(), 1u);
    db.tasks().Clear();
    EXPECT_TRUE(listed().empty());
    EXPECT_TRUE(search.GetResults().empty());
}

TEST_F(FindTest, TheFocusedTaskGivesTheInitialTextAndFindIsEnabledWithATaskList) {
    ITMTask& focused = db.add("Focused one");
    db.add("Another");
    // Without a task manager Find is disabled; once a manager with tasks is set it is enabled
    // before the rest of bind.
    EXPECT_FALSE(search.CanFind());
    search.SetTaskManager(db.facade.GetTaskManager());
    EXPECT_TRUE(search.CanFind()) << "the manager has tasks";
    bind();
    EXPECT_TRUE(search.CanFind());

    param = {};
    search.Find();
    // The first Find ran with no current row and offered an empty text; after the focused task's
    // row becomes current, its name is offered.
    selection.setCurrentIndex(taskView.GetTaskGridModel().IndexOfTask(focused),
                              QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    search.Find();
    EXPECT_EQ(offered, (std::vector<std::string>{"", "Focused one"}));
}

// Types into the find dialog with real keys.
void typeText(TFrmFind& dialog, const QString& text) {
    auto* combo = dialog.findChild<QComboBox*>(QStringLiteral("ComboText"));
    // Select all, then Delete, so that the typed text replaces whatever the combo held, such as a
    // previous text.
    combo->lineEdit()->selectAll();
    QTest::keyClick(combo->lineEdit(), Qt::Key_Delete);
    // Real key events, so the dialog's text handling runs and enables Ok.
    QTest::keyClicks(combo->lineEdit(), text);
}

// Clicks a radio button or check box on its indicator.
void clickBox(QWidget* box) {
    ASSERT_NE(box, nullptr);
    // Clicks 6 pixels in from the left at half height, the spot used for the indicator.
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
}

TEST_F(FindTest, TheDialogOffersThePreviousTextAndKeepsTenRecentTexts) {
    {
        TFrmFind dialog;
        // With no focused task name, the dialog offers the text stored in its settings (see the
        // check on the previous text below).
        dialog.LoadSettings("");
        dialog.show();
        auto* ok = dialog.findChild<QPushButton*>(QStringLiteral("ButtonOk"));
        auto* combo = dialog.findChild<QComboBox*>(QStringLiteral("ComboText"));
        ASSERT_NE(ok, nullptr);
        ASSERT_NE(combo, nullptr);
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Find"));
        EXPECT_EQ(combo->maxVisibleItems(), 10);
        EXPECT_EQ(combo->currentText(), QString());
        EXPECT_FALSE(ok->isEnabled()) << "no text yet";
        EXPECT_TRUE(ok->isDefault());
        // Defaults are scope 0 with the note option checked.
        EXPECT_TRUE(dialog.findChild<QRadioButton*>(QStringLiteral("RadioScope0"))->isChecked());
        EXPECT_TRUE(dialog.findChild<QCheckBox*>(QStringLiteral("CheckSearchInNote"))->isChecked());

        typeText(dialog, QStringLiteral("first"));
        EXPECT_TRUE(ok->isEnabled());
        // RadioScope2 corresponds to fsUndoneTasks, as GetParam shows below.
        clickBox(dialog.findChild<QRadioButton*>(QStringLiteral("RadioScope2")));
        clickBox(dialog.findChild<QCheckBox*>(QStringLiteral("CheckSearchInNote")));
        // Return in the edit accepts because Ok is the default button.
        QTest::keyClick(combo->lineEdit(), Qt::Key_Return);
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        EXPECT_EQ(dialog.GetParam(), (TFindTaskParam{"first", fsUndoneTasks, false}));
    }
    // Read after the dialog is destroyed at the block's end; the file holds the text, the one MRU
    // entry, scope 2 and the unchecked note.
    const TIniFile stored = TIniFile::Load(settingsFile());
    EXPECT_EQ(stored.ReadString("State", "Text", ""), "first");
    EXPECT_EQ(stored.ReadString("State", "MRU", ""), "first");
    EXPECT_EQ(stored.ReadInteger("State", "Scope", 0), 2);
    EXPECT_FALSE(stored.ReadBool("State", "Note", true));

    // Ten more distinct texts: the first one drops out; a repeated one does not move.
    for (int i = 2; i <= 11; ++i) {
        TFrmFind dialog;
        dialog.LoadSettings("");
        dialog.show();
        typeText(dialog, QStringLiteral("text %1").arg(i));
        QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("ButtonOk")), Qt::LeftButton);
    }
    {
        TFrmFind dialog;
        dialog.LoadSettings("");
        dialog.show();
        typeText(dialog, QStringLiteral("text 5"));
        // "text 5" is already in the list, so it keeps its place and the expected order stays 11
        // down to 2.
        QTest::keyClick(&dialog, Qt::Key_Return);
    }
    std::vector<std::string> expected;
    for (int i = 11; i >= 2; --i)
        expected.push_back("text " + std::to_string(i));
    TFrmFind dialog;
    dialog.LoadSettings("");
    EXPECT_EQ(dialog.GetRecentTexts(), expected);
    EXPECT_EQ(dialog.GetParam(), (TFindTaskParam{"text 5", fsUndoneTasks, false})) << "the previous text";

    // With a focused task its name is offered instead; Cancel still stores the settings.
    TFrmFind focused;
    focused.LoadSettings("Focused one");
    focused.show();
    EXPECT_EQ(focused.GetParam().Text, "Focused one");
    QTest::keyClick(&focused, Qt::Key_Escape);
    EXPECT_EQ(focused.result(), QDialog::Rejected);
    // The settings are already written after the Escape, while the dialog object still exists.
    EXPECT_EQ(TIniFile::Load(settingsFile()).ReadString("State", "Text", ""), "Focused one");
}

TEST_F(FindTest, TheFindCommandRunsTheModalDialog) {
    db.add("Weekly REPORT");
    db.add("Other");
    bind();
    // An empty function brings back the real modal dialog. The zero-delay timer fires inside the
    // dialog's event loop that Find starts, finds the dialog as the active modal widget, types and
    // accepts.
    search.SetAskParams({});
    QTimer::singleShot(0, [] {
        auto* dialog = qobject_cast<TFrmFind*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        typeText(*dialog, QStringLiteral("report"));
        QTest::keyClick(dialog, Qt::Key_Return);
    });
    search.Find();
    EXPECT_EQ(listed(), (std::vector<std::string>{"Weekly REPORT"}));
}

TEST(FindRecentTexts, NewestFirstWithoutDuplicatesAtMostTen) {
    std::vector<std::string> recent;
    for (int i = 1; i <= 11; ++i)
        AddRecentFindText(recent, std::to_string(i));
    // Adding 1 through 11 drops "1"; re-adding "5" leaves it in place, and the empty text is not
    // added.
    AddRecentFindText(recent, "5");
    AddRecentFindText(recent, "");
    EXPECT_EQ(recent, (std::vector<std::string>{"11", "10", "9", "8", "7", "6", "5", "4", "3", "2"}));
}

} // namespace
} // namespace test
} // namespace qel
