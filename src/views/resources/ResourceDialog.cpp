/*
 * Edits a resource's seven texts in a dialog, then writes them onto a resource only after the
 * dialog is accepted. TFrmResource builds two groups of fields and moves a TResourceDataObject's
 * texts into them (LoadFromData) and back (SaveToData). It requires a name and an e-mail, and
 * keeps a department history in the placement file: the history is read when the dialog is built
 * and written from done. TTMResourceEditController runs the dialog through a runner, or modally
 * without one. After "Ok" it copies the working copy onto a new or re-found resource inside an
 * update bracket, announces the change, and then saves.
 */
#include "views/resources/ResourceDialog.h"

#include "database/TMFacade.h"
#include "model/TMUpdateBracket.h"
#include "shell/IniFile.h"
#include "views/framework/QtText.h"

#include <QApplication>
#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>
#include <QValidator>

namespace qel {

namespace {

// The history is one comma-separated string under this section and key, joined in storeHistory and
// split again in restoreHistory.
constexpr const char* kHistorySection = "MRU";
constexpr const char* kDepartmentKey = "Department";

// The FTP file name: letters, digits and underscores only, letters turned into lower case; any other
// character is refused with a beep.
class TFtpFileNameValidator final : public QValidator {
public:
    using QValidator::QValidator;

    // Each character is checked in turn. The first one that is not a digit, an underscore or an
    // ASCII letter beeps and makes the edit Invalid, so the line edit keeps its previous text. For
    // example, "Ab_1" passes and becomes "ab_1", while typing "-" into "ab" is refused. Empty
    // input passes the loop and is Acceptable.
    State validate(QString& input, int&) const override {
        for (const QChar c : input)
            if (!(c.isDigit() || c == QLatin1Char('_') || (c.unicode() < 128 && c.isLetter()))) {
                QApplication::beep();
                return Invalid;
            }
        // Lower-casing ASCII letters keeps the length, so the ignored cursor position stays within
        // the text.
        input = input.toLower();
        return Acceptable;
    }
};

QLabel* groupLabel(const QString& caption) {
    // The label has no parent here; the layout that receives it adopts it.
    auto* label = new QLabel(caption);
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    return label;
}

} // namespace

TFrmResource::TFrmResource(QWidget* parent, EMode mode, TResourceDataObject& data)
    : TFrmBaseEdit(parent, "TFrmResource", tr("Resource"), mode), m_name(new QLineEdit),
      m_email(new QLineEdit), m_address(new QLineEdit), m_phone(new QLineEdit), m_jobTitle(new QLineEdit),
      m_department(new QComboBox), m_ftpFileName(new QLineEdit) {
    // With CustomizeWindowHint, only the listed title, system menu and close button appear, so the
    // dialog has no minimize or maximize button.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    m_name->setObjectName(QStringLiteral("EditName"));
    m_email->setObjectName(QStringLiteral("EditEMail"));
    m_address->setObjectName(QStringLiteral("EditAddress"));
    m_phone->setObjectName(QStringLiteral("EditPhone"));
    m_jobTitle->setObjectName(QStringLiteral("EditJobTitle"));
    m_department->setObjectName(QStringLiteral("ComboDepartment"));
    m_department->setEditable(true);
    // The list is the history; Enter in the field does not add to it by itself.
    m_department->setInsertPolicy(QComboBox::NoInsert);
    m_ftpFileName->setObjectName(QStringLiteral("EditFtpFileName"));
    // The validator is parented to the edit, so it is deleted with it.
    m_ftpFileName->setValidator(new TFtpFileNameValidator(m_ftpFileName));

    auto* layout = new QVBoxLayout(ContentArea());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(groupLabel(tr("General")));
    auto* general = new QFormLayout;
    general->addRow(tr("Name:"), m_name);
    general->addRow(tr("E-Mail:"), m_email);
    general->addRow(tr("Address:"), m_address);
    general->addRow(tr("Phone:"), m_phone);
    general->addRow(tr("Job Title:"), m_jobTitle);
    general->addRow(tr("Department:"), m_department);
    layout->addLayout(general);
    layout->addWidget(groupLabel(tr("Other settings")));
    auto* other = new QFormLayout;
    other->addRow(tr("FTP File Name:"), m_ftpFileName);
    auto* note = new QLabel(toQString(kResourceFtpFileNameNote));
    note->setObjectName(QStringLiteral("LabelFtpFileNameNote"));
    note->setWordWrap(true);
    // A disabled label draws in the palette's disabled colour, so the note reads as a hint rather
    // than a field.
    note->setEnabled(false);
    other->addRow(QString(), note);
    layout->addLayout(other);
    layout->addStretch(1);
    setMinimumWidth(380);
    // The history is filled, and left with no current item, before the data object is bound.
    restoreHistory();
    SetDataObject(&data);
}

TFrmResource::~TFrmResource() = default;

TResourceDataObject& TFrmResource::data() const {
    // The bound object is always the TResourceDataObject given to the constructor, so the cast
    // holds.
    return static_cast<TResourceDataObject&>(*GetDataObject());
}

// Only the first failing check is reported, name before e-mail. The checks use isEmpty, so a name
// of spaces passes. ok is only ever set to false here; its starting value comes from the caller.
void TFrmResource::ValidateInput(bool& ok, QString& message, bool focusOnError) {
    const auto fail = [&](std::string_view text, QWidget* field) {
        ok = false;
        message = toQString(text);
        if (focusOnError)
            field->setFocus(Qt::OtherFocusReason);
    };
    if (m_name->text().isEmpty())
        fail(kResourceNameRequiredMessage, m_name);
    else if (m_email->text().isEmpty())
        fail(kResourceEMailRequiredMessage, m_email);
}

void TFrmResource::ClearControls() {
    for (QLineEdit* field : {m_name, m_email, m_address, m_phone, m_jobTitle, m_ftpFileName})
        field->clear();
    // Only the edit text is cleared; the history entries stay in the list.
    m_department->setCurrentIndex(-1);
    m_department->setEditText(QString());
}

void TFrmResource::LoadFromData() {
    const TResourceDataObject& d = data();
    m_name->setText(toQString(d.Name));
    m_phone->setText(toQString(d.Phone));
    m_jobTitle->setText(toQString(d.JobTitle));
    m_email->setText(toQString(d.EMail));
    m_address->setText(toQString(d.Address));
    m_ftpFileName->setText(toQString(d.FtpFileName));
    // setEditText shows the stored department without selecting or adding a history entry.
    m_department->setEditText(toQString(d.Department));
}

void TFrmResource::SaveToData() {
    // This must run before currentText is read. It moves the typed department to index 0, where
    // currentText then finds the same text.
    commitDepartment();
    TResourceDataObject& d = data();
    d.Name = m_name->text().toStdString();
    d.Phone = m_phone->text().toStdString();
    d.JobTitle = m_jobTitle->text().toStdString();
    d.EMail = m_email->text().toStdString();
    d.Address = m_address->text().toStdString();
    d.FtpFileName = m_ftpFileName->text().toStdString();
    d.Department = m_department->currentText().toStdString();
}

QString TFrmResource::GetDialogCaption() const {
    return GetMode() == EMode::New ? tr("Create Resource") : tr("Edit Resource");
}

QStringList TFrmResource::GetDepartmentHistory() const {
    QStringList entries;
    for (int i = 0; i < m_department->count(); ++i)
        entries << m_department->itemText(i);
    return entries;
}

// An empty text leaves the history alone. The signal blocker keeps the index and text signals
// quiet while items shift. The value is inserted even if the list already has it, so duplicates
// can stand. The list is then trimmed from the end: a full list of 10 gains an 11th entry, and the
// oldest one is removed. Selecting index 0 keeps the edit text equal to the value.
void TFrmResource::commitDepartment() {
    const QString value = m_department->currentText();
    if (value.isEmpty())
        return;
    const QSignalBlocker block(m_department);
    m_department->insertItem(0, value);
    while (m_department->count() > kRecentDepartments)
        m_department->removeItem(m_department->count() - 1);
    m_department->setCurrentIndex(0);
}

// Without a layout folder there is no placement file, so the list stays empty.
void TFrmResource::restoreHistory() {
    if (TFrmBase::GetLayoutFolder().empty())
        return;
    TIniFile ini;
    try {
        ini = TIniFile::Load(GetPlacementFileName());
    } catch (const std::exception&) {
        return; // an unreadable layout file leaves the list empty
    }
    const QSignalBlocker block(m_department);
    const QStringList recent = toQString(ini.ReadString(kHistorySection, kDepartmentKey, ""))
                                   .split(QLatin1Char(','), Qt::SkipEmptyParts);
    // At most kRecentDepartments entries are taken: of 12 stored names, the first 10 are kept.
    for (const QString& department : recent)
        if (m_department->count() < kRecentDepartments)
            m_department->addItem(department);
    // With no current item, the field starts empty instead of showing the newest department.
    m_department->setCurrentIndex(-1);
}

void TFrmResource::storeHistory() const {
    if (TFrmBase::GetLayoutFolder().empty())
        return;
    try {
        // The file is loaded first, so that the placement and other keys in it survive the save.
        TIniFile ini = TIniFile::Load(GetPlacementFileName());
        ini.WriteString(kHistorySection, kDepartmentKey,
                        GetDepartmentHistory().join(QLatin1Char(',')).toStdString());
        ini.Save(GetPlacementFileName());
    } catch (const std::exception&) {
        // The history is a convenience; a layout folder that cannot be written loses it.
    }
}

void TFrmResource::done(int result) {
    // The placement is stored first, then the history beside it.
    TFrmBaseEdit::done(result);
    // The history is stored for every result, accepted or not.
    storeHistory();
}

// ---- controller ----------------------------------------------------------------------------------

TTMResourceEditController::TTMResourceEditController(QObject* owner) : TTMBaseCtrl(owner) {}

TTMResourceEditController::~TTMResourceEditController() {
    SetFacade(nullptr);
}

// The dialog lives on this stack frame, so a runner must not keep it after Run returns. Both paths
// also require the dialog's own acceptance flag.
bool TTMResourceEditController::runDialog(TFrmBaseEdit::EMode mode, TResourceDataObject& data) {
    TFrmResource dialog(m_dialogParent, mode, data);
    if (m_runner)
        return m_runner->Run(dialog) && dialog.IsAccepted();
    return dialog.exec() == QDialog::Accepted && dialog.IsAccepted();
}

namespace {

// All seven texts are written here without any notification; each caller announces the change
// itself.
void copyInto(ITMResource& resource, const TResourceDataObject& data) {
    resource.SetName(data.Name);
    resource.SetEMail(data.EMail);
    resource.SetAddress(data.Address);
    resource.SetPhone(data.Phone);
    resource.SetJobTitle(data.JobTitle);
    resource.SetFtpFileName(data.FtpFileName);
    resource.SetDepartment(data.Department);
}

} // namespace

// Without a facade or resource manager, no dialog is shown and the result is false. A cancelled
// dialog creates nothing.
bool TTMResourceEditController::CreateResource() {
    TTMFacade* facade = GetFacade();
    ITMResourceManager* resources = facade ? facade->GetResourceManager() : nullptr;
    if (!resources)
        return false;
    TResourceDataObject data;
    if (!runDialog(TFrmBaseEdit::EMode::New, data))
        return false;
    {
        // The bracket closes at the end of this block, before save runs, so the update is finished
        // when the database is written.
        TTMUpdateBracket bracket(*facade);
        ITMResource& resource = resources->NewResource();
        copyInto(resource, data);
        resources->NotifyResourceAdded(resource);
    }
    save();
    return true;
}

bool TTMResourceEditController::EditResource(ITMResource& resource) {
    TTMFacade* facade = GetFacade();
    ITMResourceManager* resources = facade ? facade->GetResourceManager() : nullptr;
    if (!resources)
        return false;
    // The identifier is copied now because the reference may no longer be valid after the dialog's
    // message loop.
    const std::string id = resource.GetId();
    TResourceDataObject data;
    data.Name = resource.GetName();
    data.EMail = resource.GetEMail();
    data.Address = resource.GetAddress();
    data.Phone = resource.GetPhone();
    data.JobTitle = resource.GetJobTitle();
    data.FtpFileName = resource.GetFtpFileName();
    data.Department = resource.GetDepartment();
    if (!runDialog(TFrmBaseEdit::EMode::Edit, data))
        return false;
    // The dialog ran a message loop: the resource is looked up again, in case it went meanwhile.
    const int position = resources->IndexOfResource(id);
    // A resource deleted while the dialog was open makes the result false and discards the edits.
    if (position < 0)
        return false;
    {
        TTMUpdateBracket bracket(*facade);
        ITMResource& target = resources->GetResource(position);
        copyInto(target, data);
        resources->NotifyResourceChanged(target);
    }
    save();
    return true;
}

// A save handler, when set, replaces SaveDatabase rather than running in addition to it.
void TTMResourceEditController::save() {
    if (m_save) {
        m_save();
        return;
    }
    SaveDatabase();
}

} // namespace qel
