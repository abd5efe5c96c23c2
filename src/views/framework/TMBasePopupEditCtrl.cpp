/*
 * Connects a drop-down edit, the edit form shown as its panel and a data object. SetPopupProp
 * installs this controller's InitPopup and CloseUp in the edit's properties, and SetPopupEditForm
 * records the form and watches its widget. On drop-down the form is bound to the edit and resized
 * from its settings file. On close-up the accepted text is posted to the edit, the size is written
 * back and the form is unbound. The destructor unhooks the edit so that it no longer calls into
 * the controller.
 */
#include "views/framework/TMBasePopupEditCtrl.h"

#include "shell/IniSettings.h"
#include "views/framework/TMPopupEdit.h"

#include <QWidget>

namespace qel {

namespace {

constexpr const char* kHeightKey = "PopupHeight";
constexpr const char* kWidthKey = "PopupWidth";

} // namespace

TTMBasePopupeditCtrl::TTMBasePopupeditCtrl(QObject* owner) : TTMBaseCtrl(owner) {}

TTMBasePopupeditCtrl::~TTMBasePopupeditCtrl() {
    unhook();
}

QWidget* TTMBasePopupeditCtrl::formWidget() const {
    // m_form is a raw pointer, but m_formWidget becomes null when the widget is destroyed, so a
    // form whose widget is gone yields nullptr.
    return m_form && m_formWidget ? m_formWidget.data() : nullptr;
}

void TTMBasePopupeditCtrl::unhook() {
    // m_edit is a QPointer; when the edit is destroyed there is nothing left to unhook.
    if (!m_edit)
        return;
    TTMPopupEditProperties& properties = m_edit->Properties();
    properties.OnInitPopup = nullptr;
    properties.OnCloseUp = nullptr;
    properties.OnCloseQuery = nullptr;
    properties.PopupControl = nullptr;
}

void TTMBasePopupeditCtrl::SetPopupProp(TTMPopupEdit* edit) {
    // The previous edit is unhooked first, so only one edit at a time calls into this controller.
    unhook();
    m_edit = edit;
    if (!edit)
        return;
    TTMPopupEditProperties& properties = edit->Properties();
    properties.OnInitPopup = [this](TTMPopupEdit& e) { InitPopup(e); };
    properties.OnCloseUp = [this](TTMPopupEdit& e) { CloseUp(e); };
    properties.OnCloseQuery = nullptr;
    // Without a form, or once its widget is destroyed, the panel is null.
    properties.PopupControl = formWidget();
}

void TTMBasePopupeditCtrl::SetPopupEditForm(ITMPopupEditForm* form) {
    m_form = form;
    m_formWidget = form ? form->GetPopupWidget() : nullptr;
    if (m_edit)
        m_edit->Properties().PopupControl = formWidget();
}

void TTMBasePopupeditCtrl::InitPopup(TTMPopupEdit& edit) {
    QWidget* widget = formWidget();
    if (!widget)
        return;
    edit.Properties().PopupControl = widget;
    m_form->BindPopup(&edit, m_dataObject);
    // The form's current size is the default when the settings file has no stored values.
    int height = widget->height();
    int width = widget->width();
    try {
        const TSettings settings(m_form->GetSettingsFileName());
        height = settings.Read(m_iniSection, kHeightKey, static_cast<std::int32_t>(height));
        width = settings.Read(m_iniSection, kWidthKey, static_cast<std::int32_t>(width));
    } catch (const std::exception&) {
        // An unreadable settings file leaves the form's own size.
    }
    // A size that no screen could show is taken as damaged and ignored.
    if (height > 0 && width > 0 && height <= 10000 && width <= 10000)
        widget->resize(width, height);
}

void TTMBasePopupeditCtrl::CloseUp(TTMPopupEdit& edit) {
    QWidget* widget = formWidget();
    if (!widget)
        return;
    // With Cancel the edit keeps its value, but the panel's size is still remembered below.
    if (m_form->IsAccepted()) {
        // Without a data object an empty text is posted.
        const std::string text = m_dataObject ? m_dataObject->ToString() : std::string();
        edit.PostEditValue(QString::fromStdString(text));
    }
    try {
        TSettings settings(m_form->GetSettingsFileName());
        settings.Write(m_iniSection, kHeightKey, static_cast<std::int32_t>(widget->height()));
        settings.Write(m_iniSection, kWidthKey, static_cast<std::int32_t>(widget->width()));
        settings.UpdateFile();
    } catch (const std::exception&) {
        // The panel's size is a convenience: a settings file that cannot be read or written is not
        // worth an error box.
    }
    // This runs after the catch, so the form is detached even when the settings could not be
    // written.
    m_form->UnbindPopup();
}

} // namespace qel
