// Takes the documentation's pictures of the dialogs: the task dialog on a task of the demo
// database, the recurrence wizard on its last page with the occurrences it lists, and the reminder
// window with two tasks.
//   qeltasks-screenshots FOLDER   writes task-dialog.png, recurrence-wizard.png and
//                                 reminder-window.png into FOLDER

#include "base/Clock.h"
#include "database/DemoDatabase.h"
#include "database/TMFacade.h"
#include "scheduling/TMRecurrenceRuleList.h"
#include "storage/ByteStream.h"
#include "views/recurrence/RecurrenceWizard.h"
#include "views/reminder/ReminderWindow.h"
#include "views/taskeditor/TaskDialog.h"

#include <QAbstractButton>
#include <QApplication>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <cstdio>
#include <memory>

using namespace qel;

namespace {

bool shoot(QWidget& window, const QString& file) {
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        std::fprintf(stderr, "The window was not shown\n");
    QTest::qWait(300); // let the layout settle and paint
    if (window.grab().save(file)) {
        std::printf("%s\n", qPrintable(file));
        return true;
    }
    std::fprintf(stderr, "Cannot write %s\n", qPrintable(file));
    return false;
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: qeltasks-screenshots FOLDER\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    TTMFacade facade;
    facade.SetStream(std::make_unique<TMemoryStream>());
    cli::buildDemoDatabase(facade, 60, 7, now());

    // A task with a due date, a reminder and a note, as a team lead would open it.
    ITMTaskManager& tasks = *facade.GetTaskManager();
    ITMTask* shown = &tasks.GetTask(0);
    for (int i = 0; i < tasks.GetCount(); ++i)
        if (tasks.GetTask(i).GetIsDueDate() && !tasks.GetTask(i).GetNote().empty()) {
            shown = &tasks.GetTask(i);
            break;
        }
    TTaskDataObject data = TaskDataOf(*shown, *facade.GetResourceManager(), *facade.GetAssignmentManager());
    bool ok = true;
    {
        TFrmTask dialog(nullptr, TFrmBaseEdit::EMode::Edit, data, facade);
        dialog.resize(620, 480);
        ok = shoot(dialog, folder + QStringLiteral("/task-dialog.png")) && ok;
    }

    // A weekly rule that ends after five occurrences, on its last page.
    ITMRecurrenceRuleList rules;
    rules.FillDefaults();
    TFrmRecurrenceRuleEdit wizard(nullptr, rules, 2);
    wizard.GetKindButton(2).click();
    while (wizard.GetNextButton().isEnabled() && wizard.GetPage() != TFrmRecurrenceRuleEdit::pgSummary) {
        if (wizard.GetPage() == TFrmRecurrenceRuleEdit::pgEndOfRecurrence) {
            wizard.GetEndKindButton(1).click();
            wizard.GetRepeatCountEdit().setValue(5);
        }
        wizard.GetNextButton().click();
    }
    ok = shoot(wizard, folder + QStringLiteral("/recurrence-wizard.png")) && ok;

    // Two reminders come at once; the second one's note is shown.
    TTMReminderController reminders;
    reminders.SetFacade(&facade);
    int listed = 0;
    for (int i = 0; i < tasks.GetCount() && listed < 2; ++i)
        if (tasks.GetTask(i).GetIsDueDate() && !tasks.GetTask(i).GetNote().empty() &&
            tasks.GetTask(i).GetId() != shown->GetId()) {
            reminders.AddReminder(tasks.GetTask(i));
            ++listed;
        }
    ok = shoot(reminders.GetWindow(), folder + QStringLiteral("/reminder-window.png")) && ok;
    return ok ? 0 : 1;
}
