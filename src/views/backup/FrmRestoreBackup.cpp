/*
 * Builds the restore dialog and fills in its "Tasks" column afterwards. The constructor adds one
 * row per entry of listDatabaseBackups, in the same order, with the saved time and a placeholder
 * count. A zero-interval timer then calls readNextCount, which opens one backup per tick through
 * backupTaskCount and writes "damaged", "password" or the number into that backup's row.
 * m_nextCount is the shared cursor, and CountsRead stops the timer once it reaches the number of
 * backups. accept restores the current row's backup and closes the dialog only if the restore
 * succeeds.
 */
#include "views/backup/FrmRestoreBackup.h"

#include "base/DateTime.h"
#include "base/Errors.h"
#include "database/TMFacade.h"
#include "model/TMPrompt.h"
#include "storage/DatabaseFileStream.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <cstdio>

namespace qel {

namespace {

constexpr const char* kCaption = "Restore from backup";
constexpr const char* kDamaged = "damaged";
constexpr const char* kProtected = "password";
constexpr const char* kReading = "...";
constexpr const char* kNoBackups = "There are no backups of this database yet.";
constexpr const char* kRestoreFailed = "The backup could not be restored.";

// Formats as "YYYY-MM-DD HH:MM:SS". The year is reduced modulo 10000 so that its field holds at
// most four digits.
QString timeText(TDateTime time) {
    const DateParts date = decodeDate(time);
    const TimeParts clock = decodeTime(time);
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", date.year % 10000, date.month, date.day,
                  clock.hour, clock.minute, clock.second);
    return QString::fromLatin1(text);
}

} // namespace

// Opens the file in a throwaway facade with a silent prompt and a password check that always sets
// denied. No dialog can appear, and a protected file stops at the denial. A failed Load, or any
// std::exception while opening, gives nullopt, which the list shows as "damaged".
std::optional<int> backupTaskCount(const std::string& path) {
    try {
        TTMSilentPrompt prompt;
        TTMFacade facade;
        facade.SetPrompt(&prompt);
        facade.SetPasswordCheck([](bool& denied) { denied = true; });
        facade.SetStream(std::make_unique<TDatabaseFileStream>(path));
        if (!facade.Load(false))
            return std::nullopt;
        // This is checked only after Load succeeded, so a denied password is reported as -1 and
        // not as an unreadable file.
        if (facade.IsAccessDenied())
            return -1;
        return static_cast<int>(facade.GetTaskManager()->GetCount());
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// m_backups is filled in the initializer, before any row exists. Row i of the list is backup i,
// and readNextCount and accept both rely on that one-to-one order.
TFrmRestoreBackup::TFrmRestoreBackup(const std::string& databasePath, QWidget* parent)
    : QDialog(parent), m_databasePath(databasePath), m_backups(listDatabaseBackups(databasePath)) {
    setObjectName("FrmRestoreBackup");
    setWindowTitle(kCaption);
    auto* layout = new QVBoxLayout(this);

    m_list = new QTreeWidget(this);
    m_list->setObjectName("ListBackups");
    m_list->setRootIsDecorated(false);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setHeaderLabels({"Saved", "Tasks"});
    m_list->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    m_list->header()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    for (const TBackupEntry& backup : m_backups) {
        // Each row shows kReading in column 1 until readNextCount replaces it. The backup's full
        // path is the row's tooltip.
        auto* item = new QTreeWidgetItem(m_list, {timeText(backup.Time), kReading});
        item->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
        item->setToolTip(0, QString::fromStdString(backup.Path));
    }
    layout->addWidget(m_list);

    m_empty = new QLabel(kNoBackups, this);
    m_empty->setObjectName("LabelNoBackups");
    // The label is visible only when there are no backups.
    m_empty->setVisible(m_backups.empty());
    layout->addWidget(m_empty);

    auto* buttons = new QDialogButtonBox(this);
    m_restore = buttons->addButton("&Restore", QDialogButtonBox::AcceptRole);
    m_restore->setObjectName("BtnRestore");
    QPushButton* cancel = buttons->addButton("Cancel", QDialogButtonBox::RejectRole);
    cancel->setObjectName("BtnCancel");
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &TFrmRestoreBackup::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &TFrmRestoreBackup::reject);
    connect(m_list, &QTreeWidget::itemSelectionChanged, this, &TFrmRestoreBackup::updateButtons);
    connect(m_list, &QTreeWidget::itemDoubleClicked, this, [this] { accept(); });

    if (!m_backups.empty())
        m_list->setCurrentItem(m_list->topLevelItem(0));
    // Called explicitly because, with no backups, no selection signal fires and the button would
    // keep its default state.
    updateButtons();
    resize(420, 320);

    // One backup per pass of the event loop: the dialog stays responsive while big files are read.
    m_counter = new QTimer(this);
    // With interval 0 the timeout fires on each pass of the event loop. It is started only when
    // there is something to read: with no backups, CountsRead is already true.
    m_counter->setInterval(0);
    connect(m_counter, &QTimer::timeout, this, &TFrmRestoreBackup::readNextCount);
    if (!m_backups.empty())
        m_counter->start();
}

TFrmRestoreBackup::~TFrmRestoreBackup() = default;

// Reads one count per call. With three backups, ticks read rows 0, 1 and 2. After the third,
// m_nextCount is 3 and the timer stops in the same tick. The first check only guards a tick that
// was already pending.
void TFrmRestoreBackup::readNextCount() {
    if (CountsRead()) {
        m_counter->stop();
        return;
    }
    const std::size_t row = m_nextCount++;
    const std::optional<int> count = backupTaskCount(m_backups[row].Path);
    // nullopt gives "damaged", -1 gives "password", and any other value is shown as its number, so
    // 12 shows "12".
    QString text = !count ? QString(kDamaged) : *count < 0 ? QString(kProtected) : QString::number(*count);
    m_list->topLevelItem(static_cast<int>(row))->setText(1, text);
    if (CountsRead())
        m_counter->stop();
}

void TFrmRestoreBackup::updateButtons() {
    // Enabled only when there is a current item that is also selected. A current item can exist
    // without being selected.
    m_restore->setEnabled(m_list->currentItem() != nullptr && !m_list->selectedItems().isEmpty());
}

void TFrmRestoreBackup::accept() {
    // -1 when no row is current. The bounds check then returns without closing the dialog.
    const int row = m_list->currentItem() ? m_list->indexOfTopLevelItem(m_list->currentItem()) : -1;
    if (row < 0 || row >= static_cast<int>(m_backups.size()))
        return;
    try {
        // m_restored is set only when restoreDatabaseBackup returns. On an exception it keeps its
        // previous value and the dialog stays open.
        m_restored = restoreDatabaseBackup(m_backups[static_cast<std::size_t>(row)].Path, m_databasePath);
    } catch (const std::exception& e) {
        if (m_prompt)
            m_prompt->TellDetailed(EMessageKind::Error, kRestoreFailed, e.what());
        else
            QMessageBox::critical(this, windowTitle(),
                                  QString(kRestoreFailed) + "\n" + QString::fromStdString(e.what()));
        return;
    }
    // m_chosen is recorded only after a successful restore, just before QDialog::accept closes the
    // dialog as Accepted.
    m_chosen = m_backups[static_cast<std::size_t>(row)].Path;
    QDialog::accept();
}

} // namespace qel
