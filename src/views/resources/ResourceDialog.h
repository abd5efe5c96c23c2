#pragma once

// The resource dialog and its controller. TFrmResource edits a TResourceDataObject (the seven
// texts of a resource); TTMResourceEditController opens it for a new or an existing resource and,
// only after "Ok", writes the working copy to the resource, announces the change and saves the
// database. The dialog keeps the departments entered last in its placement file.

#include "model/TMResource.h"
#include "views/framework/EditDialogBase.h"
#include "views/framework/TMBaseCtrl.h"
#include "views/framework/TMDataObject.h"
#include "views/resources/TMResourceViewController.h"

#include <QPointer>
#include <QStringList>
#include <functional>
#include <string>
#include <string_view>

class QComboBox;
class QLineEdit;

namespace qel {

// The working copy of a resource in the dialog, in this order.
class TResourceDataObject final : public TTMDataObject {
public:
    std::string Name;
    std::string Phone;
    std::string JobTitle;
    std::string EMail;
    std::string Address;
    std::string FtpFileName;
    std::string Department;
};

inline constexpr std::string_view kResourceNameRequiredMessage = "You must fill 'Name'";
inline constexpr std::string_view kResourceEMailRequiredMessage = "You must fill 'E-Mail'.";
inline constexpr std::string_view kResourceFtpFileNameNote =
    "Using this field to setting name of file with To-Do lists of the resource";
// The departments the drop-down remembers.
inline constexpr int kRecentDepartments = 10;

class TFrmResource final : public TFrmBaseEdit {
    Q_OBJECT
public:
    // Binds the data object at once (it must outlive the dialog).
    TFrmResource(QWidget* parent, EMode mode, TResourceDataObject& data);
    ~TFrmResource() override;

    QLineEdit& GetNameEdit() const { return *m_name; }
    QLineEdit& GetEMailEdit() const { return *m_email; }
    QLineEdit& GetAddressEdit() const { return *m_address; }
    QLineEdit& GetPhoneEdit() const { return *m_phone; }
    QLineEdit& GetJobTitleEdit() const { return *m_jobTitle; }
    QComboBox& GetDepartmentCombo() const { return *m_department; }
    QLineEdit& GetFtpFileNameEdit() const { return *m_ftpFileName; }
    // The department drop-down's entries, newest first.
    QStringList GetDepartmentHistory() const;

protected:
    void ValidateInput(bool& ok, QString& message, bool focusOnError) override;
    void ClearControls() override;
    void LoadFromData() override;
    void SaveToData() override;
    QString GetDialogCaption() const override;
    void done(int result) override;

private:
    TResourceDataObject& data() const;
    // The department text goes to the top of the drop-down (also when it is there already).
    void commitDepartment();
    void restoreHistory();
    void storeHistory() const;

    QLineEdit* m_name;
    QLineEdit* m_email;
    QLineEdit* m_address;
    QLineEdit* m_phone;
    QLineEdit* m_jobTitle;
    QComboBox* m_department;
    QLineEdit* m_ftpFileName;
};

// Shows the resource dialog and tells whether it was accepted. The default runs the dialog modally;
// tests fill it in and press its buttons instead.
class ITMResourceDialogRunner {
public:
    virtual ~ITMResourceDialogRunner() = default;
    virtual bool Run(TFrmResource& dialog) = 0;
};

class TTMResourceEditController final : public TTMBaseCtrl, public ITMResourceEditor {
    Q_OBJECT
public:
    explicit TTMResourceEditController(QObject* owner = nullptr);
    ~TTMResourceEditController() override;

    // The dialogs' parent window (nullptr: none).
    void SetDialogParent(QWidget* parent) { m_dialogParent = parent; }
    // How dialogs are shown (not owned); nullptr restores the modal default.
    void SetDialogRunner(ITMResourceDialogRunner* runner) { m_runner = runner; }
    // Writes the database after an accepted dialog. By default the facade's Save; a failure is
    // shown as an error message (the change stays in memory for the next save).
    void SetSaveHandler(std::function<void()> handler) { m_save = std::move(handler); }

    // ITMResourceEditor
    bool CreateResource() override;
    bool EditResource(ITMResource& resource) override;

private:
    bool runDialog(TFrmBaseEdit::EMode mode, TResourceDataObject& data);
    void save();

    QPointer<QWidget> m_dialogParent;
    ITMResourceDialogRunner* m_runner = nullptr;
    std::function<void()> m_save;
};

} // namespace qel
