/*
 * Shows the database lifecycle's dialogs as Qt windows and turns each into the plain answer
 * IDatabaseDialogs asks for. Every Ask method builds its dialog on the stack, parented to the
 * active window, and runs it modally. It reads the result only when the dialog was accepted, and
 * otherwise gives std::nullopt, false or Cancel. The three input forms replace Ok: they pass the
 * fields to the caller's validator. A non-empty reply is told as information through TFrmBase's
 * prompt while the dialog stays open; an empty reply, or no validator, lets TFrmBase::Ok close it.
 * Password fields lower-case their text as it is entered.
 */
#include "windows/DatabaseDialogsQt.h"

#include "model/TMPrompt.h"
#include "views/framework/QtText.h"
#include "views/framework/TMMessagePrompt.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QToolButton>
#include <QVBoxLayout>

namespace qel {

namespace {

// Both password dialogs convert what is typed to lower case as it is typed.
void lowerCaseAsTyped(QLineEdit* edit) {
    // textEdited fires for the user's edits and not for setText, so replacing the text here does
    // not call the lambda again. The cursor is saved first because setText puts it at the end. For
    // example, typing "B" at position 1 of "ac" gives "aBc" with the cursor at 2, which becomes
    // "abc" with the cursor kept at 2.
    QObject::connect(edit, &QLineEdit::textEdited, edit, [edit](const QString& text) {
        const QString lower = text.toLower();
        // Text that is already lower case is left alone, so ordinary typing never goes through
        // setText.
        if (lower != text) {
            const int cursor = edit->cursorPosition();
            edit->setText(lower);
            edit->setCursorPosition(cursor);
        }
    });
}

// The field is owned by the parent dialog, masked, and found by its object name, and it
// lower-cases its text as it is edited.
QLineEdit* passwordEdit(QWidget* parent, const char* name) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QLatin1String(name));
    edit->setEchoMode(QLineEdit::Password);
    lowerCaseAsTyped(edit);
    return edit;
}

// The buttons call the dialog's own Ok and Cancel instead of the box's accepted and rejected
// signals, so the overrides below decide whether the dialog closes. Ok is the default button, so
// Enter reaches it too.
QDialogButtonBox* okCancel(TFrmBase* dialog, QPushButton** okOut) {
    auto* buttons = new QDialogButtonBox(dialog);
    QPushButton* ok = buttons->addButton(QObject::tr("Ok"), QDialogButtonBox::AcceptRole);
    QPushButton* cancel = buttons->addButton(QObject::tr("Cancel"), QDialogButtonBox::RejectRole);
    ok->setObjectName(QStringLiteral("ButtonOk"));
    cancel->setObjectName(QStringLiteral("ButtonCancel"));
    ok->setDefault(true);
    QObject::connect(ok, &QPushButton::clicked, dialog, [dialog] { dialog->Ok(); });
    QObject::connect(cancel, &QPushButton::clicked, dialog, [dialog] { dialog->Cancel(); });
    // okOut hands the Ok button to a dialog that enables and disables it; callers that do not need
    // it pass nullptr.
    if (okOut)
        *okOut = ok;
    return buttons;
}

// Validation messages of all three dialogs go out as information through the prompt shared by
// TFrmBase.
void tellInformation(const std::string& message) {
    TFrmBase::GetPrompt().Tell(EMessageKind::Information, message);
}

// A Qt name filter from the "description|pattern" filter: the description names the pattern in
// parentheses already ("Qeltasks Database(*.qeldb)").
QString nameFilter(const TFileDialogParams& params) {
    // A set FilterName is used as it is; without one, the bare pattern such as "*.qeldb" is the
    // whole filter.
    if (!params.FilterName.empty())
        return toQString(params.FilterName);
    return toQString(params.Pattern);
}

QString defaultSuffix(const TFileDialogParams& params) {
    QString suffix = toQString(params.DefaultExtension);
    // QFileDialog wants the suffix without its dot. ".qeldb" becomes "qeldb", "qeldb" stays as it
    // is, and an empty extension gives an empty suffix, which appends nothing.
    if (suffix.startsWith(QLatin1Char('.')))
        suffix.remove(0, 1);
    return suffix;
}

} // namespace

// The line edits are made in the initializer list with the dialog as parent. m_ok stays null until
// okCancel fills it below, so updateOk must not run before that.
TFrmInputNewDatabaseParam::TFrmInputNewDatabaseParam(QWidget* parent, const TNewDatabaseParams& initial,
                                                     IDatabaseDialogs::TNewDatabaseValidator validate)
    : TFrmBase(parent, "TFrmInputNewDatabaseParam"), m_validate(std::move(validate)),
      m_path(new QLineEdit(this)), m_name(new QLineEdit(this)), m_ok(nullptr) {
    setWindowTitle(toQString(dbtext::kNewDatabaseCaption));
    m_path->setObjectName(QStringLiteral("EditPath"));
    m_name->setObjectName(QStringLiteral("EditName"));
    // The validator, owned by the name field, rejects characters the pattern does not allow while
    // typing; the Ok button still depends on isValidDatabaseName.
    m_name->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QString::fromLatin1(kDatabaseNamePattern)), m_name));
    m_path->setText(toQString(initial.Folder));
    m_name->setText(toQString(initial.Name));

    auto* browse = new QToolButton(this);
    browse->setText(QStringLiteral("..."));
    connect(browse, &QToolButton::clicked, this, [this] {
        // The folder picker opens at the path typed so far; cancelling it returns an empty string,
        // which leaves the path unchanged.
        const QString folder = QFileDialog::getExistingDirectory(this, tr("Path:"), m_path->text());
        if (!folder.isEmpty())
            m_path->setText(folder);
    });
    auto* pathRow = new QHBoxLayout;
    pathRow->addWidget(m_path, 1);
    pathRow->addWidget(browse);

    auto* form = new QFormLayout;
    form->addRow(tr("Path:"), pathRow);
    form->addRow(tr("Database name:"), m_name);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    // okCancel stores the Ok button in m_ok here.
    layout->addWidget(okCancel(this, &m_ok));
    connect(m_path, &QLineEdit::textChanged, this, [this] { updateOk(); });
    connect(m_name, &QLineEdit::textChanged, this, [this] { updateOk(); });
    // The initial texts were set before these connections existed, so the button's first state is
    // computed here, once m_ok is known.
    updateOk();
    // 460 pixels wide, and as tall as the layout needs.
    resize(460, sizeHint().height());
}

// Reads the fields as they stand, folder first, then name. The caller asks only after the dialog
// was accepted, and Ok's validator sees the same pair.
TNewDatabaseParams TFrmInputNewDatabaseParam::GetParams() const {
    return {m_path->text().toStdString(), m_name->text().toStdString()};
}

void TFrmInputNewDatabaseParam::updateOk() {
    // Only the name decides: a name rejected by isValidDatabaseName disables Ok, while the path
    // may hold anything.
    m_ok->setEnabled(isValidDatabaseName(m_name->text().toStdString()));
}

void TFrmInputNewDatabaseParam::Ok() {
    // A call to Ok while the button is disabled does nothing, so whatever route calls it, an
    // invalid name never reaches the validator or TFrmBase::Ok.
    if (!m_ok->isEnabled())
        return;
    // No validator means an empty reply, so the dialog then accepts any valid name.
    const std::string message = m_validate ? m_validate(GetParams()) : std::string();
    if (!message.empty()) {
        // The path field takes the focus and the dialog stays open with the entries kept.
        m_path->setFocus();
        tellInformation(message);
        return;
    }
    TFrmBase::Ok();
}

// The dialog has a single password field; its only result is whether Ok passed the validator.
TFrmPasswordCheck::TFrmPasswordCheck(QWidget* parent, IDatabaseDialogs::TPasswordValidator validate)
    : TFrmBase(parent, "TFrmPasswordCheck"), m_validate(std::move(validate)),
      m_password(passwordEdit(this, "EditPassword")) {
    setWindowTitle(toQString(dbtext::kPasswordCheckCaption));
    // No window buttons: the dialog ends with Ok or Cancel only.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    SetKeepPlacement(false); // centred on the screen every time
    auto* form = new QFormLayout;
    form->addRow(tr("Password:"), m_password);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(okCancel(this, nullptr));
}

void TFrmPasswordCheck::Ok() {
    // The validator gets the lower-cased text. On a non-empty reply the text is selected, so the
    // next try overwrites it.
    const std::string message = m_validate ? m_validate(m_password->text().toStdString()) : std::string();
    if (!message.empty()) {
        m_password->setFocus();
        m_password->selectAll();
        tellInformation(message);
        return;
    }
    TFrmBase::Ok();
}

// Two masked fields; whether they match is checked only by the validator passed in.
TFrmSetPassword::TFrmSetPassword(QWidget* parent, IDatabaseDialogs::TNewPasswordValidator validate)
    : TFrmBase(parent, "TFrmSetPassword"), m_validate(std::move(validate)),
      m_first(passwordEdit(this, "EditPassword")), m_second(passwordEdit(this, "EditConfirm")) {
    setWindowTitle(toQString(dbtext::kSetPasswordCaption));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    // Each label stands above its field, which leaves room for the long captions.
    form->setRowWrapPolicy(QFormLayout::WrapAllRows);
    form->addRow(tr("Type a new password:"), m_first);
    form->addRow(tr("Type the new password again to confirm:"), m_second);
    layout->addLayout(form);
    layout->addWidget(okCancel(this, nullptr));
}

QString TFrmSetPassword::GetPassword() const {
    // Only the first field is returned; Ok does not close unless the validator accepted both
    // texts.
    return m_first->text();
}

void TFrmSetPassword::Ok() {
    const std::string message =
        m_validate ? m_validate(m_first->text().toStdString(), m_second->text().toStdString())
                   : std::string();
    if (!message.empty()) {
        // On a rejection the focus goes back to the first field, and both entries stay as typed.
        m_first->setFocus();
        tellInformation(message);
        return;
    }
    TFrmBase::Ok();
}

std::optional<TNewDatabaseParams>
TQtDatabaseDialogs::AskNewDatabaseParams(const TNewDatabaseParams& initial,
                                         const TNewDatabaseValidator& validate) {
    // The dialog lives on the stack until the method returns, so GetParams reads widgets that
    // still exist; with no active window the dialog has no parent.
    TFrmInputNewDatabaseParam dialog(QApplication::activeWindow(), initial, validate);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.GetParams();
}

bool TQtDatabaseDialogs::AskPassword(const TPasswordValidator& validate) {
    // Only the accepted or rejected outcome leaves this method; the password itself is seen only
    // by the validator.
    TFrmPasswordCheck dialog(QApplication::activeWindow(), validate);
    return dialog.exec() == QDialog::Accepted;
}

std::optional<std::string> TQtDatabaseDialogs::AskNewPassword(const TNewPasswordValidator& validate) {
    TFrmSetPassword dialog(QApplication::activeWindow(), validate);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    // The first field's text, already in lower case.
    return dialog.GetPassword().toStdString();
}

std::optional<std::string> TQtDatabaseDialogs::AskOpenFileName(const TFileDialogParams& params) {
    QFileDialog dialog(QApplication::activeWindow(), toQString(params.Title), toQString(params.InitialPath));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    // ExistingFile accepts only a file that exists; the emptiness test guards constFirst against a
    // result without files.
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilter(nameFilter(params));
    dialog.setDefaultSuffix(defaultSuffix(params));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().constFirst().toStdString();
}

std::optional<std::string> TQtDatabaseDialogs::AskSaveFileName(const TFileDialogParams& params) {
    QFileDialog dialog(QApplication::activeWindow(), toQString(params.Title), toQString(params.InitialPath));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilter(nameFilter(params));
    dialog.setDefaultSuffix(defaultSuffix(params));
    // The dialog asks before an existing file is replaced (the default of a save dialog).
    while (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()) {
        // Each refusal runs the same dialog again, keeping its folder and filter. Cancel, or an
        // accept with no file, ends the loop with std::nullopt. A path to a file that does not
        // exist yet, or to a writable one, is returned at once.
        const QString path = dialog.selectedFiles().constFirst();
        const QFileInfo info(path);
        if (!info.exists() || info.isWritable())
            return path.toStdString();
        // A read-only file is refused; the user picks another one.
        QMessageBox::warning(&dialog, toQString(params.Title),
                             QObject::tr("%1\nThis file is read-only. Choose another name.").arg(path));
    }
    return std::nullopt;
}

EChangedFileChoice TQtDatabaseDialogs::AskChangedOnDisk(const std::string& question) {
    QMessageBox box(QMessageBox::Warning, TTMMessagePrompt::Title(), TTMMessagePrompt::MessageText(question),
                    QMessageBox::NoButton, QApplication::activeWindow());
    QPushButton* overwrite = box.addButton(QObject::tr("Overwrite"), QMessageBox::DestructiveRole);
    QPushButton* saveAs = box.addButton(QObject::tr("Save As..."), QMessageBox::AcceptRole);
    QPushButton* cancel = box.addButton(QObject::tr("Cancel"), QMessageBox::RejectRole);
    // Cancel is the default button, so Enter never overwrites. The three buttons map to the three
    // choices, and any close other than Overwrite or Save As counts as Cancel.
    box.setDefaultButton(cancel);
    box.exec();
    if (box.clickedButton() == overwrite)
        return EChangedFileChoice::Overwrite;
    if (box.clickedButton() == saveAs)
        return EChangedFileChoice::SaveAs;
    return EChangedFileChoice::Cancel;
}

} // namespace qel
