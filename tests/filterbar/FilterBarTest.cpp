// The filter bar over a small open database and the task list's real model: rows set by clicks and
// keys, pop-up editors, presets and their commands, and one refilter of the task grid per change.

#include "filter/TMFilterItemFieldTypes.h"
#include "filter/TMFilterManager.h"
#include "model/TMAssignment.h"
#include "model/TMUpdateBracket.h"
#include "model/Task.h"
#include "shell/IniFile.h"
#include "support/GuiApplication.h"
#include "support/TaskListDatabase.h"
#include "views/filterbar/TMFilterCtrl.h"
#include "views/framework/TMAction.h"
#include "views/framework/TMPopupEdit.h"
#include "views/taskgrid/TMTaskViewController.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace qel::test {
namespace {

class FilterDatabase : public TaskListDatabase {
public:
    // db is the fixture's first member, so this runs before any widget below is built.
    FilterDatabase() { guiApplication(); }
};

// Binds a task view controller and the filter bar to the database's facade. Every layoutChanged or
// modelReset of the grid model counts as a refresh, which lets tests check for one refilter per
// change.
class FilterBarTest : public ::testing::Test {
protected:
    FilterDatabase db;
    TTMTaskViewController tasks;
    // Refers into tasks, which is declared, and so constructed, just above.
    TTMTaskGridModel& model = tasks.GetTaskGridModel();
    QItemSelectionModel selection{&model};
    TTMFilterCtrl ctrl;
    TFilterBar bar;
    int refreshes = 0;

    // Binds the views once the test's tasks exist.
    void bind() {
        tasks.SetFacade(&db.facade);
        tasks.SetSelectionModel(&selection);
        ctrl.SetFacade(&db.facade);
        ctrl.SetFilterBar(&bar);
        bar.resize(320, 400);
        bar.show();
        QObject::connect(&model, &QAbstractItemModel::layoutChanged, [this] { ++refreshes; });
        QObject::connect(&model, &QAbstractItemModel::modelReset, [this] { ++refreshes; });
    }
    // Sorted, so comparisons do not depend on the grid's row order.
    std::vector<std::string> shown() const {
        std::vector<std::string> names;
        for (int i = 0; i < model.VisibleTaskCount(); ++i)
            names.push_back(model.VisibleTask(i)->GetName());
        std::sort(names.begin(), names.end());
        return names;
    }
    TTMFilterManager& filters() { return *db.facade.GetFilterManager(); }
    TTMFilterItem& work() { return filters().GetWorkItem(); }
    // Fails the test and returns -1 when no row carries the caption.
    int tagOf(const char* caption) const {
        const QTreeWidgetItem* row = bar.FindRow(QString::fromLatin1(caption));
        EXPECT_NE(row, nullptr) << caption;
        return row ? bar.RowTag(*row) : -1;
    }
    TTMPopupEdit& popup(const char* caption) { return *bar.GetPopupEdit(tagOf(caption)); }
    std::string rowText(const char* caption) { return popup(caption).Text().toStdString(); }
    bool bold(const char* caption) const { return bar.IsRowFiltered(tagOf(caption)); }

    // Clicks the row's "..." button: its form drops down below it.
    QWidget& open(const char* caption) {
        TTMPopupEdit& edit = popup(caption);
        QTest::mouseClick(edit.findChild<QToolButton*>(), Qt::LeftButton);
        EXPECT_TRUE(edit.IsDroppedDown());
        // PopupControl is the form the row's editor drops down.
        QWidget* form = edit.Properties().PopupControl;
        return *form;
    }
    template <class T>
    T& child(QWidget& form, const char* name) {
        T* found = form.findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(found, nullptr) << name;
        return *found;
    }
    // A click on the button's indicator, where a click always lands.
    static void click(QAbstractButton& button) {
        QTest::mouseClick(&button, Qt::LeftButton, {}, QPoint(6, button.height() / 2));
    }
    // Sends the key the given number of times, one press each, the way combo boxes are stepped by
    // keyboard.
    static void keys(QWidget& widget, Qt::Key key, int times) {
        for (int i = 0; i < times; ++i)
            QTest::keyClick(&widget, key);
    }
    QPushButton& okOf(QWidget& form) { return child<QPushButton>(form, "ButtonOk"); }
    TTMFilterItemField_Array* keysOf(std::string_view field) {
        return dynamic_cast<TTMFilterItemField_Array*>(work().FindField(field));
    }
};

// Ten rows, none of them for the category condition, checked by caption together with their fixed
// geometry and editor texts.
TEST_F(FilterBarTest, TheRowsAreTheFieldsInTheirOrderWithTheirEditors) {
    bind();
    QTreeWidget& grid = *bar.findChild<QTreeWidget*>(QStringLiteral("FilterGrid"));
    QStringList captions;
    for (int i = 0; i < grid.topLevelItemCount(); ++i)
        captions << grid.topLevelItem(i)->text(0);
    EXPECT_EQ(captions,
              QStringList({"Completion", "Due Date", "Status", "Priority", "Assignments", "Task Name",
                           "Date Created", "Date Last Modified", "Date Opened", "Date Completed"}));
    EXPECT_EQ(grid.columnWidth(0), 98);
    EXPECT_EQ(grid.horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_EQ(grid.visualItemRect(grid.topLevelItem(0)).height(), 20);
    EXPECT_EQ(bar.GetTaskNameEdit()->placeholderText(), "Press 'Enter' for apply");
    QStringList completion;
    for (int i = 0; i < bar.GetCompletionEdit()->count(); ++i)
        completion << bar.GetCompletionEdit()->itemText(i);
    EXPECT_EQ(completion, QStringList({"", "Completed", "Uncompleted"}));
    EXPECT_EQ(bar.findChild<QComboBox*>(QStringLiteral("FilterPresetCombo"))->placeholderText(), "Custom");
}

TEST_F(FilterBarTest, CompletionAndTaskNameFilterTheGridOnceEach) {
    db.add("Weekly report");
    db.add("Repair bike").SetDone(true);
    db.add("Call Ann");
    bind();

    QComboBox& completion = *bar.GetCompletionEdit();
    completion.setFocus();
    // From the empty first entry, two Down presses pass "Completed" and stop on "Uncompleted".
    keys(completion, Qt::Key_Down, 2); // "Completed", then "Uncompleted"
    EXPECT_EQ(completion.currentText(), "Uncompleted");
    // "Repair bike" is done, so the Uncompleted condition hides it.
    EXPECT_EQ(shown(), (std::vector<std::string>{"Call Ann", "Weekly report"}));
    EXPECT_TRUE(bold("Completion"));
    EXPECT_FALSE(bold("Task Name"));

    // Typing alone changes nothing; Enter applies, and the grid refilters once.
    QLineEdit& name = *bar.GetTaskNameEdit();
    // Typing alone changes nothing: both remaining tasks are still shown.
    QTest::keyClicks(&name, "REP");
    EXPECT_EQ(shown().size(), 2U);
    refreshes = 0;
    QTest::keyClick(&name, Qt::Key_Return);
    EXPECT_EQ(refreshes, 1);
    EXPECT_EQ(shown(), (std::vector<std::string>{"Weekly report"}));
    EXPECT_TRUE(bold("Task Name"));
    auto* text = dynamic_cast<TTMFilterItemField_String*>(work().FindField("FTaskName"));
    ASSERT_NE(text, nullptr);
    // The text is stored as typed, in upper case, yet "Weekly report" matches, so the match
    // ignores case.
    EXPECT_EQ(text->GetText(), "REP");
}

// The status form lists six entries. Check All enables Ok, and Enter in the list applies and
// closes the form with exactly one refresh. With every status checked the row reads "All".
TEST_F(FilterBarTest, StatusCheckListAllAndOneStatusWithOneRefreshPerChange) {
    db.add("Created");
    db.add("Waiting").SetStatus(2);
    db.add("Open").SetStatus(1);
    bind();

    QWidget& form = open("Status");
    // Ok stays disabled until something in the form changes.
    EXPECT_FALSE(okOf(form).isEnabled());
    // The status form has no show-empty panel; the assignments form does.
    EXPECT_FALSE(child<QWidget>(form, "PanelShowEmpty").isVisibleTo(&form));
    QTreeWidget& list = child<QTreeWidget>(form, "CheckList");
    ASSERT_EQ(list.topLevelItemCount(), 6);
    EXPECT_EQ(list.topLevelItem(3)->text(1), "Put On Hold");
    // Check All, then Enter in the list acts as Ok.
    QToolButton* checkAll = nullptr;
    for (QToolButton* button : form.findChildren<QToolButton*>())
        if (button->text() == "Check All")
            checkAll = button;
    ASSERT_NE(checkAll, nullptr);
    QTest::mouseClick(checkAll, Qt::LeftButton);
    EXPECT_TRUE(okOf(form).isEnabled());
    refreshes = 0;
    QTest::keyClick(&list, Qt::Key_Return);
    EXPECT_FALSE(popup("Status").IsDroppedDown());
    EXPECT_EQ(refreshes, 1);
    EXPECT_EQ(rowText("Status"), "All");
    ASSERT_NE(keysOf("FStatus"), nullptr);
    EXPECT_EQ(keysOf("FStatus")->GetKeys().size(), 6U);
    EXPECT_EQ(shown().size(), 3U);

    // Uncheck All, then Space on the second entry ("Open") checks it alone.
    QWidget& again = open("Status");
    for (QToolButton* button : again.findChildren<QToolButton*>())
        if (button->text() == "Uncheck All")
            QTest::mouseClick(button, Qt::LeftButton);
    // The row's form is reused when reopened, so list still refers to its check list.
    list.setFocus();
    // Down moves from the first entry to the second, "Open", which Space then checks on its own.
    QTest::keyClick(&list, Qt::Key_Down);
    QTest::keyClick(&list, Qt::Key_Space);
    refreshes = 0;
    QTest::keyClick(&list, Qt::Key_Return);
    EXPECT_EQ(refreshes, 1);
    EXPECT_EQ(rowText("Status"), "Open");
    EXPECT_EQ(shown(), (std::vector<std::string>{"Open"}));
}

// The Assignments list holds the resources. Choosing No with no resource checked hides unassigned
// tasks, and the row reads "Doesn't show empty".
TEST_F(FilterBarTest, AssignmentsNoWithoutAResourceHidesTheUnassigned) {
    ITMTask& mine = db.add("Assigned");
    db.add("Nobody's");
    db.facade.GetAssignmentManager()->Assign(mine, *db.bob);
    bind();

    QWidget& form = open("Assignments");
    EXPECT_TRUE(child<QWidget>(form, "PanelShowEmpty").isVisibleTo(&form));
    QTreeWidget& list = child<QTreeWidget>(form, "CheckList");
    ASSERT_EQ(list.topLevelItemCount(), 2);
    EXPECT_EQ(list.topLevelItem(0)->text(1), "Ann");
    EXPECT_TRUE(child<QRadioButton>(form, "RadioYes").isChecked());
    click(child<QRadioButton>(form, "RadioNo"));
    EXPECT_TRUE(okOf(form).isEnabled());
    QTest::mouseClick(&okOf(form), Qt::LeftButton);
    EXPECT_EQ(rowText("Assignments"), "Doesn't show empty");
    EXPECT_EQ(shown(), (std::vector<std::string>{"Assigned"}));

    // Ann checked too: her name, then the option.
    QWidget& again = open("Assignments");
    list.setFocus();
    // Space checks the current entry, Ann, the first in the list. The only assigned task belongs
    // to the other resource, so nothing is left to show.
    QTest::keyClick(&list, Qt::Key_Space);
    QTest::keyClick(&again, Qt::Key_Return);
    EXPECT_EQ(rowText("Assignments"), "Ann + Doesn't show empty");
    EXPECT_TRUE(shown().empty());
}

TEST_F(FilterBarTest, DueDateNextWeekWithEmptyDatesAndEscCancels) {
    db.add("Next Monday", fields().due(at(2024, 5, 20, 9)));
    db.add("Today", fields().due(at(2024, 5, 15, 9)));
    db.add("No date");
    bind();

    QWidget& form = open("Due Date");
    auto& period = child<QComboBox>(form, "ComboRelative");
    EXPECT_TRUE(child<QRadioButton>(form, "RadioNone").isChecked());
    EXPECT_FALSE(period.isEnabled());
    EXPECT_EQ(period.currentText(), "Today");
    EXPECT_TRUE(child<QCheckBox>(form, "CheckShowEmpty").isVisibleTo(&form));
    click(child<QRadioButton>(form, "RadioRelative"));
    EXPECT_TRUE(period.isEnabled());
    EXPECT_FALSE(child<QComboBox>(form, "ComboOperator").isEnabled());
    // The period entries follow the enumeration from rpToday on, so this many Down presses land on
    // rpNextWeek.
    keys(period, Qt::Key_Down, rpNextWeek - rpToday);
    EXPECT_EQ(period.currentText(), "Next Week");
    click(child<QCheckBox>(form, "CheckShowEmpty"));
    QTest::keyClick(&period, Qt::Key_Return);
    EXPECT_EQ(rowText("Due Date"), "Next Week+Empty date");
    EXPECT_TRUE(bold("Due Date"));
    // The task due on the 20th falls in Next Week and the one due on the 15th does not; the
    // undated task passes only through the empty-date option.
    EXPECT_EQ(shown(), (std::vector<std::string>{"Next Monday", "No date"}));

    // Esc leaves the condition as it was.
    QWidget& again = open("Due Date");
    click(child<QRadioButton>(again, "RadioNone"));
    // Esc closes the form without applying the None choice.
    QTest::keyClick(&again, Qt::Key_Escape);
    EXPECT_FALSE(popup("Due Date").IsDroppedDown());
    EXPECT_EQ(rowText("Due Date"), "Next Week+Empty date");
    EXPECT_EQ(shown().size(), 2U);
}

TEST_F(FilterBarTest, DateTextsAndTheEmptyOptionPerRow) {
    bind();
    // A range and a comparison in the short date format.
    TTMDateFilterDataObject date;
    date.Mode = dfmRange;
    date.DateFrom = at(2024, 5, 1);
    date.DateTo = at(2024, 5, 31, 18);
    // The short format shows day/month/year and drops the 18:00 of DateTo.
    EXPECT_EQ(date.ToString(), "01/05/2024 - 31/05/2024");
    date.Mode = dfmOneDate;
    date.CompareOp = coLessOrEqual;
    date.DateValue = at(2024, 6, 2);
    date.ShowEmpty = true;
    EXPECT_EQ(date.ToString(), "less or equal 02/06/2024+Empty date");

    // "Date Created" never offers tasks without a date; "Date Opened" does.
    QWidget& created = open("Date Created");
    EXPECT_FALSE(child<QCheckBox>(created, "CheckShowEmpty").isVisibleTo(&created));
    QTest::keyClick(&created, Qt::Key_Escape);
    QWidget& opened = open("Date Opened");
    EXPECT_TRUE(child<QCheckBox>(opened, "CheckShowEmpty").isVisibleTo(&opened));
    QTest::keyClick(&opened, Qt::Key_Escape);
}

// Each row keeps its own pop-up size. Priority opens at the standard size after Status was
// enlarged, Status reopens enlarged, and the width is written to the layout folder's file for the
// form class.
TEST_F(FilterBarTest, EachRowRemembersTheSizeOfItsPopUp) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    TFrmBase::SetLayoutFolder(folder.path().toStdString() + "/");
    bind();
    QWidget& status = open("Status");
    const QSize standard = status.size();
    status.resize(standard + QSize(40, 30));
    QTest::keyClick(&status, Qt::Key_Escape);
    QWidget& priority = open("Priority");
    EXPECT_EQ(priority.size(), standard);
    QTest::keyClick(&priority, Qt::Key_Escape);
    EXPECT_EQ(open("Status").size(), standard + QSize(40, 30));
    QTest::keyClick(&status, Qt::Key_Escape);
    const TIniFile ini = TIniFile::Load(folder.path().toStdString() + "/TFrmEditFilterCheckList.dsk");
    EXPECT_EQ(ini.ReadInteger("PopupPosition1", "PopupWidth", 0), standard.width() + 40);
    // Resets the layout folder so later tests do not write into the removed temporary folder.
    TFrmBase::SetLayoutFolder("");
}

// Binds four commands and a name asker that takes names from the queue; an empty queue answers
// nullopt, which a cancelled dialog gives.
class FilterPresetTest : public FilterBarTest {
protected:
    TTMAction deleteAction, comboAction, newAction, clearAction;
    std::deque<std::string> names;

    void bindCommands() {
        bind();
        ctrl.SetCommand(TTMFilterCtrl::kActionFilterPresetDelete, &deleteAction);
        ctrl.SetCommand(TTMFilterCtrl::kActionFilterCombo, &comboAction);
        ctrl.SetCommand(TTMFilterCtrl::kActionFilterPresetNew, &newAction);
        ctrl.SetCommand(TTMFilterCtrl::kActionFilterClear, &clearAction);
        ctrl.SetNameAsker([this]() -> std::optional<std::string> {
            if (names.empty())
                return std::nullopt;
            std::string name = names.front();
            names.pop_front();
            return name;
        });
    }
    // Update recomputes the enabled state before it is read.
    bool enabled(TTMAction& action) {
        action.Update();
        return action.isEnabled();
    }
    void run(TTMAction& action) {
        ASSERT_TRUE(enabled(action));
        action.Execute();
    }
    // Moves by arrow keys from the current entry to the given one, through the same path a user's
    // keys take.
    void setCompletion(int index) {
        QComboBox& completion = *bar.GetCompletionEdit();
        keys(completion, index > completion.currentIndex() ? Qt::Key_Down : Qt::Key_Up,
             std::abs(index - completion.currentIndex()));
    }
    void saveAs(const std::string& name) {
        names.push_back(name);
        run(newAction);
    }
    QString comboText() const {
        const QComboBox& box = *bar.GetPresetCombo();
        // With no preset selected the index is -1 and the box shows its placeholder, "Custom".
        return box.currentIndex() < 0 ? box.placeholderText() : box.currentText();
    }
};

// New stays disabled until a condition is set. Once saved, the preset's name is shown until the
// rows differ, reads "Custom" while they do, and comes back once they match again.
TEST_F(FilterPresetTest, ASavedPresetIsShownUntilTheRowsDifferAndAgainWhenTheyMatch) {
    db.add("A");
    bindCommands();
    EXPECT_FALSE(enabled(newAction));
    EXPECT_FALSE(enabled(comboAction));
    EXPECT_FALSE(enabled(deleteAction));
    setCompletion(2);
    EXPECT_TRUE(enabled(newAction));
    saveAs("Open work");
    EXPECT_EQ(comboText(), "Open work");
    EXPECT_TRUE(enabled(comboAction));
    EXPECT_TRUE(enabled(deleteAction));

    setCompletion(1);
    EXPECT_EQ(comboText(), "Custom");
    EXPECT_FALSE(enabled(deleteAction));
    setCompletion(2);
    EXPECT_EQ(comboText(), "Open work");

    // Choosing the preset in the box applies it.
    setCompletion(0);
    // Down in the preset box selects the only preset and applies it, which restores "Uncompleted".
    QTest::keyClick(bar.GetPresetCombo(), Qt::Key_Down);
    EXPECT_EQ(comboText(), "Open work");
    EXPECT_EQ(bar.GetCompletionEdit()->currentText(), "Uncompleted");

    // A cancelled name saves nothing.
    run(newAction);
    EXPECT_EQ(filters().GetPresetCount(), 1);
}

// When two presets are equal, the later one is selected. Deleting the selected preset after a yes
// applies the one before it, which brings back "Done 2" and "Completed".
TEST_F(FilterPresetTest, EqualPresetsSelectTheLaterAndDeletingTheLastAppliesTheOneBefore) {
    db.add("A");
    bindCommands();
    setCompletion(1);
    saveAs("Done 1");
    saveAs("Done 2");
    EXPECT_EQ(bar.GetPresetCombo()->currentIndex(), 1);
    setCompletion(2);
    saveAs("Open");
    EXPECT_EQ(comboText(), "Open");

    // Scripts the answer to the next question; true answers yes.
    db.prompt.script({true});
    run(deleteAction);
    EXPECT_EQ(db.prompt.questions.back(), "Do you want to delete filter preset 'Open'?");
    EXPECT_EQ(filters().GetPresetCount(), 2);
    EXPECT_EQ(comboText(), "Done 2");
    EXPECT_EQ(bar.GetCompletionEdit()->currentText(), "Completed");

    // "No" keeps the preset.
    db.prompt.script({false});
    run(deleteAction);
    EXPECT_EQ(filters().GetPresetCount(), 2);
}

// The menu keeps its own entry, then gets a separator and one entry per preset. A "&" in a name is
// doubled so that Qt does not read it as a mnemonic, and the question text shows the doubled form.
// Picking the entry after a yes replaces that preset with the current rows.
TEST_F(FilterPresetTest, TheSaveAsMenuReplacesAPresetAfterAskingAndClearKeepsTheCategory) {
    ITMTask& home = db.add("Home task", fields().category(db.home));
    db.add("Work task");
    home.SetDone(true);
    QMenu menu;
    QAction* newEntry = menu.addAction(QStringLiteral("New..."));
    bindCommands();
    ctrl.SetSaveAsMenu(&menu);
    setCompletion(1);
    saveAs("A & B");
    setCompletion(2);

    menu.popup(QPoint(0, 0));
    const QList<QAction*> entries = menu.actions();
    ASSERT_EQ(entries.size(), 3); // New..., a separator, the preset
    EXPECT_EQ(entries[0], newEntry);
    EXPECT_TRUE(entries[1]->isSeparator());
    EXPECT_EQ(entries[2]->text(), "A && B");
    EXPECT_TRUE(entries[2]->isEnabled());
    db.prompt.script({true});
    QTest::mouseClick(&menu, Qt::LeftButton, {}, menu.actionGeometry(entries[2]).center());
    EXPECT_EQ(db.prompt.questions.back(), "Do you want to replace filter preset 'A && B'?");
    EXPECT_EQ(comboText(), "A & B");
    auto* done = dynamic_cast<TTMFilterItemField_Integer*>(filters().GetPreset(0)->FindField("FDone"));
    ASSERT_NE(done, nullptr);
    // The preset was saved with the first completion entry; after replacing it holds the value set
    // by the later choice.
    EXPECT_EQ(done->GetValue(), 2);

    // A category chosen in the tree survives "Clear Filter".
    {
        // The bracket groups the key change and NotifyChanged, so the grid refilters once, when it
        // closes.
        TTMUpdateBracket bracket(db.facade);
        keysOf(kFilterCategoryField)->AddKey(db.home->GetId(), "");
        filters().NotifyChanged();
    }
    // Home task is done and so hidden by "Uncompleted"; Work task lies outside the home category.
    EXPECT_TRUE(shown().empty());
    run(clearAction);
    EXPECT_EQ(shown(), (std::vector<std::string>{"Home task"}));
    EXPECT_EQ(bar.GetCompletionEdit()->currentIndex(), 0);
    EXPECT_FALSE(bold("Completion"));
    EXPECT_TRUE(keysOf(kFilterCategoryField)->HasKey(db.home->GetId()));
    // With only the pinned category condition left, Clear has nothing to clear.
    EXPECT_FALSE(enabled(clearAction));
}

TEST_F(FilterPresetTest, CommandsNeedAnOpenDatabase) {
    bindCommands();
    setCompletion(1);
    EXPECT_TRUE(enabled(clearAction));
    // A database that is not open, with a condition set: still nothing may run.
    TTMFacade closed;
    auto& done = dynamic_cast<TTMFilterItemField_Integer&>(
        closed.GetFilterManager()->GetWorkItem().AddField(kFilterFieldIntegerClass, kFieldDone));
    done.SetHasValue(true);
    done.SetValue(1);
    // The closed facade's work item has a condition set, yet none of the commands may be enabled
    // without an open database.
    ctrl.SetFacade(&closed);
    for (TTMAction* action : {&deleteAction, &comboAction, &newAction, &clearAction})
        EXPECT_FALSE(enabled(*action)) << action;
    // The controller leaves this facade before it goes.
    ctrl.SetFacade(nullptr);
}

// askFilterPresetName runs a modal dialog. The zero-delay timer fires inside its event loop,
// records whether Ok was enabled while the name was empty, then types a name and clicks Ok.
TEST(FilterPresetName, TheInputWindowOffersOkOnlyWithAName) {
    guiApplication();
    bool okWhileEmpty = true;
    QTimer::singleShot(0, [&] {
        QWidget* dialog = QApplication::activeModalWidget();
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->windowTitle(), "Enter filter preset name");
        auto* buttons = dialog->findChild<QDialogButtonBox*>();
        QPushButton* ok = buttons->button(QDialogButtonBox::Ok);
        okWhileEmpty = ok->isEnabled();
        QTest::keyClicks(dialog->findChild<QLineEdit*>(), "Mine");
        QTest::mouseClick(ok, Qt::LeftButton);
    });
    EXPECT_EQ(askFilterPresetName(nullptr), std::optional<std::string>("Mine"));
    EXPECT_FALSE(okWhileEmpty);
}

} // namespace
} // namespace qel::test
