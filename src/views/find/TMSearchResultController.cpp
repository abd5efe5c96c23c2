/*
 * Runs "Find Task(s)" from start to finish. Find takes the focused task's name, gets the
 * parameters from the injected callback or the modal find dialog, and passes them to FindWith.
 * FindWith runs FindTasks and copies the hits into the result list. m_results and the list's rows
 * must stay index for index, because GetSelectedResult maps the current row straight back to
 * m_results; fillList, TaskDeleting and TasksCleared all keep that true. Enter and a double click
 * both end in OpenSelectedResult. The destructor and the setters undo the listener and
 * event-filter bindings before replacing them.
 */
#include "views/find/TMSearchResultController.h"

#include "model/TMPrompt.h"
#include "views/find/Find.h"
#include "views/framework/DialogBase.h"
#include "views/taskgrid/TMTaskViewController.h"

#include <QDockWidget>
#include <QKeyEvent>
#include <QListWidget>
#include <algorithm>

namespace qel {

TTMSearchResultController::TTMSearchResultController(QObject* owner) : QObject(owner) {
    setObjectName(QStringLiteral("SearchResultController"));
}

TTMSearchResultController::~TTMSearchResultController() {
    if (m_tasks)
        m_tasks->RemoveListener(*this);
    if (m_list)
        m_list->removeEventFilter(this);
}

void TTMSearchResultController::SetTaskManager(ITMTaskManager* tasks) {
    // Setting the same manager again is a no-op, so the listener is never added twice.
    if (m_tasks == tasks)
        return;
    if (m_tasks)
        m_tasks->RemoveListener(*this);
    m_tasks = tasks;
    // The old hits point into the previous manager, so they are dropped and the list is emptied
    // before the new manager is listened to.
    m_results.clear();
    fillList();
    if (m_tasks)
        m_tasks->AddListener(*this);
}

void TTMSearchResultController::SetResultPanel(QDockWidget* panel) {
    m_panel = panel;
    if (!panel)
        return;
    // A panel that already holds a list adopts it, and an empty panel gets a new one. A panel
    // holding some other widget keeps it, and no list is bound.
    if (auto* list = qobject_cast<QListWidget*>(panel->widget()))
        SetResultList(list);
    else if (!panel->widget())
        panel->setWidget(CreateResultList(panel));
}

void TTMSearchResultController::SetResultList(QListWidget* list) {
    if (m_list == list)
        return;
    if (m_list) {
        m_list->removeEventFilter(this);
        // Drops the double-click connection to the old list, so that list no longer opens results
        // through this controller.
        disconnect(m_list, nullptr, this, nullptr);
    }
    m_list = list;
    if (!list)
        return;
    // Single selection makes the current row the one hit that Enter or a double click opens.
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->installEventFilter(this);
    connect(list, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) {
        // The clicked item is made current first, because OpenSelectedResult reads currentRow.
        if (m_list && item)
            m_list->setCurrentItem(item);
        OpenSelectedResult();
    });
    // Shows any hits already found in the newly bound list.
    fillList();
}

QListWidget* TTMSearchResultController::CreateResultList(QWidget* parent) {
    auto* list = new QListWidget(parent);
    list->setObjectName(QStringLiteral("SearchResultList"));
    SetResultList(list);
    return list;
}

bool TTMSearchResultController::CanFind() const {
    // With a task list set, the command stays enabled even when there are no tasks.
    if (m_taskView)
        return true;
    return m_tasks && m_tasks->GetCount() > 0;
}

void TTMSearchResultController::Find() {
    if (!m_taskView || !m_tasks)
        return;
    // The focused task's name is offered; without one the dialog brings back the last text.
    std::string initial;
    if (const ITMTask* focused = m_taskView->GetFocusedTask())
        initial = focused->GetName();
    const std::optional<TFindTaskParam> param =
        m_ask ? m_ask(initial) : TFrmFind::Execute(m_dialogParent.data(), initial);
    if (!param)
        return;
    FindWith(*param);
}

void TTMSearchResultController::FindWith(const TFindTaskParam& param) {
    m_results.clear();
    if (m_tasks) {
        TTaskShownQuery shown;
        if (m_taskView) {
            const TTMTaskGridModel& model = m_taskView->GetTaskGridModel();
            // The lambda holds the model by reference; it is only called inside FindTasks below,
            // while the model is alive. A grid row of 0 or more means the task is shown.
            shown = [&model](const ITMTask& task) { return model.OrderOfTask(task) >= 0; };
        }
        m_results = FindTasks(*m_tasks, param, shown);
    }
    fillList();
    if (m_results.empty()) {
        // Splits the template at "%s". For the text "foo" this gives "Search task for 'foo' not
        // found". The panel is only brought up when there are hits.
        const std::size_t at = kFindNotFoundText.find("%s");
        std::string message(kFindNotFoundText.substr(0, at));
        message += param.Text;
        message += kFindNotFoundText.substr(at + 2);
        prompt().Tell(EMessageKind::Information, message);
        return;
    }
    showPanel();
}

void TTMSearchResultController::fillList() {
    if (!m_list)
        return;
    m_list->clear();
    for (const ITMTask* task : m_results) {
        auto* item = new QListWidgetItem(QString::fromStdString(task->GetName()));
        // The pointer is kept on the item, but GetSelectedResult maps by row, so rows must be
        // added in m_results order.
        item->setData(Qt::UserRole, QVariant::fromValue(reinterpret_cast<quintptr>(task)));
        m_list->addItem(item);
    }
    if (m_list->count() > 0)
        m_list->setCurrentRow(0);
}

void TTMSearchResultController::showPanel() {
    // A custom handler replaces the default completely, including the list's keyboard focus.
    if (m_showPanel) {
        m_showPanel();
        return;
    }
    if (m_panel) {
        // A floating or hidden panel comes back in front of the others.
        m_panel->show();
        m_panel->raise();
        m_panel->activateWindow();
    }
    if (m_list)
        m_list->setFocus(Qt::OtherFocusReason);
}

void TTMSearchResultController::HidePanel() {
    if (m_panel)
        m_panel->hide();
}

ITMTask* TTMSearchResultController::GetSelectedResult() const {
    if (!m_list)
        return nullptr;
    const int row = m_list->currentRow();
    // The row is checked against m_results as well, in case the list and the hits have drifted
    // apart.
    if (row < 0 || row >= static_cast<int>(m_results.size()))
        return nullptr;
    return m_results[static_cast<std::size_t>(row)];
}

void TTMSearchResultController::OpenSelectedResult() {
    if (ITMTask* task = GetSelectedResult(); task && m_editController)
        m_editController->EditTask(*task);
}

// Called before the task goes, so its address can still be matched in the hits. Removing the same
// row from the list keeps rows aligned with m_results; takeItem hands over the item, so it is
// deleted here.
void TTMSearchResultController::TaskDeleting(ITMTask& task, int) {
    const auto found = std::find(m_results.begin(), m_results.end(), &task);
    if (found == m_results.end())
        return;
    const auto row = static_cast<int>(found - m_results.begin());
    m_results.erase(found);
    if (m_list && row < m_list->count())
        delete m_list->takeItem(row);
}

void TTMSearchResultController::TasksCleared() {
    m_results.clear();
    if (m_list)
        m_list->clear();
}

bool TTMSearchResultController::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_list && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Only plain or keypad keys are handled; Shift+Enter and the like reach the list
        // unchanged.
        if (key->modifiers() == Qt::NoModifier || key->modifiers() == Qt::KeypadModifier) {
            switch (key->key()) {
            case Qt::Key_Return:
            case Qt::Key_Enter:
                OpenSelectedResult();
                // Returning true consumes the key so the list does not also handle it.
                return true;
            case Qt::Key_Escape:
                HidePanel();
                return true;
            default:
                break;
            }
        }
    }
    return QObject::eventFilter(watched, event);
}

ITMPrompt& TTMSearchResultController::prompt() const {
    // Without an own prompt, messages go to the dialogs' shared prompt.
    return m_prompt ? *m_prompt : TFrmBase::GetPrompt();
}

} // namespace qel
