#pragma once

// "Restore from backup": lists the backups that the saves of a database kept in its "Backup"
// folder, newest first, with the time of each and the number of its tasks, and restores the chosen
// one as a copy beside the database ("<stem> (restored YYYY-MM-DD HH-MM).qeldb"), which the caller
// then opens. The database itself is never touched.
//
// The task counts are read after the dialog is shown, one backup per pass of the event loop, so a
// long list of big files does not hold the dialog up; a backup that cannot be read shows "damaged".

#include "storage/DatabaseBackup.h"

#include <QDialog>
#include <optional>
#include <string>
#include <vector>

class QLabel;
class QPushButton;
class QTimer;
class QTreeWidget;

namespace qel {

class ITMPrompt;

// The number of tasks of a database file, or nothing when it cannot be read; a database with a
// password gives -1 (its tasks cannot be counted without it).
std::optional<int> backupTaskCount(const std::string& path);

class TFrmRestoreBackup final : public QDialog {
    Q_OBJECT
public:
    // The backups of the database at databasePath.
    explicit TFrmRestoreBackup(const std::string& databasePath, QWidget* parent = nullptr);
    ~TFrmRestoreBackup() override;

    // The backup chosen with "Restore" (empty until then).
    const std::string& ChosenBackup() const { return m_chosen; }
    // The restored copy written on "Restore", for the caller to open (empty until then).
    const std::string& RestoredPath() const { return m_restored; }
    // The backups listed, newest first.
    const std::vector<TBackupEntry>& Backups() const { return m_backups; }
    // Whether every task count has been read.
    bool CountsRead() const { return m_nextCount >= m_backups.size(); }

    // Where a restore that fails is told (an error box when none is set).
    void SetPrompt(ITMPrompt* prompt) { m_prompt = prompt; }

    void accept() override;

private:
    void readNextCount();
    void updateButtons();

    std::string m_databasePath;
    std::vector<TBackupEntry> m_backups;
    std::size_t m_nextCount = 0;
    std::string m_chosen;
    std::string m_restored;
    QTreeWidget* m_list = nullptr;
    QLabel* m_empty = nullptr;
    QPushButton* m_restore = nullptr;
    QTimer* m_counter = nullptr;
    ITMPrompt* m_prompt = nullptr;
};

} // namespace qel
