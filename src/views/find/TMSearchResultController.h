#pragma once

// The controller of "Find Task(s)": asks for the search parameters (the find dialog), searches the
// task manager's tasks and lists the hits in the "Search result" panel, a dock panel of the main
// window with a list of task names. Double-click or Enter on a line opens its task in the task
// editor, Esc hides the panel. As a listener of the task manager it drops a task from the hits when
// the task is deleted and empties the list when the manager is emptied.

#include "model/TMInterface.h"
#include "views/find/TaskSearch.h"

#include <QDockWidget>
#include <QListWidget>
#include <QObject>
#include <QPointer>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace qel {

class ITMPrompt;
class ITMTaskEditController;
class TTMTaskViewController;

inline constexpr std::string_view kFindNotFoundText = "Search task for '%s' not found";

class TTMSearchResultController final : public QObject, public ITaskEventListener {
    Q_OBJECT
public:
    // Asks for the parameters of a search, given the initial text; nothing when cancelled.
    using TAskParams = std::function<std::optional<TFindTaskParam>(const std::string& initialText)>;

    explicit TTMSearchResultController(QObject* owner = nullptr);
    ~TTMSearchResultController() override;

    // The task manager searched; the controller listens to it while it is set.
    void SetTaskManager(ITMTaskManager* tasks);
    ITMTaskManager* GetTaskManager() const { return m_tasks; }
    // The task list: its focused task gives the initial text, its rows the scope "Use filter
    // settings".
    void SetTaskViewController(TTMTaskViewController* view) { m_taskView = view; }
    TTMTaskViewController* GetTaskViewController() const { return m_taskView; }
    // The task editor that opens a hit.
    void SetEditController(ITMTaskEditController* editor) { m_editController = editor; }
    // Where "not found" is told; the dialogs' prompt when none is set.
    void SetPrompt(ITMPrompt* prompt) { m_prompt = prompt; }

    // The panel "Search result". A panel without a widget of its own gets a new result list.
    void SetResultPanel(QDockWidget* panel);
    QDockWidget* GetResultPanel() const { return m_panel.data(); }
    // The list of hits (object name "SearchResultList"); the controller fills it and hears its
    // double clicks and keys.
    void SetResultList(QListWidget* list);
    QListWidget* GetResultList() const { return m_list.data(); }
    // A new result list under the parent, bound to this controller.
    QListWidget* CreateResultList(QWidget* parent);
    // How the panel is brought to the front when there are hits; by default the panel is shown and
    // raised and the list gets the keyboard focus.
    void SetShowPanelHandler(std::function<void()> handler) { m_showPanel = std::move(handler); }

    // The dialog that asks for the parameters; by default the modal find dialog (TFrmFind) over the
    // parent widget.
    void SetAskParams(TAskParams ask) { m_ask = std::move(ask); }
    void SetDialogParent(QWidget* parent) { m_dialogParent = parent; }

    // "Find Task(s)": enabled with a task list set, else while the task manager has tasks.
    bool CanFind() const;
    void Find();
    // The search itself, without asking: fills the hits, selects the first line and shows the panel,
    // or tells that nothing was found.
    void FindWith(const TFindTaskParam& param);

    // The hits in the task manager's order.
    const std::vector<ITMTask*>& GetResults() const { return m_results; }
    // The task of the list's current line, or nullptr.
    ITMTask* GetSelectedResult() const;
    // Opens the current line's task in the task editor.
    void OpenSelectedResult();
    // Hides the panel (Esc in the list).
    void HidePanel();

    // ITaskEventListener
    void TaskAdded(ITMTask&, int) override {}
    void TaskDeleted(int) override {}
    void TaskDeleting(ITMTask& task, int position) override;
    void TaskChanged(ITMTask&, int) override {}
    void TaskMoved(int, int) override {}
    void TasksCleared() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void fillList();
    void showPanel();
    ITMPrompt& prompt() const;

    ITMTaskManager* m_tasks = nullptr;
    TTMTaskViewController* m_taskView = nullptr;
    ITMTaskEditController* m_editController = nullptr;
    ITMPrompt* m_prompt = nullptr;
    QPointer<QDockWidget> m_panel;
    QPointer<QListWidget> m_list;
    QPointer<QWidget> m_dialogParent;
    std::function<void()> m_showPanel;
    TAskParams m_ask;
    std::vector<ITMTask*> m_results;
};

} // namespace qel
