#pragma once

// TFrmTask: the task dialog ("Create Task" / "Edit Task") on a working copy of a task
// (TTaskDataObject), and TTMTaskEditController, which builds the copy, runs the dialog and applies
// the result, then saves the database. Pages: "General" (name, priority, category, due date once or
// recurring, status and percentage, estimated and actual time, a short view of the note), "Note",
// "Reminder", "Resources", "Hyperlink" and "Info".

#include "views/framework/DurationEdit.h"
#include "views/framework/EditDialogBase.h"
#include "views/framework/TMBaseCtrl.h"
#include "views/framework/TableCheck.h"
#include "views/taskeditor/TaskDataObject.h"
#include "views/taskgrid/TMTaskViewController.h"

#include <QPointer>
#include <functional>
#include <initializer_list>
#include <string>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QTextEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTabWidget;
class QTableWidget;
class QTimeEdit;
class QToolButton;

namespace qel {

class ITMCategoryEditor;
class TFrmCategoryTree;
class TFrmSelectResource;
class TTMFacade;
class TTMPopupEdit;
class TRichNoteEdit;

class TFrmTask final : public TFrmBaseEdit {
    Q_OBJECT
public:
    // Binds the working copy at once (it must outlive the dialog). The category field drops down the
    // facade's category tree, whose commands add and edit categories through the editor (none: the
    // tree only picks).
    TFrmTask(QWidget* parent, EMode mode, TTaskDataObject& data, TTMFacade& facade,
             ITMCategoryEditor* categoryEditor = nullptr);
    ~TFrmTask() override;

    // Opens the recurrence wizard on the rules with the kind; true (kind updated) when finished.
    using TRuleEditor = std::function<bool(QWidget*, ITMRecurrenceRuleList&, std::uint8_t&)>;
    void SetRuleEditor(TRuleEditor editor) { m_ruleEditor = std::move(editor); }

    // Where the sound file's "..." starts ("Sound/" of the application folder).
    void SetSoundFolder(const QString& folder) { m_soundFolder = folder; }

    // "Ok" commits the focused field first; it is ignored while a note field has the focus.
    void Ok() override;

    QTabWidget& GetPages() const { return *m_pages; }
    QLineEdit& GetNameEdit() const { return *m_name; }
    TTMPopupEdit& GetCategoryEdit() const { return *m_category; }
    TFrmCategoryTree& GetCategoryTree() const { return *m_categoryTree; }
    TFrmSelectResource& GetResourcePick() const { return *m_resourcePick; }
    QComboBox& GetStatusCombo() const { return *m_status; }
    QSpinBox& GetCompleteSpin() const { return *m_complete; }

protected:
    void ValidateInput(bool& ok, QString& message, bool focusOnError) override;
    void ClearControls() override;
    void LoadFromData() override;
    void SaveToData() override;
    QString GetDialogCaption() const override;
    void CanAcceptOnEnter(bool& allow) override;
    void CanCancelOnEsc(bool& allow) override;
    void done(int result) override;

private:
    TTaskDataObject& data() const;
    QWidget* createGeneralPage(ITMCategoryEditor* categoryEditor);
    void setCategory(const std::string& id);
    QWidget* createNotePage();
    QWidget* createReminderPage();
    QWidget* createResourcesPage();
    QWidget* createHyperlinkPage();
    QWidget* createInfoPage();
    void updateEnabling();
    void showNextDue();
    void statusChosen(int status);
    void completeTyped(int complete);
    void recurrenceChosen();
    bool editRules();
    bool anyListOpen(std::initializer_list<QComboBox*> boxes) const;
    void addResourceAddress(const QString& address);
    void rememberAddress(const QString& address);
    void restoreHistory();
    void storeHistory() const;
    void fail(bool& ok, QString& message, bool focusOnError, const QString& text, QWidget* page,
              QWidget* field);

    TTMFacade& m_facade;
    TRuleEditor m_ruleEditor;
    bool m_coupling = false;
    std::string m_categoryId;
    TFrmCategoryTree* m_categoryTree = nullptr;

    QTabWidget* m_pages;
    QWidget* m_generalPage = nullptr;
    QWidget* m_reminderPage = nullptr;
    QLineEdit* m_name = nullptr;
    QComboBox* m_priority = nullptr;
    TTMPopupEdit* m_category = nullptr;
    QCheckBox* m_isDueDate = nullptr;
    QRadioButton* m_once = nullptr;
    QRadioButton* m_recurrence = nullptr;
    QDateEdit* m_dueDate = nullptr;
    QTimeEdit* m_dueTime = nullptr;
    QLineEdit* m_nextDue = nullptr;
    QToolButton* m_editRules = nullptr;
    QToolButton* m_ruleInfo = nullptr;
    QComboBox* m_status = nullptr;
    QSpinBox* m_complete = nullptr;
    QToolButton* m_markDone = nullptr;
    TDurationEdit* m_estimated = nullptr;
    TDurationEdit* m_actual = nullptr;
    QTextEdit* m_shortNote = nullptr;
    QTextEdit* m_note = nullptr;
    TRichNoteEdit* m_noteEditor = nullptr;
    QCheckBox* m_isReminder = nullptr;
    QRadioButton* m_before = nullptr;
    QSpinBox* m_beforeAmount = nullptr;
    QComboBox* m_beforeUnit = nullptr;
    QRadioButton* m_at = nullptr;
    QDateEdit* m_reminderDate = nullptr;
    QTimeEdit* m_reminderTime = nullptr;
    QLineEdit* m_soundFile = nullptr;
    QToolButton* m_soundBrowse = nullptr;
    QToolButton* m_soundPlay = nullptr;
    QComboBox* m_email = nullptr;
    QToolButton* m_emailResources = nullptr;
    TTableCheckController m_resourceCheck;
    TTableCheckData m_resourceRows;
    TFrmSelectResource* m_resourcePick = nullptr;
    QString m_soundFolder;
    QTableWidget* m_resources = nullptr;
    QLineEdit* m_hyperlink = nullptr;
    QPushButton* m_browseLink = nullptr;
    QPushButton* m_openLink = nullptr;
    QLabel* m_dateTexts[4] = {};
};

// Shows the task dialog and tells whether it was accepted. The default runs it modally; tests fill
// it in and press its buttons instead.
class ITMTaskDialogRunner {
public:
    virtual ~ITMTaskDialogRunner() = default;
    virtual bool Run(TFrmTask& dialog) = 0;
};

class TTMTaskEditController final : public TTMBaseCtrl, public ITMTaskEditController {
    Q_OBJECT
public:
    explicit TTMTaskEditController(QObject* owner = nullptr);
    ~TTMTaskEditController() override;

    void SetDialogParent(QWidget* parent) { m_dialogParent = parent; }
    void SetDialogRunner(ITMTaskDialogRunner* runner) { m_runner = runner; }
    // Writes the database after an accepted dialog (the command module's save).
    void SetSaveHandler(std::function<void()> handler) { m_save = std::move(handler); }
    // The rule-set file that a new task's recurrence settings start from ("Dsk/Recurrence.dsk").
    void SetRulesFile(std::string path) { m_rulesFile = std::move(path); }
    void SetRuleEditor(TFrmTask::TRuleEditor editor) { m_ruleEditor = std::move(editor); }
    void SetSoundFolder(std::string folder) { m_soundFolder = std::move(folder); }
    // Adds and edits categories from the dialog's category drop-down.
    void SetCategoryEditor(ITMCategoryEditor* editor) { m_categoryEditor = editor; }
    // Asked before the dialog opens: a pending edit of the note panel is offered for saving.
    void SetBeforeEditHandler(std::function<void()> handler) { m_beforeEdit = std::move(handler); }

    // The category a new task starts in: the first category of the work filter's category
    // condition, else the one last used in the dialog, else the first top-level category.
    std::string NewTaskCategory() const;

    // ITMTaskEditController
    void NewTask() override;
    void EditTask(ITMTask& task) override;

signals:
    // A task was created or changed by the dialog (the grid focuses it).
    void taskEdited(const QString& taskId);

private:
    bool runDialog(TFrmBaseEdit::EMode mode, TTaskDataObject& data);
    void finish(TTaskDataObject& data);

    QPointer<QWidget> m_dialogParent;
    ITMTaskDialogRunner* m_runner = nullptr;
    std::function<void()> m_save;
    TFrmTask::TRuleEditor m_ruleEditor;
    std::string m_rulesFile;
    std::string m_soundFolder;
    std::function<void()> m_beforeEdit;
    ITMCategoryEditor* m_categoryEditor = nullptr;
};

} // namespace qel
