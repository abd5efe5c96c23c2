/*
 * Implements the task edit dialog and the controller that runs it. TFrmTask builds six tab pages
 * and keeps their fields consistent: enabling, the link between status and percentage, and Once
 * versus recurrence. It moves values between the fields and a TTaskDataObject in ClearControls,
 * LoadFromData and SaveToData, and it keeps per-user history and recent e-mail addresses in its
 * layout file. TTMTaskEditController builds a working copy with NewTaskData or TaskDataOf and runs
 * the dialog on it. After the dialog is accepted, the controller applies the copy with
 * ApplyTaskData inside an update bracket and notifies the task manager. Its finish step then
 * checks reminders, saves the database and stores the rules as the starting point for the next new
 * task.
 */
#include "views/taskeditor/TaskDialog.h"

#include "base/Clock.h"
#include "base/FormatSettings.h"
#include "base/Text.h"
#include "database/TMFacade.h"
#include "filter/TMFilterItemFieldTypes.h"
#include "filter/TMFilterManager.h"
#include "model/TMCategory.h"
#include "model/TMUpdateBracket.h"
#include "model/Task.h"
#include "platform/SoundPlayer.h"
#include "scheduling/TMRecurrenceRule.h"
#include "shell/IniFile.h"
#include "views/categorytree/CategoryDropDown.h"
#include "views/framework/QtDateTime.h"
#include "views/framework/StatusImages.h"
#include "views/framework/TMPopupEdit.h"
#include "views/notes/RichNoteEdit.h"
#include "views/resources/SelectResource.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTableWidget>
#include <QTextEdit>
#include <QTimeEdit>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

namespace qel {

namespace {

// How far from today a date may be typed.
constexpr int kDateRangeDays = 3650;
// The rule kind that stands for a single due date. ActiveRuleKind holds it while no recurring kind
// is active, and LastRecurrenceKind holds it until a recurring kind has been confirmed.
constexpr std::uint8_t kOnceKind = 5;
// The combo's index is stored as the priority value, so this order has to follow the priority
// values up to tpUrgent, the highest value LoadFromData allows.
const char* const kPriorityNames[] = {"Lowest", "Low", "Normal", "High", "Highest", "Urgent"};
// Indices 0 to 3 are stored as RemindRelativeKind; LoadFromData and restoreHistory clamp stored
// values into that range.
const char* const kUnitNames[] = {"Minutes", "Hours", "Days", "Weeks"};
// The e-mail field remembers this many addresses.
constexpr int kRecentAddresses = 10;

// A date field with a calendar popup, limited to 3650 days either side of today and shown in the
// locale's short date format.
QDateEdit* dateField(QWidget* parent) {
    auto* field = new QDateEdit(parent);
    field->setCalendarPopup(true);
    const QDate today = QDate::currentDate();
    field->setDateRange(today.addDays(-kDateRangeDays), today.addDays(kDateRangeDays));
    field->setDisplayFormat(QLocale().dateFormat(QLocale::ShortFormat));
    return field;
}

QTimeEdit* timeField(QWidget* parent) {
    auto* field = new QTimeEdit(parent);
    // The long time format with seconds, without the time zone it may name.
    field->setDisplayFormat(QLocale().timeFormat(QLocale::LongFormat).remove(QLatin1Char('t')).trimmed());
    return field;
}

// QString::fromStdString reads the bytes as UTF-8.
QString text(const std::string& value) {
    return QString::fromStdString(value);
}

// A caption whose access key focuses the field.
QLabel* buddyLabel(const QString& caption, QWidget* field) {
    auto* label = new QLabel(caption);
    label->setBuddy(field);
    return label;
}

} // namespace

// The General page has to be built before the Note page, because createNotePage gives the note
// editor's document to m_shortNote. The data object is set only after every widget exists.
// restoreHistory runs next, and SetModified(false) comes last so the dialog opens unmodified.
TFrmTask::TFrmTask(QWidget* parent, EMode mode, TTaskDataObject& data, TTMFacade& facade,
                   ITMCategoryEditor* categoryEditor)
    : TFrmBaseEdit(parent, "TFrmTask", tr("Task"), mode), m_facade(facade),
      m_pages(new QTabWidget(ContentArea())) {
    m_pages->setObjectName(QStringLiteral("Pages"));
    m_generalPage = createGeneralPage(categoryEditor);
    m_pages->addTab(m_generalPage, tr("General"));
    m_pages->addTab(createNotePage(), tr("Note"));
    m_reminderPage = createReminderPage();
    m_pages->addTab(m_reminderPage, tr("Reminder"));
    m_pages->addTab(createResourcesPage(), tr("Resources"));
    m_pages->addTab(createHyperlinkPage(), tr("Hyperlink"));
    m_pages->addTab(createInfoPage(), tr("Info"));
    auto* layout = new QVBoxLayout(ContentArea());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_pages);
    setMinimumSize(560, 440);
    SetDataObject(&data);
    restoreHistory();
    SetModified(false);
}

TFrmTask::~TFrmTask() = default;

// The base keeps the data object untyped; this constructor sets a TTaskDataObject, which is what
// the cast relies on.
TTaskDataObject& TFrmTask::data() const {
    return static_cast<TTaskDataObject&>(*GetDataObject());
}

QWidget* TFrmTask::createGeneralPage(ITMCategoryEditor* categoryEditor) {
    auto* page = new QWidget;
    auto* form = new QFormLayout(page);
    m_name = new QLineEdit(page);
    m_name->setObjectName(QStringLiteral("EditName"));
    form->addRow(tr("&Name:"), m_name);

    m_priority = new QComboBox(page);
    m_priority->setObjectName(QStringLiteral("ComboPriority"));
    for (const char* name : kPriorityNames)
        m_priority->addItem(QLatin1String(name));
    // The category field drops down the category tree; Enter or a double-click picks a category.
    m_category = new TTMPopupEdit(page);
    m_category->setObjectName(QStringLiteral("EditCategory"));
    m_categoryTree = new TFrmCategoryTree(this);
    m_categoryTree->setObjectName(QStringLiteral("CategoryDropDown"));
    m_categoryTree->SetEditController(categoryEditor);
    m_categoryTree->AttachTo(m_category);
    // A pick goes through setCategory, which keeps the identifier only if the category manager
    // still finds it.
    m_categoryTree->SetPickHandler([this](ITMCategory& category) {
        setCategory(category.GetId());
        SetModified(true);
    });
    // The tree (with its task counts) is built when it first drops down, so that the dialog opens
    // at once on a large database.
    TTMPopupEditProperties& popup = m_category->Properties();
    // Wraps whatever OnInitPopup handler was set before, captured by value, so it still runs after
    // the facade has been handed to the tree on its first drop-down.
    popup.OnInitPopup = [this, open = popup.OnInitPopup](TTMPopupEdit& edit) {
        if (!m_categoryTree->GetController().GetFacade())
            m_categoryTree->SetFacade(&m_facade);
        if (open)
            open(edit);
    };
    // Re-applying m_categoryId through setCategory clears the field if the category is gone, and
    // refreshes its name if it was renamed.
    popup.OnCloseUp = [this, close = popup.OnCloseUp](TTMPopupEdit& edit) {
        if (close)
            close(edit);
        // The drop-down's commands may have deleted or renamed the category meanwhile.
        setCategory(m_categoryId);
    };
    auto* priorityRow = new QHBoxLayout;
    priorityRow->addWidget(m_priority);
    priorityRow->addWidget(new QLabel(tr("&Category:"), page));
    priorityRow->addWidget(m_category, 1);
    // itemAt(1) is the "&Category:" label added just above; making the field its buddy lets the
    // access key focus the category field.
    static_cast<QLabel*>(priorityRow->itemAt(1)->widget())->setBuddy(m_category);
    setTabOrder(m_priority, m_category);
    form->addRow(buddyLabel(tr("&Priority:"), m_priority), priorityRow);

    m_isDueDate = new QCheckBox(tr("&Due date"), page);
    m_isDueDate->setObjectName(QStringLiteral("CheckDueDate"));
    m_once = new QRadioButton(tr("&Once"), page);
    m_once->setObjectName(QStringLiteral("RadioOnce"));
    m_recurrence = new QRadioButton(tr("&Recurrence"), page);
    m_recurrence->setObjectName(QStringLiteral("RadioRecurrence"));
    m_dueDate = dateField(page);
    m_dueDate->setObjectName(QStringLiteral("EditDueDate"));
    m_dueTime = timeField(page);
    m_dueTime->setObjectName(QStringLiteral("EditDueTime"));
    m_nextDue = new QLineEdit(page);
    m_nextDue->setObjectName(QStringLiteral("EditNextDue"));
    m_nextDue->setReadOnly(true);
    m_editRules = new QToolButton(page);
    m_editRules->setText(QStringLiteral("..."));
    m_ruleInfo = new QToolButton(page);
    m_ruleInfo->setText(tr(" Info "));
    auto* due = new QGridLayout;
    due->addWidget(m_isDueDate, 0, 0);
    due->addWidget(m_once, 1, 0);
    due->addWidget(m_dueDate, 1, 1);
    due->addWidget(m_dueTime, 1, 2);
    due->addWidget(m_recurrence, 2, 0);
    due->addWidget(m_nextDue, 2, 1, 1, 2);
    due->addWidget(m_editRules, 2, 3);
    due->addWidget(m_ruleInfo, 2, 4);
    form->addRow(due);
    connect(m_isDueDate, &QCheckBox::toggled, this, [this] { updateEnabling(); });
    connect(m_once, &QRadioButton::clicked, this, [this] {
        // Choosing Once changes only the active kind. LastRecurrenceKind is kept, so a later click
        // on Recurrence brings that kind back without the wizard.
        data().ActiveRuleKind = kOnceKind;
        showNextDue();
        updateEnabling();
    });
    connect(m_recurrence, &QRadioButton::clicked, this, [this] { recurrenceChosen(); });
    connect(m_editRules, &QToolButton::clicked, this, [this] {
        if (editRules())
            SetModified(true);
    });
    // The message text is the rule description that showNextDue put into the next-due field's tool
    // tip; it is empty while Once is active.
    connect(m_ruleInfo, &QToolButton::clicked, this,
            [this] { GetPrompt().Tell(EMessageKind::Information, m_nextDue->toolTip().toStdString()); });

    m_status = new QComboBox(page);
    m_status->setObjectName(QStringLiteral("ComboStatus"));
    // Adds one item, with its status image, for each status from tsCreated to tsOk; elsewhere the
    // combo's index is taken as the status value.
    for (std::uint8_t status = tsCreated; status <= tsOk; ++status)
        m_status->addItem(StatusImage(status), text(statusName(status)));
    m_complete = new QSpinBox(page);
    m_complete->setObjectName(QStringLiteral("SpinComplete"));
    m_complete->setRange(0, 100);
    m_complete->setSuffix(QStringLiteral(" %"));
    m_markDone = new QToolButton(page);
    m_markDone->setObjectName(QStringLiteral("ButtonMarkDone"));
    m_markDone->setIcon(StatusImage(tsOk));
    m_markDone->setToolTip(tr("Mark Task as Done(Status: OK,Complete: 100%)"));
    auto* statusRow = new QHBoxLayout;
    statusRow->addWidget(m_status, 1);
    statusRow->addWidget(buddyLabel(tr("Co&mplete(%):"), m_complete));
    statusRow->addWidget(m_complete);
    statusRow->addWidget(m_markDone);
    form->addRow(buddyLabel(tr("&Status:"), m_status), statusRow);
    // activated fires only when the user picks an item, not on setCurrentIndex. The code that sets
    // the index itself, in completeTyped and the mark-done button, therefore calls statusChosen
    // directly.
    connect(m_status, QOverload<int>::of(&QComboBox::activated), this,
            [this](int status) { statusChosen(status); });
    // valueChanged also fires on setValue. While statusChosen sets the value, its m_coupling flag
    // turns the resulting completeTyped call into a no-op.
    connect(m_complete, QOverload<int>::of(&QSpinBox::valueChanged), this,
            [this](int complete) { completeTyped(complete); });
    // Setting the status to Ok makes statusChosen set the percentage to 100 and disable the field.
    // The completeTyped call this triggers returns early because m_coupling is set.
    connect(m_markDone, &QToolButton::clicked, this, [this] {
        m_status->setCurrentIndex(tsOk);
        statusChosen(tsOk);
        SetModified(true);
    });

    m_estimated = new TDurationEdit(page);
    m_estimated->setObjectName(QStringLiteral("EditEstimatedTime"));
    m_actual = new TDurationEdit(page);
    m_actual->setObjectName(QStringLiteral("EditActualTime"));
    auto* times = new QHBoxLayout;
    times->addWidget(m_estimated, 1);
    times->addWidget(buddyLabel(tr("Ac&tual time:"), m_actual));
    times->addWidget(m_actual, 1);
    form->addRow(buddyLabel(tr("&Estimated time:"), m_estimated), times);
    connect(m_estimated, &TDurationEdit::minutesChanged, this, [this] { SetModified(true); });
    connect(m_actual, &TDurationEdit::minutesChanged, this, [this] { SetModified(true); });

    // The short note shows the same document as the "Note" page, so each mirrors the other.
    m_shortNote = new QTextEdit(page);
    m_shortNote->setObjectName(QStringLiteral("EditShortNote"));
    m_shortNote->setTabChangesFocus(true);
    // Both fields lay out the one document; the wider "Note" page must not give this one a scroll bar.
    m_shortNote->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    form->addRow(tr("No&te:"), m_shortNote);
    return page;
}

QWidget* TFrmTask::createNotePage() {
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    m_noteEditor = new TRichNoteEdit(page);
    m_noteEditor->setObjectName(QStringLiteral("NoteEditor"));
    m_note = m_noteEditor->GetField();
    m_note->setObjectName(QStringLiteral("EditNote"));
    layout->addWidget(m_noteEditor);
    // Sharing one QTextDocument makes text typed in either field show in the other without
    // copying. It needs m_shortNote to exist already, which the page order in the constructor
    // ensures.
    m_shortNote->setDocument(m_note->document());
    return page;
}

QWidget* TFrmTask::createReminderPage() {
    auto* page = new QWidget;
    auto* grid = new QGridLayout(page);
    m_isReminder = new QCheckBox(tr("&Reminder"), page);
    m_isReminder->setObjectName(QStringLiteral("CheckReminder"));
    m_before = new QRadioButton(tr("&Before"), page);
    m_before->setObjectName(QStringLiteral("RadioBefore"));
    m_beforeAmount = new QSpinBox(page);
    m_beforeAmount->setObjectName(QStringLiteral("SpinBefore"));
    // The largest amount accepted is one million of the chosen unit.
    m_beforeAmount->setRange(0, 1000000);
    m_beforeUnit = new QComboBox(page);
    m_beforeUnit->setObjectName(QStringLiteral("ComboBeforeKind"));
    for (const char* unit : kUnitNames)
        m_beforeUnit->addItem(QLatin1String(unit));
    m_at = new QRadioButton(tr("&At"), page);
    m_at->setObjectName(QStringLiteral("RadioAt"));
    m_reminderDate = dateField(page);
    m_reminderDate->setObjectName(QStringLiteral("EditReminderDate"));
    m_reminderTime = timeField(page);
    m_reminderTime->setObjectName(QStringLiteral("EditReminderTime"));
    m_soundFile = new QLineEdit(page);
    m_soundFile->setObjectName(QStringLiteral("EditSoundFile"));
    m_soundBrowse = new QToolButton(page);
    m_soundBrowse->setObjectName(QStringLiteral("ButtonSoundBrowse"));
    m_soundBrowse->setText(QStringLiteral("..."));
    m_soundBrowse->setToolTip(tr("Choose a sound file"));
    m_soundPlay = new QToolButton(page);
    m_soundPlay->setObjectName(QStringLiteral("ButtonSoundPlay"));
    m_soundPlay->setIcon(style()->standardIcon(QStyle::SP_MediaPlay));
    m_soundPlay->setToolTip(tr("Play the sound"));
    connect(m_soundBrowse, &QToolButton::clicked, this, [this] {
        // An empty sound field starts the file dialog in the sound folder the controller set;
        // otherwise it starts at the current file.
        const QString start = m_soundFile->text().isEmpty() ? m_soundFolder : m_soundFile->text();
        const QString file =
            QFileDialog::getOpenFileName(this, tr("Sound file"), start, tr("Media files (*.wav)"));
        if (!file.isEmpty())
            m_soundFile->setText(file);
    });
    connect(m_soundPlay, &QToolButton::clicked, this,
            [this] { PlaySoundFile(m_soundFile->text().toStdString()); });

    // The e-mail field keeps the addresses used recently in its list; the button beside it adds
    // the addresses of resources.
    m_email = new QComboBox(page);
    m_email->setObjectName(QStringLiteral("ComboReminderEMail"));
    m_email->setEditable(true);
    // NoInsert keeps typed text out of the drop-down list; only rememberAddress and restoreHistory
    // add list items.
    m_email->setInsertPolicy(QComboBox::NoInsert);
    m_email->setToolTip(tr("Enter one or more e-mail to recive notification about task."));
    m_email->lineEdit()->setToolTip(m_email->toolTip());
    m_emailResources = new QToolButton(page);
    m_emailResources->setObjectName(QStringLiteral("ButtonReminderResources"));
    m_emailResources->setText(tr("Resources"));
    m_emailResources->setToolTip(tr("Add the e-mail addresses of resources"));
    // The pick list of resources: each resource checked adds its address to the field.
    m_resourcePick = new TFrmSelectResource(m_resourceCheck, this);
    m_resourcePick->setObjectName(QStringLiteral("SelectResource"));
    m_resourceCheck.SetData(&m_resourceRows);
    // On each change, every checked row with an address is offered to addResourceAddress, which
    // skips addresses already in the field, so earlier picks are not repeated. Unchecking a row
    // leaves its address in the field.
    m_resourceCheck.OnChange = [this] {
        for (int row = 0; row < m_resourceRows.RowCount(); ++row)
            if (m_resourceRows.IsChecked(row) && !m_resourceRows.GetCell(row, 2).empty())
                addResourceAddress(text(m_resourceRows.GetCell(row, 2)));
    };
    connect(m_emailResources, &QToolButton::clicked, this, [this] {
        TFrmSelectResource::FillRows(m_resourceRows, *m_facade.GetResourceManager());
        const QString current = m_email->currentText();
        for (int row = 0; row < m_resourceRows.RowCount(); ++row) {
            const QString address = text(m_resourceRows.GetCell(row, 2));
            m_resourceRows.SetChecked(row,
                                      !address.isEmpty() && current.contains(address, Qt::CaseInsensitive));
        }
        m_resourcePick->PopUpBelow(*m_email);
    });
    grid->addWidget(m_isReminder, 0, 0, 1, 3);
    grid->addWidget(m_before, 1, 0);
    grid->addWidget(m_beforeAmount, 1, 1);
    grid->addWidget(m_beforeUnit, 1, 2);
    grid->addWidget(m_at, 2, 0);
    grid->addWidget(m_reminderDate, 2, 1);
    grid->addWidget(m_reminderTime, 2, 2);
    auto* soundLabel = new QLabel(tr("&Sound file:"), page);
    soundLabel->setBuddy(m_soundFile);
    grid->addWidget(soundLabel, 3, 0);
    auto* soundRow = new QHBoxLayout;
    soundRow->addWidget(m_soundFile, 1);
    soundRow->addWidget(m_soundBrowse);
    soundRow->addWidget(m_soundPlay);
    grid->addLayout(soundRow, 3, 1, 1, 2);
    auto* emailLabel = new QLabel(tr("&E-mail:"), page);
    emailLabel->setBuddy(m_email);
    grid->addWidget(emailLabel, 4, 0);
    auto* emailRow = new QHBoxLayout;
    emailRow->addWidget(m_email, 1);
    emailRow->addWidget(m_emailResources);
    grid->addLayout(emailRow, 4, 1, 1, 2);
    grid->setRowStretch(5, 1);
    connect(m_isReminder, &QCheckBox::toggled, this, [this](bool on) {
        // With a due date and "At", the reminder starts at the due moment.
        if (on && m_isDueDate->isChecked() && m_at->isChecked()) {
            if (m_once->isChecked()) {
                m_reminderDate->setDate(m_dueDate->date());
                m_reminderTime->setTime(m_dueTime->time());
            } else if (const TTMRecurrenceRuleBase* rule = data().Rules.FindByKind(data().ActiveRuleKind)) {
                const TDateTime next = rule->GetNextOccurrence(now());
                if (next > 0) {
                    m_reminderDate->setDate(toQDate(next));
                    m_reminderTime->setTime(toQTime(next));
                }
            }
        }
        updateEnabling();
    });
    connect(m_before, &QRadioButton::toggled, this, [this] { updateEnabling(); });
    connect(m_at, &QRadioButton::toggled, this, [this] { updateEnabling(); });
    return page;
}

QWidget* TFrmTask::createResourcesPage() {
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    m_resources = new QTableWidget(0, 3, page);
    m_resources->setObjectName(QStringLiteral("GridResources"));
    m_resources->setHorizontalHeaderLabels({tr("Name"), tr("E-mail"), tr("Job title")});
    m_resources->horizontalHeader()->setStretchLastSection(true);
    m_resources->verticalHeader()->hide();
    m_resources->setSelectionBehavior(QAbstractItemView::SelectRows);
    // NoEditTriggers keeps the texts read-only, while the check boxes that ClearControls puts in
    // the name column can still be toggled.
    m_resources->setEditTriggers(QAbstractItemView::NoEditTriggers);
    layout->addWidget(m_resources);
    // Any check-box change marks the dialog modified. ClearControls blocks the table's signals
    // while it fills the table, so filling does not count as a change.
    connect(m_resources, &QTableWidget::itemChanged, this, [this] { SetModified(true); });
    return page;
}

QWidget* TFrmTask::createHyperlinkPage() {
    auto* page = new QWidget;
    auto* form = new QFormLayout(page);
    m_hyperlink = new QLineEdit(page);
    m_hyperlink->setObjectName(QStringLiteral("EditHyperlink"));
    form->addRow(tr("&Document/URL:"), m_hyperlink);
    m_browseLink = new QPushButton(tr("&Browse file..."), page);
    m_browseLink->setObjectName(QStringLiteral("ButtonBrowseLink"));
    m_openLink = new QPushButton(tr("&Open Document/Link"), page);
    m_openLink->setObjectName(QStringLiteral("ButtonOpenLink"));
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_browseLink);
    buttons->addWidget(m_openLink);
    buttons->addStretch(1);
    form->addRow(buttons);
    connect(m_browseLink, &QPushButton::clicked, this, [this] {
        const QString file =
            QFileDialog::getOpenFileName(this, tr("Document"), m_hyperlink->text(), tr("All files (*)"));
        if (!file.isEmpty())
            m_hyperlink->setText(file);
    });
    // An existing file opens in its program, anything else as an address; failures are ignored.
    connect(m_openLink, &QPushButton::clicked, this, [this] {
        const QString link = m_hyperlink->text().trimmed();
        if (link.isEmpty())
            return;
        QDesktopServices::openUrl(QFileInfo::exists(link)
                                      ? QUrl::fromLocalFile(QFileInfo(link).absoluteFilePath())
                                      : QUrl::fromUserInput(link));
    });
    return page;
}

QWidget* TFrmTask::createInfoPage() {
    auto* page = new QWidget;
    auto* form = new QFormLayout(page);
    const QString captions[] = {tr("Created:"), tr("Opened:"), tr("Completed:"), tr("Last modified:")};
    for (int i = 0; i < 4; ++i) {
        m_dateTexts[i] = new QLabel(page);
        form->addRow(captions[i], m_dateTexts[i]);
    }
    return page;
}

// --- the steps of the edit dialog ---

void TFrmTask::ClearControls() {
    // Blocks m_complete's signals, so resetting the percentage does not reach completeTyped and
    // move the status.
    const QSignalBlocker blockComplete(m_complete);
    m_name->clear();
    m_priority->setCurrentIndex(tpNormal);
    // Clears the category first; the working copy's category is applied at the end, after the
    // resource table is rebuilt.
    setCategory({});
    m_isDueDate->setChecked(false);
    m_once->setChecked(true);
    m_dueDate->setDate(QDate::currentDate());
    m_dueTime->setTime(QTime::currentTime());
    m_note->clear();
    m_estimated->SetMinutes(0);
    m_actual->SetMinutes(0);
    m_isReminder->setChecked(false);
    m_at->setChecked(true);
    m_reminderDate->setDate(QDate::currentDate());
    m_reminderTime->setTime(QTime::currentTime());
    m_beforeAmount->setValue(1);
    m_beforeUnit->setCurrentIndex(0);
    m_soundFile->clear();
    m_email->setCurrentText(QString());
    m_status->setCurrentIndex(tsCreated);
    m_complete->setValue(0);
    m_complete->setEnabled(true);
    m_hyperlink->clear();
    for (QLabel* label : m_dateTexts)
        label->clear();
    m_pages->setCurrentIndex(0);
    // The resource table lists the database's resources in both modes.
    const QSignalBlocker blockResources(m_resources);
    // The table is rebuilt from the working copy, one row per resource in the same order, so
    // SaveToData can match table rows to Resources by index. NewTaskData leaves every row
    // unchecked, and TaskDataOf checks the assigned ones.
    m_resources->setRowCount(static_cast<int>(data().Resources.size()));
    int row = 0;
    for (const TTaskResourceRow& resource : data().Resources) {
        auto* name = new QTableWidgetItem(text(resource.Name));
        // Without ItemIsEditable the name cannot be typed over, while ItemIsUserCheckable keeps
        // the check box usable.
        name->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
        name->setCheckState(resource.Checked ? Qt::Checked : Qt::Unchecked);
        m_resources->setItem(row, 0, name);
        m_resources->setItem(row, 1, new QTableWidgetItem(text(resource.EMail)));
        m_resources->setItem(row, 2, new QTableWidgetItem(text(resource.JobTitle)));
        ++row;
    }
    // A new task starts in the category chosen for it.
    setCategory(data().CategoryId);
    showNextDue();
    updateEnabling();
}

void TFrmTask::LoadFromData() {
    const TTaskDataObject& d = data();
    const QSignalBlocker blockComplete(m_complete);
    m_name->setText(text(d.Name));
    // Out-of-range priorities are clamped, so the combo always gets a valid index.
    m_priority->setCurrentIndex(std::min<int>(d.Priority, tpUrgent));
    setCategory(d.CategoryId);
    m_isDueDate->setChecked(d.IsDueDate);
    // For Once, the due fields show the once rule's start date; DueDate is the fallback when the
    // rules hold no once rule.
    if (d.ActiveRuleKind == kOnceKind) {
        m_once->setChecked(true);
        const TTMRecurrenceRuleBase* once = d.Rules.FindByKind(kOnceKind);
        const TDateTime start = once ? once->GetStartDate() : d.DueDate;
        m_dueDate->setDate(toQDate(start));
        m_dueTime->setTime(toQTime(start));
    } else {
        m_recurrence->setChecked(true);
    }
    m_noteEditor->SetNote(d.RichNote, d.Note);
    m_estimated->SetDays(d.EstimatedTime);
    m_actual->SetDays(d.ActualTime);
    m_isReminder->setChecked(d.IsReminder);
    (d.ReminderKind == 1 ? m_before : m_at)->setChecked(true);
    m_reminderDate->setDate(toQDate(d.ReminderDate));
    m_reminderTime->setTime(toQTime(d.ReminderTime));
    m_beforeAmount->setValue(d.RemindRelativeValue);
    m_beforeUnit->setCurrentIndex(std::min<int>(d.RemindRelativeKind, 3));
    m_soundFile->setText(text(d.ReminderFile));
    m_email->setCurrentText(text(d.ReminderEMail));
    m_status->setCurrentIndex(std::min<int>(d.Status, tsOk));
    m_complete->setValue(std::clamp(d.Complete, 0, 100));
    // The percentage is editable only for Created and Open, the same two cases in which
    // statusChosen leaves it enabled.
    m_complete->setEnabled(d.Status == tsCreated || d.Status == tsOpen);
    m_hyperlink->setText(text(d.Hyperlink));
    const std::string* dates[] = {&d.DateCreatedText, &d.DateOpenedText, &d.DateCompletedText,
                                  &d.DateModifiedText};
    for (int i = 0; i < 4; ++i)
        m_dateTexts[i]->setText(text(*dates[i]));
    showNextDue();
    updateEnabling();
}

void TFrmTask::SaveToData() {
    TTaskDataObject& d = data();
    d.Name = m_name->text().toStdString();
    d.Priority = static_cast<std::uint8_t>(std::max(0, m_priority->currentIndex()));
    d.CategoryId = m_categoryId;
    d.IsDueDate = m_isDueDate->isChecked();
    // With Once, the due moment goes into the once rule's start date as the sum of the date value
    // and the time value. If no once rule exists, nothing here records the due fields.
    if (m_once->isChecked()) {
        d.ActiveRuleKind = kOnceKind;
        if (TTMRecurrenceRuleBase* once = d.Rules.FindByKind(kOnceKind))
            once->SetStartDate(fromQDate(m_dueDate->date()) + fromQTime(m_dueTime->time()));
    } else {
        // With a recurrence, the active kind is kept as the last recurring one; recurrenceChosen
        // restores it.
        d.LastRecurrenceKind = d.ActiveRuleKind;
    }
    d.Note = m_noteEditor->GetPlainNote();
    d.RichNote = m_noteEditor->GetRichNote();
    d.EstimatedTime = m_estimated->Days();
    d.ActualTime = m_actual->Days();
    d.IsReminder = m_isReminder->isChecked();
    d.ReminderKind = m_before->isChecked() ? 1 : 0;
    d.ReminderDate = fromQDate(m_reminderDate->date());
    d.ReminderTime = fromQTime(m_reminderTime->time());
    d.RemindRelativeValue = m_beforeAmount->value();
    d.RemindRelativeKind = static_cast<std::uint8_t>(std::max(0, m_beforeUnit->currentIndex()));
    d.ReminderFile = m_soundFile->text().toStdString();
    d.ReminderEMail = m_email->currentText().toStdString();
    d.Status = static_cast<std::uint8_t>(std::max(0, m_status->currentIndex()));
    d.Complete = m_complete->value();
    // Done is derived from the status and percentage rather than from a field of its own. For
    // example, Ok gives done, while Open at 40 % gives not done.
    d.Done = IsDoneState(d.Status, d.Complete);
    d.Hyperlink = m_hyperlink->text().toStdString();
    // The loop is bounded by both the table and the working copy. Row i of the table is entry i of
    // Resources, as ClearControls built them.
    for (int row = 0; row < m_resources->rowCount() && row < static_cast<int>(d.Resources.size()); ++row)
        d.Resources[static_cast<std::size_t>(row)].Checked =
            m_resources->item(row, 0)->checkState() == Qt::Checked;
}

QString TFrmTask::GetDialogCaption() const {
    return GetMode() == EMode::New ? tr("Create Task") : tr("Edit Task");
}

void TFrmTask::CanAcceptOnEnter(bool& allow) {
    // Enter in a note field is a new line.
    const QWidget* focus = focusWidget();
    // Enter is refused while either note field has the focus, which also covers the short note
    // that shares the Note page's document.
    allow = focus != m_note && focus != m_shortNote;
}

// The identifier is kept only when the category manager still finds it. An empty or unknown
// identifier clears the stored identifier, the field text and the tree's selection.
void TFrmTask::setCategory(const std::string& id) {
    const ITMCategory* category = id.empty() ? nullptr : m_facade.GetCategoryManager()->FindCategory(id);
    m_categoryId = category ? id : std::string();
    m_category->SetText(category ? text(category->GetName()) : QString());
    m_categoryTree->SetSelectedCategory(category);
}

void TFrmTask::CanCancelOnEsc(bool& allow) {
    // Esc first closes any open list or drop-down instead of cancelling the dialog.
    allow = !anyListOpen({m_priority, m_status, m_beforeUnit, m_email}) && !m_category->IsDroppedDown();
}

bool TFrmTask::anyListOpen(std::initializer_list<QComboBox*> boxes) const {
    for (const QComboBox* box : boxes)
        if (box->view() && box->view()->isVisible())
            return true;
    // The two duration fields' lists count as open lists as well.
    return m_estimated->view()->isVisible() || m_actual->view()->isVisible();
}

void TFrmTask::Ok() {
    const QWidget* focus = focusWidget();
    // Does nothing while a note field has the focus, in line with CanAcceptOnEnter.
    if (focus == m_note || focus == m_shortNote)
        return;
    // Moving the focus lets the field being typed in commit its value (a duration, a date).
    GetOkButton()->setFocus(Qt::OtherFocusReason);
    TFrmBaseEdit::Ok();
}

void TFrmTask::addResourceAddress(const QString& address) {
    QString current = m_email->currentText();
    if (current.contains(address, Qt::CaseInsensitive))
        return;
    if (!current.trimmed().isEmpty())
        current += QLatin1Char(';');
    m_email->setCurrentText(current + address);
}

// The recent addresses: the newest first, each once, at most ten.
void TFrmTask::rememberAddress(const QString& address) {
    const QString value = address.trimmed();
    if (value.isEmpty())
        return;
    // MatchFixedString compares whole texts and ignores case, so an earlier entry for the same
    // address moves to the top instead of appearing twice.
    const int existing = m_email->findText(value, Qt::MatchFixedString);
    // The edit text is saved before and restored after, because removing and inserting items can
    // change the combo's current text.
    const QString current = m_email->currentText();
    if (existing >= 0)
        m_email->removeItem(existing);
    m_email->insertItem(0, value);
    // For example, an eleventh entry pushes out the oldest one at the end of the list.
    while (m_email->count() > kRecentAddresses)
        m_email->removeItem(m_email->count() - 1);
    m_email->setCurrentText(current);
}

void TFrmTask::restoreHistory() {
    if (TFrmBase::GetLayoutFolder().empty())
        return;
    TIniFile ini;
    try {
        ini = TIniFile::Load(GetPlacementFileName());
    } catch (const std::exception&) {
        return; // an unreadable layout file leaves the defaults
    }
    {
        const QString current = m_email->currentText();
        // Signals are blocked and the text is restored, because adding the first item to an
        // editable combo can replace its current text.
        const QSignalBlocker block(m_email);
        const QStringList recent =
            text(ini.ReadString("MRU", "EH", "")).split(QLatin1Char(','), Qt::SkipEmptyParts);
        for (const QString& address : recent)
            if (m_email->count() < kRecentAddresses)
                m_email->addItem(address.trimmed());
        m_email->setCurrentText(current);
    }
    // The other history fields are restored only for a new task, so an edited task keeps showing
    // its own values.
    if (GetMode() != EMode::New)
        return;
    const auto readDate = [&](const char* key, QDateEdit* field) {
        const QDate date =
            QDate::fromString(text(ini.ReadString("History", key, "")), QStringLiteral("yyyy-MM-dd"));
        if (date.isValid())
            field->setDate(date);
    };
    const auto readTime = [&](const char* key, QTimeEdit* field) {
        const QTime time =
            QTime::fromString(text(ini.ReadString("History", key, "")), QStringLiteral("HH:mm:ss"));
        if (time.isValid())
            field->setTime(time);
    };
    readDate("DueDate1", m_dueDate);
    readTime("DueTime1", m_dueTime);
    m_isDueDate->setChecked(ini.ReadBool("History", "IsDueDate", false));
    m_soundFile->setText(text(ini.ReadString("History", "ReminderFile", "")));
    const bool relative = ini.ReadBool("History", "rReminderRelative", false);
    (relative ? m_before : m_at)->setChecked(true);
    readDate("eReminderDate", m_reminderDate);
    readTime("eReminderTime", m_reminderTime);
    m_email->setCurrentText(text(ini.ReadString("History", "eReminderEMail", "")));
    // A negative stored amount becomes 0, and a stored unit outside 0 to 3 is clamped into that
    // range.
    m_beforeAmount->setValue(std::max(0, ini.ReadInteger("History", "eRemindRelativeValue", 1)));
    m_beforeUnit->setCurrentIndex(std::clamp(ini.ReadInteger("History", "eRemindRelativeKind", 0), 0, 3));
    updateEnabling();
}

void TFrmTask::storeHistory() const {
    if (TFrmBase::GetLayoutFolder().empty())
        return;
    try {
        // The file is read first and only these keys are written, so the file's other contents are
        // kept. History/Category is the key NewTaskCategory reads back.
        TIniFile ini = TIniFile::Load(GetPlacementFileName());
        ini.WriteString("History", "Category", m_categoryId);
        QStringList recent;
        for (int i = 0; i < m_email->count(); ++i)
            recent << m_email->itemText(i);
        ini.WriteString("MRU", "EH", recent.join(QLatin1Char(',')).toStdString());
        ini.WriteString("History", "DueDate1",
                        m_dueDate->date().toString(QStringLiteral("yyyy-MM-dd")).toStdString());
        ini.WriteString("History", "DueTime1",
                        m_dueTime->time().toString(QStringLiteral("HH:mm:ss")).toStdString());
        ini.WriteBool("History", "IsDueDate", m_isDueDate->isChecked());
        ini.WriteString("History", "ReminderFile", m_soundFile->text().toStdString());
        ini.WriteBool("History", "rReminderOnce", m_at->isChecked());
        ini.WriteBool("History", "rReminderRelative", m_before->isChecked());
        ini.WriteString("History", "eReminderDate",
                        m_reminderDate->date().toString(QStringLiteral("yyyy-MM-dd")).toStdString());
        ini.WriteString("History", "eReminderTime",
                        m_reminderTime->time().toString(QStringLiteral("HH:mm:ss")).toStdString());
        ini.WriteString("History", "eReminderEMail", m_email->currentText().toStdString());
        ini.WriteInteger("History", "eRemindRelativeValue", m_beforeAmount->value());
        ini.WriteInteger("History", "eRemindRelativeKind", std::max(0, m_beforeUnit->currentIndex()));
        ini.Save(GetPlacementFileName());
    } catch (const std::exception&) {
        // The history is a convenience; a layout folder that cannot be written loses it.
    }
}

// Only an accepted dialog adds its address to the recent list, and that happens before
// storeHistory so the address is saved. The history itself is stored on cancel too, so settings
// typed in a cancelled dialog still become the next new task's defaults.
void TFrmTask::done(int result) {
    if (result == QDialog::Accepted)
        rememberAddress(m_email->currentText());
    storeHistory();
    TFrmBaseEdit::done(result);
}

// When focusOnError is set, the page holding the field is brought to the front before the field
// gets the focus.
void TFrmTask::fail(bool& ok, QString& message, bool focusOnError, const QString& text, QWidget* page,
                    QWidget* field) {
    ok = false;
    message = text;
    if (focusOnError) {
        m_pages->setCurrentWidget(page);
        field->setFocus(Qt::OtherFocusReason);
    }
}

// The checks run in field order and stop at the first failure. When every check passes, ok and
// message are left untouched, so the caller's initial values stand.
void TFrmTask::ValidateInput(bool& ok, QString& message, bool focusOnError) {
    if (m_name->text().isEmpty())
        return fail(ok, message, focusOnError, tr("You must fill 'Name'"), m_generalPage, m_name);
    if (m_categoryId.empty())
        return fail(ok, message, focusOnError, tr("You must select 'Category'"), m_generalPage, m_category);
    if (m_isDueDate->isChecked() && !m_dueDate->date().isValid())
        return fail(ok, message, focusOnError, tr("You must fill 'Due Date'"), m_generalPage, m_dueDate);
    if (!m_isReminder->isChecked())
        return;
    // Only the reminder choice that is both checked and enabled is checked here. For example, a
    // recurring task has At disabled, so its reminder date and time are not checked.
    if (m_at->isChecked() && m_at->isEnabled()) {
        if (!m_reminderDate->date().isValid())
            return fail(ok, message, focusOnError, tr("You must fill 'Reminder Date'"), m_reminderPage,
                        m_reminderDate);
        if (!m_reminderTime->time().isValid())
            return fail(ok, message, focusOnError, tr("You must fill 'Reminder Time'"), m_reminderPage,
                        m_reminderTime);
    }
    if (m_before->isChecked() && m_before->isEnabled()) {
        if (m_beforeAmount->text().isEmpty())
            return fail(ok, message, focusOnError, tr("You must fill 'Before'."), m_reminderPage,
                        m_beforeAmount);
        if (m_beforeUnit->currentIndex() < 0)
            return fail(ok, message, focusOnError, tr("You must fill 'Before Kind'."), m_reminderPage,
                        m_beforeUnit);
    }
    const QString sound = m_soundFile->text();
    // An empty sound file is allowed; a name that does not exist on disk is not.
    if (!sound.isEmpty() && !QFileInfo::exists(sound))
        return fail(ok, message, focusOnError, tr("Sound file ('%1') wasn't found").arg(sound),
                    m_reminderPage, m_soundFile);
}

// --- the rules between the fields ---

void TFrmTask::updateEnabling() {
    // With no due date, Once, Recurrence and every due field are disabled. The date and time
    // fields need Once, and the next-due field and both rule buttons need Recurrence.
    const bool due = m_isDueDate->isChecked();
    m_once->setEnabled(due);
    m_recurrence->setEnabled(due);
    m_dueDate->setEnabled(due && m_once->isChecked());
    m_dueTime->setEnabled(due && m_once->isChecked());
    m_nextDue->setEnabled(due && m_recurrence->isChecked());
    m_editRules->setEnabled(due && m_recurrence->isChecked());
    m_ruleInfo->setEnabled(due && m_recurrence->isChecked());

    const bool reminder = m_isReminder->isChecked();
    const bool recurring = due && m_recurrence->isChecked();
    // Before needs both a due date and a reminder, and At needs a reminder without a recurrence.
    m_before->setEnabled(due && reminder);
    m_at->setEnabled(reminder && !recurring);
    // With a recurrence, At is disabled, so Before is switched on. When Before is checked but
    // disabled because there is no due date, At takes over. Each setChecked emits toggled and runs
    // this method again in a nested call, which finds the choice already consistent.
    if (recurring && m_before->isEnabled() && !m_before->isChecked())
        m_before->setChecked(true);
    if (reminder && m_before->isChecked() && !m_before->isEnabled())
        m_at->setChecked(true);
    // The effective choice is the one that is both enabled and checked. For example, with a due
    // date, a recurrence and a reminder, the amount and unit are enabled and the reminder date and
    // time are disabled.
    const bool before = m_before->isEnabled() && m_before->isChecked();
    const bool at = m_at->isEnabled() && m_at->isChecked();
    m_beforeAmount->setEnabled(before);
    m_beforeUnit->setEnabled(before);
    m_reminderDate->setEnabled(at);
    m_reminderTime->setEnabled(at);
    m_soundFile->setEnabled(reminder);
    m_email->setEnabled(reminder);
    m_emailResources->setEnabled(reminder);
    m_soundBrowse->setEnabled(reminder);
    m_soundPlay->setEnabled(reminder);
}

void TFrmTask::showNextDue() {
    const TTaskDataObject& d = data();
    const TTMRecurrenceRuleBase* rule = d.Rules.FindByKind(d.ActiveRuleKind);
    // Once, or an active kind the rules do not contain, shows "-" with no tool tip.
    if (d.ActiveRuleKind == kOnceKind || !rule) {
        m_nextDue->setText(QStringLiteral("-"));
        m_nextDue->setToolTip(QString());
        return;
    }
    // Asks for the next occurrence after a point just before the rule's start (encodeTime(0, 1)
    // earlier), so that an occurrence at the start itself counts.
    const TDateTime next = rule->GetNextOccurrence(rule->GetStartDate() - encodeTime(0, 1));
    // A result of 0 or less means no occurrence and shows "-".
    m_nextDue->setText(next > 0 ? text(dateToText(next) + " " + timeToText(next)) : QStringLiteral("-"));
    m_nextDue->setToolTip(text(rule->GetDescription()));
}

bool TFrmTask::editRules() {
    // Without a rule editor the button changes nothing and reports no change.
    if (!m_ruleEditor)
        return false;
    // From Once the editor opens on kind 0; otherwise it opens on the active kind. Both kinds take
    // the editor's kind only when the editor confirms.
    std::uint8_t kind = data().ActiveRuleKind == kOnceKind ? 0 : data().ActiveRuleKind;
    if (!m_ruleEditor(this, data().Rules, kind))
        return false;
    data().ActiveRuleKind = kind;
    data().LastRecurrenceKind = kind;
    showNextDue();
    updateEnabling();
    return true;
}

void TFrmTask::recurrenceChosen() {
    if (data().LastRecurrenceKind == kOnceKind) {
        // No recurring kind chosen yet: the wizard opens on the hourly kind; cancelled, it is "Once".
        data().ActiveRuleKind = 0;
        if (!editRules()) {
            data().ActiveRuleKind = kOnceKind;
            // setChecked does not emit clicked, so the Once handler does not run; ActiveRuleKind
            // is set to Once just above instead.
            m_once->setChecked(true);
        }
    } else {
        // A recurring kind confirmed earlier comes back without the wizard.
        data().ActiveRuleKind = data().LastRecurrenceKind;
    }
    showNextDue();
    updateEnabling();
}

void TFrmTask::statusChosen(int status) {
    if (m_coupling)
        return;
    // The flag stops re-entry through m_complete's valueChanged and completeTyped while this
    // method sets the percentage.
    m_coupling = true;
    int complete = m_complete->value();
    bool editable = true;
    switch (status) {
    case tsCreated:
        complete = 0;
        break;
    case tsOpen:
        // Open keeps the percentage strictly between 0 and 100, for example 100 gives 99, 0 gives
        // 1 and 40 stays 40.
        complete = complete == 100 ? 99 : complete == 0 ? 1 : complete;
        break;
    case tsWaiting:
        editable = false;
        break;
    case tsPutOnHold:
        // On hold turns 100 into 0 and keeps any other value, for example 60 stays 60; Waiting
        // keeps the value as it is.
        complete = complete == 100 ? 0 : complete;
        editable = false;
        break;
    // This branch also catches any index outside the listed statuses.
    default: // Cancelled, Ok
        complete = 100;
        editable = false;
        break;
    }
    m_complete->setValue(complete);
    m_complete->setEnabled(editable);
    m_coupling = false;
}

void TFrmTask::completeTyped(int complete) {
    // A disabled percentage field (Waiting, on hold, Cancelled, Ok) never moves the status.
    if (m_coupling || !m_complete->isEnabled())
        return;
    const int status = m_status->currentIndex();
    // A value from 1 to 99 under any other status switches to Open, and statusChosen keeps the
    // value, for example 30 typed under Created stays 30. Typing 0 leaves the status alone.
    if (complete > 0 && complete < 100 && status != tsOpen) {
        m_status->setCurrentIndex(tsOpen);
        statusChosen(tsOpen);
    } else if (complete == 100 && status != tsOk && status != tsCancelled) {
        m_status->setCurrentIndex(tsOk);
        statusChosen(tsOk);
        // statusChosen has just disabled the percentage field, which held the focus, so the focus
        // moves to the status combo.
        m_status->setFocus(Qt::OtherFocusReason);
    }
}

// --- the controller ---

TTMTaskEditController::TTMTaskEditController(QObject* owner) : TTMBaseCtrl(owner) {}

TTMTaskEditController::~TTMTaskEditController() {
    SetFacade(nullptr);
}

// One dialog on the stack per call. With m_runner set, the runner runs the dialog instead of exec.
// Either way the result is true only if the run succeeds and the dialog reports itself accepted.
// The facade is used unchecked here; both callers check it first.
bool TTMTaskEditController::runDialog(TFrmBaseEdit::EMode mode, TTaskDataObject& data) {
    TTMFacade* facade = GetFacade();
    TFrmTask dialog(m_dialogParent, mode, data, *facade, m_categoryEditor);
    dialog.SetRuleEditor(m_ruleEditor);
    dialog.SetSoundFolder(QString::fromStdString(m_soundFolder));
    if (m_runner)
        return m_runner->Run(dialog) && dialog.IsAccepted();
    return dialog.exec() == QDialog::Accepted && dialog.IsAccepted();
}

// Returns the first candidate that the category manager finds: the first key of the current
// filter's category condition, then History/Category in the dialog's layout file, then the root's
// first child. If none of these is found, it returns an empty identifier.
std::string TTMTaskEditController::NewTaskCategory() const {
    TTMFacade* facade = GetFacade();
    if (!facade || !facade->GetCategoryManager())
        return {};
    ITMCategoryManager& categories = *facade->GetCategoryManager();
    const auto exists = [&](const std::string& id) { return !id.empty() && categories.FindCategory(id); };
    if (TTMFilterManager* filters = facade->GetFilterManager()) {
        const auto* condition = dynamic_cast<const TTMFilterItemField_Array*>(
            filters->GetWorkItem().FindField(kFilterCategoryField));
        if (condition && exists(condition->FirstKey()))
            return condition->FirstKey();
    }
    if (!TFrmBase::GetLayoutFolder().empty()) {
        try {
            const std::string id = TIniFile::Load(TFrmBase::GetLayoutFolder() + "TFrmTask.dsk")
                                       .ReadString("History", "Category", "");
            if (exists(id))
                return id;
        } catch (const std::exception&) {
            // an unreadable layout file: the first category follows
        }
    }
    return categories.GetRoot().GetChildCount() > 0 ? categories.GetRoot().GetChild(0).GetId()
                                                    : std::string();
}

void TTMTaskEditController::NewTask() {
    TTMFacade* facade = GetFacade();
    if (!facade || !facade->IsOpen() || IsReadOnly())
        return;
    // m_beforeEdit runs before the working copy is built, so the copy sees whatever state the
    // callback leaves behind.
    if (m_beforeEdit)
        m_beforeEdit();
    TTaskDataObject data = NewTaskData(*facade->GetResourceManager());
    // A new task starts with the recurrence settings last confirmed in the editor.
    if (!m_rulesFile.empty()) {
        // The rules confirmed with the previous task are the starting point; a failed load falls
        // back to the defaults.
        try {
            data.Rules.LoadFromFile(m_rulesFile);
        } catch (const std::exception&) {
            data.Rules.FillDefaults();
        }
    }
    data.CategoryId = NewTaskCategory();
    if (!runDialog(TFrmBaseEdit::EMode::New, data))
        return;
    std::string id;
    {
        // The bracket closes at the end of this block, before finish checks reminders and saves.
        // The id is copied inside the block for the signal that follows.
        TTMUpdateBracket bracket(*facade);
        ITMTaskManager& tasks = *facade->GetTaskManager();
        ITMTask& task = tasks.NewTask();
        ApplyTaskData(data, task, *facade->GetCategoryManager(), *facade->GetResourceManager(),
                      *facade->GetAssignmentManager());
        tasks.NotifyTaskAdded(task);
        id = task.GetId();
    }
    finish(data);
    emit taskEdited(QString::fromStdString(id));
}

void TTMTaskEditController::EditTask(ITMTask& task) {
    TTMFacade* facade = GetFacade();
    if (!facade || !facade->IsOpen() || IsReadOnly())
        return;
    // The id is copied before m_beforeEdit runs, and the task is then looked up by id, because the
    // callback may leave the task no longer in the manager.
    const std::string id = task.GetId();
    if (m_beforeEdit)
        m_beforeEdit();
    if (!facade->GetTaskManager()->FindTask(id))
        return;
    TTaskDataObject data = TaskDataOf(task, *facade->GetResourceManager(), *facade->GetAssignmentManager());
    if (!runDialog(TFrmBaseEdit::EMode::Edit, data))
        return;
    // The dialog ran a message loop: the task is looked up again, in case it went meanwhile.
    ITMTask* target = facade->GetTaskManager()->FindTask(id);
    if (!target)
        return;
    {
        TTMUpdateBracket bracket(*facade);
        ApplyTaskData(data, *target, *facade->GetCategoryManager(), *facade->GetResourceManager(),
                      *facade->GetAssignmentManager());
        facade->GetTaskManager()->NotifyTaskChanged(*target);
    }
    finish(data);
    emit taskEdited(QString::fromStdString(id));
}

void TTMTaskEditController::finish(TTaskDataObject& data) {
    TTMFacade* facade = GetFacade();
    // Reminders are checked after the bracket has closed, so they see the applied alarm.
    facade->GetTaskManager()->CheckReminders();
    // A save callback, when set, replaces the controller's own SaveDatabase.
    if (m_save)
        m_save();
    else
        SaveDatabase();
    // The saved rules become the starting rules of the next new task in NewTask.
    if (!m_rulesFile.empty()) {
        try {
            data.Rules.SaveToFile(m_rulesFile);
        } catch (const std::exception&) {
            // The next new task starts from the defaults then; nothing else depends on it.
        }
    }
}

} // namespace qel
