/*
 * Builds the fixtures for the category tree tests. ScriptedCategoryDialogs records each dialog's
 * caption and then either cancels it or lets a stored fill function work its controls.
 * CategoryDatabase sets up an in-memory facade on a fixed clock with Work, Reports and Home. Its
 * helpers add tasks and categories inside an update bracket and announce them to the managers.
 * saved() and reload() round-trip the stream's bytes, and after a load the three category pointers
 * are found again by identifier.
 */
#include "CategoryTreeTestSupport.h"

#include "model/TMUpdateBracket.h"
#include "model/Task.h"

#include <QComboBox>
#include <QLineEdit>
#include <QtGlobal>
#include <functional>
#include <gtest/gtest.h>

namespace qel::test {

namespace {

// Depth-first walk that leaves out the category it is given and puts a space between siblings and
// parentheses around children. For example, Work holding Reports followed by Home gives
// "Work(Reports) Home", and a category with no children gives an empty string.
std::string treeText(const ITMCategory& category) {
    std::string text;
    for (int i = 0; i < category.GetChildCount(); ++i) {
        const ITMCategory& child = category.GetChild(i);
        if (!text.empty())
            text += ' ';
        text += child.GetName();
        if (child.GetChildCount() > 0)
            text += '(' + treeText(child) + ')';
    }
    return text;
}

} // namespace

bool ScriptedCategoryDialogs::Run(TFrmCategory& dialog) {
    captions.push_back(dialog.windowTitle().toStdString());
    // The caption is recorded even for a cancelled dialog, so tests can count dialogs that were
    // shown but not filled.
    if (!fill) {
        dialog.Cancel();
        return false;
    }
    fill(dialog);
    // The result follows what fill did: after Ok it reports acceptance, and a fill that presses no
    // button leaves it to the dialog's own state.
    return dialog.IsAccepted();
}

void ScriptedCategoryDialogs::accept(const std::string& name, int image) {
    // Name and image are captured by value because the lambda runs later, when the next dialog
    // opens. A negative image leaves the combo's current choice untouched.
    fill = [name, image](TFrmCategory& dialog) {
        dialog.GetNameEdit().setText(QString::fromStdString(name));
        if (image >= 0)
            dialog.GetImageCombo().setCurrentIndex(image);
        dialog.Ok();
    };
}

CategoryDatabase::CategoryDatabase() : clock(at(2024, 5, 15, 12)) {
    guiApplication();
    facade.SetPrompt(&prompt);
    ITMCategory& top = facade.GetCategoryManager()->GetRoot();
    work = &top.AddChild();
    work->SetName("Work");
    reports = &work->AddChild();
    reports->SetName("Reports");
    home = &top.AddChild();
    home->SetName("Home");
    // The empty memory stream is attached only after the starting tree is built, and saves write
    // into it, which is where saved() reads from.
    facade.SetStream(std::make_unique<TMemoryStream>());
}

ITMTask& CategoryDatabase::addTask(const std::string& name, ITMCategory* category, bool done) {
    TTMUpdateBracket bracket(facade);
    ITMTask& task = facade.GetTaskManager()->NewTask();
    task.SetName(name);
    task.SetCategory(category);
    if (done)
        task.SetDone(true);
    facade.GetTaskManager()->NotifyTaskAdded(task);
    return task;
}

ITMCategory& CategoryDatabase::addCategory(ITMCategory& parent, const std::string& name) {
    TTMUpdateBracket bracket(facade);
    ITMCategory& category = parent.AddChild();
    category.SetName(name);
    facade.GetCategoryManager()->NotifyCategoryAdded(category);
    return category;
}

std::vector<std::uint8_t> CategoryDatabase::saved() const {
    // The reference dynamic_cast throws std::bad_cast if the stream is not a TMemoryStream. The
    // constructor and reload() always install one.
    return dynamic_cast<const TMemoryStream&>(*facade.GetStream()).data();
}

void CategoryDatabase::reload(std::vector<std::uint8_t> bytes) {
    // The categories are read anew: they are found again by identifier.
    const std::string workId = work->GetId();
    const std::string reportsId = reports->GetId();
    const std::string homeId = home->GetId();
    facade.SetStream(std::make_unique<TMemoryStream>(std::move(bytes)));
    facade.Load(false);
    work = facade.GetCategoryManager()->FindCategory(workId);
    reports = facade.GetCategoryManager()->FindCategory(reportsId);
    home = facade.GetCategoryManager()->FindCategory(homeId);
}

std::string CategoryDatabase::tree() {
    return treeText(facade.GetCategoryManager()->GetRoot());
}

} // namespace qel::test
