/*
 * The base of the edit dialogs: a content widget above an Ok/Cancel button box. SetDataObject
 * clears the controls and, in edit mode, loads them while m_binding is set. It then hooks every
 * editing control in the content area so that a user change enables Ok. Ok validates, saves to the
 * data object and closes as accepted. Closing goes through the drop-down host when one is bound,
 * and through QDialog's accept or reject otherwise. Enter and Escape are handled in keyPressEvent,
 * and overridable checks can refuse either key.
 */
#include "views/framework/EditDialogBase.h"

#include "model/TMPrompt.h"
#include "views/framework/TMPopupEdit.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDialogButtonBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTextEdit>
#include <QVBoxLayout>

namespace qel {

TFrmBaseEdit::TFrmBaseEdit(QWidget* parent, std::string className, const QString& designCaption, EMode mode)
    : TFrmBase(parent, std::move(className)), m_content(new QWidget(this)),
      m_okButton(new QPushButton(tr("Ok"))), m_cancelButton(new QPushButton(tr("Cancel"))),
      m_designCaption(designCaption), m_mode(mode) {
    // The content area has stretch 1, so it takes any extra height and the buttons stay at the
    // bottom.
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_content, 1);
    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(m_okButton, QDialogButtonBox::AcceptRole);
    buttons->addButton(m_cancelButton, QDialogButtonBox::RejectRole);
    layout->addWidget(buttons);
    m_okButton->setObjectName(QStringLiteral("ButtonOk"));
    m_cancelButton->setObjectName(QStringLiteral("ButtonCancel"));
    // The keys are this dialog's own (see keyPressEvent), not the default button's.
    m_okButton->setAutoDefault(false);
    m_cancelButton->setAutoDefault(false);
    // Ok stays disabled until SetModified(true), which only a watched control change or a derived
    // dialog triggers.
    m_okButton->setEnabled(false);
    connect(m_okButton, &QPushButton::clicked, this, [this] { Ok(); });
    connect(m_cancelButton, &QPushButton::clicked, this, [this] { Cancel(); });
    setWindowTitle(designCaption);
}

TFrmBaseEdit::~TFrmBaseEdit() = default;

void TFrmBaseEdit::SetDataObject(TTMDataObject* dataObject) {
    m_dataObject = dataObject;
    // Binding again clears a previous acceptance, so IsAccepted reflects only this binding.
    m_accepted = false;
    // Loading the controls is not an edit.
    m_binding = true;
    ClearControls();
    if (m_mode == EMode::Edit)
        LoadFromData();
    m_binding = false;
    setWindowTitle(GetDialogCaption());
    // Controls are hooked only on the first binding (m_watching), so a control added to the
    // content area afterwards is not watched.
    watchControls();
    // This runs after m_binding is cleared, so it takes effect and disables Ok again.
    SetModified(false);
}

void TFrmBaseEdit::SetModified(bool modified) {
    if (m_binding)
        return;
    m_modified = modified;
    m_okButton->setEnabled(modified);
}

void TFrmBaseEdit::Ok() {
    // Ok with nothing changed neither validates nor closes, and this also holds when Ok comes from
    // the Enter key.
    if (!m_modified)
        return;
    bool ok = true;
    QString message;
    // ok starts true and the base ValidateInput leaves it untouched, so a dialog without its own
    // validation always passes.
    ValidateInput(ok, message, true);
    if (!ok) {
        ShowMessage(message);
        return;
    }
    SaveToData();
    closeWith(true);
}

void TFrmBaseEdit::Cancel() {
    closeWith(false);
}

void TFrmBaseEdit::closeWith(bool accepted) {
    m_accepted = accepted;
    // m_accepted is set before CloseUp, so the host can read IsAccepted. m_host is a QPointer, so
    // a destroyed drop-down reads as null and the dialog closes itself instead.
    if (m_host) {
        m_host->CloseUp();
        return;
    }
    if (accepted)
        TFrmBase::Ok();
    else
        TFrmBase::Cancel();
}

void TFrmBaseEdit::BindPopup(TTMPopupEdit* edit, ITMDataObjectToString* dataObject) {
    m_host = edit;
    m_accepted = false;
    // This is set before SetDataObject, and showEvent and storePlacement both check it, so the
    // drop-down neither restores nor saves a window placement.
    SetKeepPlacement(false); // the drop-down keeps its own size
    SetDataObject(dataObject);
}

void TFrmBaseEdit::UnbindPopup() {
    m_host = nullptr;
}

void TFrmBaseEdit::ValidateInput(bool&, QString&, bool) {}
void TFrmBaseEdit::ClearControls() {}
void TFrmBaseEdit::LoadFromData() {}
void TFrmBaseEdit::SaveToData() {}

QString TFrmBaseEdit::GetDialogCaption() const {
    // A design caption "Task" in edit mode gives "Task [ Edit ]".
    return m_designCaption +
           (m_mode == EMode::New ? QStringLiteral(" [ New ]") : QStringLiteral(" [ Edit ]"));
}

void TFrmBaseEdit::CanAcceptOnEnter(bool&) {}
void TFrmBaseEdit::CanCancelOnEsc(bool&) {}

void TFrmBaseEdit::ShowMessage(const QString& message) {
    GetPrompt().Tell(EMessageKind::Information, message.toStdString());
}

void TFrmBaseEdit::keyPressEvent(QKeyEvent* event) {
    // Only bare or keypad Enter and Escape are handled here; combinations such as Ctrl+Enter go
    // straight to the base handler.
    if (event->modifiers() == Qt::NoModifier || event->modifiers() == Qt::KeypadModifier) {
        bool allow = true;
        switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            // allow starts true and overrides may clear it; a refused key is passed on to
            // TFrmBase::keyPressEvent.
            CanAcceptOnEnter(allow);
            if (allow) {
                Ok();
                event->accept();
                return;
            }
            break;
        case Qt::Key_Escape:
            CanCancelOnEsc(allow);
            if (allow) {
                Cancel();
                event->accept();
                return;
            }
            break;
        default:
            break;
        }
    }
    TFrmBase::keyPressEvent(event);
}

void TFrmBaseEdit::watchControls() {
    if (m_watching)
        return;
    m_watching = true;
    const auto touched = [this] { SetModified(true); };
    for (QLineEdit* edit : m_content->findChildren<QLineEdit*>()) {
        // The line edit inside a spin box or combo box is reported by its owner.
        if (!qobject_cast<QAbstractSpinBox*>(edit->parent()) && !qobject_cast<QComboBox*>(edit->parent()))
            connect(edit, &QLineEdit::textChanged, this, touched);
    }
    for (QTextEdit* edit : m_content->findChildren<QTextEdit*>())
        connect(edit, &QTextEdit::textChanged, this, touched);
    for (QPlainTextEdit* edit : m_content->findChildren<QPlainTextEdit*>())
        connect(edit, &QPlainTextEdit::textChanged, this, touched);
    // Only checkable buttons count, so clicking a plain push button does not mark the dialog
    // modified.
    for (QAbstractButton* button : m_content->findChildren<QAbstractButton*>())
        if (button->isCheckable())
            connect(button, &QAbstractButton::toggled, this, touched);
    for (QComboBox* box : m_content->findChildren<QComboBox*>()) {
        // Both the index and the edit text are watched, so picking an item and typing into an
        // editable box both count as edits.
        connect(box, &QComboBox::currentIndexChanged, this, touched);
        connect(box, &QComboBox::editTextChanged, this, touched);
    }
    for (QSpinBox* box : m_content->findChildren<QSpinBox*>())
        connect(box, &QSpinBox::valueChanged, this, touched);
    for (QDoubleSpinBox* box : m_content->findChildren<QDoubleSpinBox*>())
        connect(box, &QDoubleSpinBox::valueChanged, this, touched);
    for (QDateTimeEdit* edit : m_content->findChildren<QDateTimeEdit*>())
        connect(edit, &QDateTimeEdit::dateTimeChanged, this, touched);
    for (TTMPopupEdit* edit : m_content->findChildren<TTMPopupEdit*>())
        connect(edit, &TTMPopupEdit::valueChanged, this, touched);
}

} // namespace qel
