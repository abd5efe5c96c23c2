/*
 * Shows the tasks whose reminders have fired in one non-modal, stay-on-top window, and lets the
 * user edit, delete, check or snooze each one. TFrmReminder only displays rows keyed by task id
 * and emits signals that carry the focused id. TTMReminderController registers itself with the
 * task manager through SetFacade and maps those signals onto the tasks. ReminderFired plays the
 * sound, sends the mail and adds a row; RemindersChecked then sends queued mail and shows the
 * window if anything is pending. m_pending and the window's rows stay in step: forget removes an
 * id from both, and Close empties both.
 */
#include "views/reminder/ReminderWindow.h"

#include "base/Clock.h"
#include "base/FormatSettings.h"
#include "base/Text.h"
#include "database/TMFacade.h"
#include "model/TMCategory.h"
#include "model/TMUpdateBracket.h"
#include "platform/SoundPlayer.h"
#include "views/framework/QtDateTime.h"
#include "views/notes/RichTextDocument.h"
#include "views/taskgrid/TMTaskViewController.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSpinBox>
#include <QTextEdit>
#include <QTimeEdit>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <utility>

namespace qel {

namespace {

// Each list item stores its task id under this role, so rows are found by id rather than by
// position or name.
constexpr int kIdRole = Qt::UserRole;
// The index of a name in the "In" unit box picks the factor at the same index in kDaysPerUnit, so
// the two arrays must keep the same order; for example, index 1 ("Hours") gives 1/24 day per unit.
const char* const kUnitNames[] = {"Minutes", "Hours", "Days", "Weeks"};
// Days per unit of the "In" amount.
constexpr double kDaysPerUnit[] = {1.0 / 1440.0, 1.0 / 24.0, 1.0, 7.0};

QPushButton* commandButton(const QString& caption, const QString& hint, const char* name) {
    auto* button = new QPushButton(caption);
    button->setToolTip(hint);
    button->setObjectName(QLatin1String(name));
    return button;
}

} // namespace

// --- the window ---

TFrmReminder::TFrmReminder(QWidget* parent) : TFrmBase(parent, "TFrmReminder") {
    setWindowTitle(tr("Reminder"));
    setWindowFlag(Qt::WindowStaysOnTopHint, true);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    SetKeepPlacement(false); // centred on the screen each time
    // A non-modal window leaves other windows able to take input while reminders wait.
    setModal(false);

    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("TaskList"));
    m_previous = new QToolButton(this);
    m_previous->setObjectName(QStringLiteral("ButtonPrevious"));
    m_previous->setArrowType(Qt::UpArrow);
    m_previous->setToolTip(tr("Previous"));
    m_next = new QToolButton(this);
    m_next->setObjectName(QStringLiteral("ButtonNext"));
    m_next->setArrowType(Qt::DownArrow);
    m_next->setToolTip(tr("Next"));
    m_position = new QLabel(this);
    m_position->setObjectName(QStringLiteral("Position"));
    m_edit = commandButton(tr("&Edit"), tr("Task Edit"), "ButtonEdit");
    m_delete = commandButton(tr("&Delete"), tr("Delete Task"), "ButtonDelete");
    m_check = commandButton(tr("C&heck"), tr("Check Task"), "ButtonCheck");

    auto* listLabel = new QLabel(tr("&Task List:"), this);
    listLabel->setBuddy(m_list);
    auto* navigation = new QHBoxLayout;
    navigation->addWidget(m_previous);
    navigation->addWidget(m_next);
    navigation->addWidget(m_position, 1);
    auto* commands = new QVBoxLayout;
    commands->addWidget(m_edit);
    commands->addWidget(m_delete);
    commands->addWidget(m_check);
    commands->addStretch(1);
    auto* listRow = new QHBoxLayout;
    listRow->addWidget(m_list, 1);
    listRow->addLayout(commands);

    // "Remind once again:" at a moment or in an amount of time.
    auto* snoozeBox = new QGroupBox(tr("Remind once again:"), this);
    m_at = new QRadioButton(tr("&At"), snoozeBox);
    m_at->setObjectName(QStringLiteral("RadioAt"));
    m_atDate = new QDateEdit(snoozeBox);
    m_atDate->setObjectName(QStringLiteral("EditAtDate"));
    m_atDate->setCalendarPopup(true);
    m_atDate->setDisplayFormat(QLocale().dateFormat(QLocale::ShortFormat));
    m_atTime = new QTimeEdit(snoozeBox);
    m_atTime->setObjectName(QStringLiteral("EditAtTime"));
    m_atTime->setDisplayFormat(QStringLiteral("HH:mm"));
    m_in = new QRadioButton(tr("&In"), snoozeBox);
    m_in->setObjectName(QStringLiteral("RadioIn"));
    m_inAmount = new QSpinBox(snoozeBox);
    m_inAmount->setObjectName(QStringLiteral("SpinInAmount"));
    // The spin box already refuses zero and negative amounts, and SnoozeAlarm checks them again
    // before using the value.
    m_inAmount->setRange(1, 1000000);
    m_inUnit = new QComboBox(snoozeBox);
    m_inUnit->setObjectName(QStringLiteral("ComboInUnit"));
    for (const char* unit : kUnitNames)
        m_inUnit->addItem(tr(unit));
    m_snooze = commandButton(tr("&Snooze"), tr("Remind once again"), "ButtonSnooze");
    auto* snoozeGrid = new QGridLayout(snoozeBox);
    snoozeGrid->addWidget(m_at, 0, 0);
    snoozeGrid->addWidget(m_atDate, 0, 1);
    snoozeGrid->addWidget(m_atTime, 0, 2);
    snoozeGrid->addWidget(m_in, 1, 0);
    snoozeGrid->addWidget(m_inAmount, 1, 1);
    snoozeGrid->addWidget(m_inUnit, 1, 2);
    // Snooze spans both rows in the last column, because it serves either the "At" or the "In"
    // choice.
    snoozeGrid->addWidget(m_snooze, 0, 3, 2, 1);

    auto* infoBox = new QGroupBox(tr("Task Info"), this);
    m_dueDate = new QLineEdit(infoBox);
    m_dueDate->setObjectName(QStringLiteral("EditDueDate"));
    m_dueDate->setReadOnly(true);
    m_note = new QTextEdit(infoBox);
    m_note->setObjectName(QStringLiteral("EditNote"));
    m_note->setReadOnly(true);
    auto* infoForm = new QGridLayout(infoBox);
    auto* dueLabel = new QLabel(tr("Due Date&&Time:"), infoBox);
    dueLabel->setBuddy(m_dueDate);
    auto* noteLabel = new QLabel(tr("&Note:"), infoBox);
    noteLabel->setBuddy(m_note);
    infoForm->addWidget(dueLabel, 0, 0);
    infoForm->addWidget(m_dueDate, 0, 1);
    infoForm->addWidget(noteLabel, 1, 0, Qt::AlignTop);
    infoForm->addWidget(m_note, 1, 1);

    m_close = new QPushButton(tr("Close"), this);
    m_close->setObjectName(QStringLiteral("ButtonClose"));
    auto* closeRow = new QHBoxLayout;
    closeRow->addStretch(1);
    closeRow->addWidget(m_close);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(listLabel);
    layout->addLayout(listRow, 1);
    layout->addLayout(navigation);
    layout->addWidget(snoozeBox);
    layout->addWidget(infoBox, 1);
    layout->addLayout(closeRow);
    setFixedSize(480, 520);

    // The focused id is read when each signal fires and is an empty text when no row is current.
    const auto focused = [this] { return QString::fromStdString(FocusedId()); };
    // The buttons and position are refreshed first, and then the controller receives the new id so
    // it can fill Task Info.
    connect(m_list, &QListWidget::currentRowChanged, this, [this, focused] {
        updateState();
        emit focusedRowChanged(focused());
    });
    // FocusRow ignores rows out of range, so Previous on row 0 (asking for -1) or Next on the last
    // row changes nothing.
    connect(m_previous, &QToolButton::clicked, this, [this] { FocusRow(m_list->currentRow() - 1); });
    connect(m_next, &QToolButton::clicked, this, [this] { FocusRow(m_list->currentRow() + 1); });
    connect(m_edit, &QPushButton::clicked, this, [this, focused] { emit editRequested(focused()); });
    connect(m_delete, &QPushButton::clicked, this, [this, focused] { emit deleteRequested(focused()); });
    connect(m_check, &QPushButton::clicked, this, [this, focused] { emit checkRequested(focused()); });
    connect(m_snooze, &QPushButton::clicked, this, [this, focused] { emit snoozeRequested(focused()); });
    connect(m_close, &QPushButton::clicked, this, [this] { emit closeRequested(); });
    // Both radio buttons are connected, so whichever one toggles, updateState enables only the
    // fields of the checked choice.
    connect(m_at, &QRadioButton::toggled, this, [this] { updateState(); });
    connect(m_in, &QRadioButton::toggled, this, [this] { updateState(); });
    // The snooze fields are reset before updateState, so the first enabling already reflects the
    // checked "At" choice.
    ResetSnooze();
    updateState();
}

TFrmReminder::~TFrmReminder() = default;

// The new row goes at the end without becoming current; the controller focuses it afterwards.
void TFrmReminder::AddRow(const std::string& id, const QString& name) {
    auto* item = new QListWidgetItem(name);
    item->setData(kIdRole, QString::fromStdString(id));
    item->setToolTip(name);
    m_list->addItem(item);
    updateState();
}

// Only the first row with a matching id is removed; updateState then recomputes the position text
// and buttons for the new count.
void TFrmReminder::RemoveRow(const std::string& id) {
    const QString key = QString::fromStdString(id);
    for (int row = 0; row < m_list->count(); ++row)
        if (m_list->item(row)->data(kIdRole).toString() == key) {
            // takeItem gives up the list's ownership of the item, so it is deleted here.
            delete m_list->takeItem(row);
            break;
        }
    updateState();
}

void TFrmReminder::ClearRows() {
    m_list->clear();
    updateState();
}

int TFrmReminder::RowCount() const {
    return m_list->count();
}

// With no current row the id is empty, and the controller's findTask treats an empty id as no
// task.
std::string TFrmReminder::FocusedId() const {
    const QListWidgetItem* item = m_list->currentItem();
    return item ? item->data(kIdRole).toString().toStdString() : std::string();
}

void TFrmReminder::FocusRow(int row) {
    if (row >= 0 && row < m_list->count())
        m_list->setCurrentRow(row);
}

void TFrmReminder::ShowTaskInfo(const QString& dueDate, const TTextLines& richNote,
                                const TTextLines& plainNote) {
    m_dueDate->setText(dueDate);
    loadNote(*m_note->document(), richNote, plainNote);
}

// The defaults are "At" five minutes from now, or "In" 1 of the first unit (Minutes). For example,
// 23:57 gives the next day's date with 00:02.
void TFrmReminder::ResetSnooze() {
    m_inAmount->setValue(1);
    m_inUnit->setCurrentIndex(0);
    const QDateTime soon = QDateTime::currentDateTime().addSecs(5 * 60);
    m_atDate->setDate(soon.date());
    m_atTime->setTime(soon.time());
    m_at->setChecked(true);
}

// TDateTime counts days, as kDaysPerUnit shows. For example, "In" 90 Minutes gives current + 90 ×
// 1/1440 = current + 0.0625. A result of 0 means no alarm: the amount is not positive, the unit
// index is out of range, or the "At" moment is not after current.
TDateTime TFrmReminder::SnoozeAlarm(TDateTime current) const {
    if (m_in->isChecked()) {
        const int unit = m_inUnit->currentIndex();
        if (m_inAmount->value() <= 0 || unit < 0 || unit > 3)
            return 0;
        return current + m_inAmount->value() * kDaysPerUnit[unit];
    }
    // The time is rebuilt from hour and minute only, so any seconds are dropped and 15:03 means
    // 15:03:00.
    const TDateTime at =
        fromQDate(m_atDate->date()) + fromQTime(QTime(m_atTime->time().hour(), m_atTime->time().minute()));
    return at > current ? at : 0;
}

// With row 2 of 5 current, the position reads "3 of 5". Previous is disabled on the first row and
// Next on the last, and every command needs a current row.
void TFrmReminder::updateState() {
    const int row = m_list->currentRow();
    const int count = m_list->count();
    const bool focused = row >= 0 && row < count;
    m_position->setText(focused ? tr("%1 of %2").arg(row + 1).arg(count) : QString());
    m_previous->setEnabled(focused && row > 0);
    m_next->setEnabled(focused && row < count - 1);
    m_edit->setEnabled(focused);
    m_delete->setEnabled(focused);
    m_check->setEnabled(focused);
    m_snooze->setEnabled(focused);
    m_atDate->setEnabled(m_at->isChecked());
    m_atTime->setEnabled(m_at->isChecked());
    m_inAmount->setEnabled(m_in->isChecked());
    m_inUnit->setEnabled(m_in->isChecked());
}

// Only a bare Escape acts as Close; Escape with modifiers and all other keys go to the base
// window.
void TFrmReminder::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        emit closeRequested();
        event->accept();
        return;
    }
    TFrmBase::keyPressEvent(event);
}

void TFrmReminder::closeEvent(QCloseEvent* event) {
    // Closed by the window manager: the same as "Close".
    event->ignore();
    emit closeRequested();
}

// --- the controller ---

TTMReminderController::TTMReminderController(QObject* owner) : QObject(owner), m_window(new TFrmReminder) {
    m_window->setObjectName(QStringLiteral("ReminderWindow"));
    // Ids travel through the signals as QString and are turned back into std::string for the
    // controller's methods.
    const auto id = [](const QString& text) { return text.toStdString(); };
    connect(m_window, &TFrmReminder::focusedRowChanged, this,
            [this](const QString& task) { showTaskInfo(task); });
    connect(m_window, &TFrmReminder::editRequested, this,
            [this, id](const QString& task) { Edit(id(task)); });
    connect(m_window, &TFrmReminder::deleteRequested, this,
            [this, id](const QString& task) { Delete(id(task)); });
    connect(m_window, &TFrmReminder::checkRequested, this,
            [this, id](const QString& task) { Check(id(task)); });
    // The alarm is computed against the current time. When SnoozeAlarm returns 0, nothing happens
    // and the row stays listed.
    connect(m_window, &TFrmReminder::snoozeRequested, this, [this, id](const QString& task) {
        const TDateTime alarm = m_window->SnoozeAlarm(now());
        if (alarm > 0)
            Snooze(id(task), alarm);
    });
    connect(m_window, &TFrmReminder::closeRequested, this, [this] { Close(); });
    // The other hooks (m_mail, m_sendMail, m_beforeAction, m_editor) are each tested before use,
    // so a hook that is not set is skipped.
    m_sound = [](const std::string& file) { PlaySoundFile(file); };
}

TTMReminderController::~TTMReminderController() {
    // The listener is unregistered before the window is deleted, so the task manager keeps no
    // pointer to this controller.
    SetFacade(nullptr);
    delete m_window;
}

void TTMReminderController::SetFacade(TTMFacade* facade) {
    // The old manager's listener is cleared only while it is still this controller, so a listener
    // registered in its place is left alone.
    if (m_facade && m_facade->GetTaskManager()->GetReminderListener() == this)
        m_facade->GetTaskManager()->SetReminderListener(nullptr);
    m_facade = facade;
    if (m_facade)
        m_facade->GetTaskManager()->SetReminderListener(this);
}

bool TTMReminderController::IsPending(const std::string& id) const {
    // This is a linear search. AddReminder keeps each id in m_pending at most once.
    return std::find(m_pending.begin(), m_pending.end(), id) != m_pending.end();
}

ITMTask* TTMReminderController::findTask(const std::string& id) const {
    // The result is null when there is no facade or the id is empty, for example when no row was
    // current.
    return m_facade && !id.empty() ? m_facade->GetTaskManager()->FindTask(id) : nullptr;
}

void TTMReminderController::AddReminder(ITMTask& task) {
    // A task that fires again while it is still pending is not listed twice.
    if (IsPending(task.GetId()))
        return;
    m_pending.push_back(task.GetId());
    // This marks that the current scan listed something, so RemindersChecked emits
    // remindersWaiting once per scan rather than once per task.
    m_listedInScan = true;
    m_window->AddRow(task.GetId(), QString::fromStdString(task.GetName()));
    // Focusing the new row emits focusedRowChanged, which fills Task Info for that task.
    m_window->FocusRow(m_window->RowCount() - 1);
}

void TTMReminderController::ShowIfPending() {
    // Nothing happens when no reminder is pending or the window is already shown, so repeated
    // scans do not move an open window.
    if (m_pending.empty() || m_window->isVisible())
        return;
    // Centred on the screen of the active window, or the primary one.
    if (const QScreen* screen = QApplication::activeWindow() ? QApplication::activeWindow()->screen()
                                                             : QGuiApplication::primaryScreen())
        m_window->move(screen->availableGeometry().center() - m_window->rect().center());
    m_window->show();
    BringReminderToFront();
}

void TTMReminderController::BringReminderToFront() {
    if (!m_window->isVisible())
        return;
    m_window->raise();
    m_window->activateWindow();
    // A timeout of 0 keeps the alert on until the window is activated.
    QApplication::alert(m_window, 0);
}

void TTMReminderController::forget(const std::string& id) {
    // The id leaves both m_pending and the list. When the list becomes empty, Close hides the
    // window and resets the snooze fields.
    m_pending.erase(std::remove(m_pending.begin(), m_pending.end(), id), m_pending.end());
    m_window->RemoveRow(id);
    if (m_window->RowCount() == 0)
        Close();
}

void TTMReminderController::Snooze(const std::string& id, TDateTime alarm) {
    ITMTask* task = findTask(id);
    // A task that no longer exists is simply dropped from the list.
    if (!task) {
        forget(id);
        return;
    }
    // Setting the reminder flag and the new alarm time makes the task fire again at the snooze
    // moment.
    task->SetIsReminder(true);
    task->SetAlarmTime(alarm);
    // The id is forgotten before NotifyTaskChanged, so it is no longer pending when the task
    // manager is told about the change.
    forget(id);
    m_facade->GetTaskManager()->NotifyTaskChanged(*task);
}

void TTMReminderController::Check(const std::string& id) {
    if (m_beforeAction)
        m_beforeAction();
    ITMTask* task = findTask(id);
    if (task) {
        // Marking the task done and the notification both run inside one update bracket on the
        // facade.
        TTMUpdateBracket bracket(*m_facade);
        task->SetDone(true);
        m_facade->GetTaskManager()->NotifyTaskChanged(*task);
    }
    // The row is forgotten even when the task could not be found.
    forget(id);
}

void TTMReminderController::Delete(const std::string& id) {
    if (m_beforeAction)
        m_beforeAction();
    if (!findTask(id)) {
        forget(id);
        return;
    }
    ITMTaskManager& tasks = *m_facade->GetTaskManager();
    // When DeleteTask returns false, the row stays listed.
    if (tasks.DeleteTask(tasks.IndexOfTask(id), true))
        forget(id);
}

void TTMReminderController::Edit(const std::string& id) {
    if (m_beforeAction)
        m_beforeAction();
    ITMTask* task = findTask(id);
    if (!task || !m_editor)
        return;
    // The row stays listed after editing, and Task Info is then reloaded from the task.
    m_editor->EditTask(*task);
    showTaskInfo(QString::fromStdString(id));
}

void TTMReminderController::Close() {
    // The window is hidden, and pending ids, rows and snooze fields are all cleared, so the next
    // scan starts with an empty window.
    m_window->hide();
    m_pending.clear();
    m_window->ClearRows();
    m_window->ResetSnooze();
}

void TTMReminderController::showTaskInfo(const QString& id) {
    const ITMTask* task = findTask(id.toStdString());
    // An unknown or empty id blanks the due date and the note.
    if (!task) {
        m_window->ShowTaskInfo(QString(), {}, {});
        return;
    }
    const QString due =
        task->GetIsDueDate() ? QString::fromStdString(dateTimeToText(task->GetDueDate())) : QString();
    m_window->ShowTaskInfo(due, task->GetRichNote(), task->GetNote());
}

std::string TTMReminderController::MailSubject(const ITMTask& task) {
    const std::string category = task.GetCategory() ? task.GetCategory()->GetName() : std::string();
    const std::string due = task.GetIsDueDate() ? dateTimeToText(task.GetDueDate()) : std::string();
    // The escaped backslash yields one "\" in the text. For example, category "Work" and task
    // "Call" give "Reminder: Work\Call (Due on: …)". A missing category leaves the text before the
    // backslash empty.
    return formatText("Reminder: %s\\%s (Due on: %s)", {category, task.GetName(), due});
}

void TTMReminderController::ReminderFired(ITMTask& task) {
    // The sound and the mail are produced only when the task names a file or an address and the
    // matching hook is set.
    if (!task.GetReminderFile().empty() && m_sound)
        m_sound(task.GetReminderFile());
    if (!task.GetReminderEMail().empty() && m_mail)
        m_mail(task.GetReminderEMail(), MailSubject(task), task.GetNote());
    // The row is added after the sound and mail, but AddReminder skips tasks that are already
    // pending.
    AddReminder(task);
}

void TTMReminderController::RemindersChecked() {
    // Queued mail is sent first, and then the window is shown if anything is pending.
    if (m_sendMail)
        m_sendMail();
    ShowIfPending();
    // std::exchange reads the flag and resets it in one step, so the signal follows only scans
    // that listed a task.
    if (std::exchange(m_listedInScan, false))
        emit remindersWaiting(PendingCount());
}

} // namespace qel
