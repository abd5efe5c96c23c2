#pragma once

// The database lifecycle's dialogs as real windows: "Create a new database", "Enter password",
// "Create a new password", the open and save file dialogs and the question before a file changed by
// someone else is overwritten. Messages of the dialogs go through TFrmBase's prompt.

#include "shell/DatabaseDialogs.h"
#include "views/framework/DialogBase.h"

class QLineEdit;
class QPushButton;

namespace qel {

class TFrmInputNewDatabaseParam final : public TFrmBase {
    Q_OBJECT
public:
    TFrmInputNewDatabaseParam(QWidget* parent, const TNewDatabaseParams& initial,
                              IDatabaseDialogs::TNewDatabaseValidator validate);
    TNewDatabaseParams GetParams() const;
    QLineEdit* GetPathEdit() const { return m_path; }
    QLineEdit* GetNameEdit() const { return m_name; }
    void Ok() override;

private:
    void updateOk();

    IDatabaseDialogs::TNewDatabaseValidator m_validate;
    QLineEdit* m_path;
    QLineEdit* m_name;
    QPushButton* m_ok;
};

class TFrmPasswordCheck final : public TFrmBase {
    Q_OBJECT
public:
    TFrmPasswordCheck(QWidget* parent, IDatabaseDialogs::TPasswordValidator validate);
    QLineEdit* GetPasswordEdit() const { return m_password; }
    void Ok() override;

private:
    IDatabaseDialogs::TPasswordValidator m_validate;
    QLineEdit* m_password;
};

class TFrmSetPassword final : public TFrmBase {
    Q_OBJECT
public:
    TFrmSetPassword(QWidget* parent, IDatabaseDialogs::TNewPasswordValidator validate);
    QString GetPassword() const;
    void Ok() override;

private:
    IDatabaseDialogs::TNewPasswordValidator m_validate;
    QLineEdit* m_first;
    QLineEdit* m_second;
};

class TQtDatabaseDialogs final : public IDatabaseDialogs {
public:
    std::optional<TNewDatabaseParams> AskNewDatabaseParams(const TNewDatabaseParams& initial,
                                                           const TNewDatabaseValidator& validate) override;
    bool AskPassword(const TPasswordValidator& validate) override;
    std::optional<std::string> AskNewPassword(const TNewPasswordValidator& validate) override;
    std::optional<std::string> AskOpenFileName(const TFileDialogParams& params) override;
    std::optional<std::string> AskSaveFileName(const TFileDialogParams& params) override;
    EChangedFileChoice AskChangedOnDisk(const std::string& question) override;
};

} // namespace qel
