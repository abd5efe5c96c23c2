#pragma once

// The controller of a drop-down edit whose panel is an edit form with Ok and Cancel: when the edit
// drops down the form is handed the edit and the data object and sized as the user left it; when
// it closes with Ok the edit shows the data object's text. The panel's size is remembered per
// section of the form's settings file.

#include "views/framework/TMBaseCtrl.h"
#include "views/framework/TMPopupEdit.h"

#include <QPointer>
#include <string>

class QWidget;

namespace qel {

// What a drop-down edit needs of the edit form shown as its panel (the edit dialog base implements
// it).
class ITMPopupEditForm {
public:
    virtual ~ITMPopupEditForm() = default;
    // The widget shown as the panel.
    virtual QWidget* GetPopupWidget() = 0;
    // Binds the form to the hosting edit and the data object; the form loads its controls from the
    // object. Ok and Cancel then close the drop-down instead of a window.
    virtual void BindPopup(TTMPopupEdit* edit, ITMDataObjectToString* dataObject) = 0;
    // Detaches the form from the edit.
    virtual void UnbindPopup() = 0;
    // Whether the form was last closed with Ok.
    virtual bool IsAccepted() const = 0;
    // The form's own settings file (its placement file).
    virtual std::string GetSettingsFileName() const = 0;
};

class TTMBasePopupeditCtrl : public TTMBaseCtrl {
    Q_OBJECT
public:
    static constexpr const char* kDefaultIniSection = "PopupSize";

    explicit TTMBasePopupeditCtrl(QObject* owner = nullptr);
    ~TTMBasePopupeditCtrl() override;

    // Unhooks the previous edit's properties and hooks these: init-popup and close-up run this
    // controller, close-query is cleared, the panel is the edit form.
    void SetPopupProp(TTMPopupEdit* edit);
    TTMPopupEdit* GetPopupProp() const { return m_edit; }
    // Makes the form the panel of the current edit (and takes it from the previous one).
    void SetPopupEditForm(ITMPopupEditForm* form);
    ITMPopupEditForm* GetPopupEditForm() const { return m_form; }
    void SetDataObject(ITMDataObjectToString* dataObject) { m_dataObject = dataObject; }
    ITMDataObjectToString* GetDataObject() const { return m_dataObject; }
    void SetIniSection(std::string section) { m_iniSection = std::move(section); }
    const std::string& GetIniSection() const { return m_iniSection; }

    // The edit drops down: the form gets the edit and the data object, and its remembered size.
    virtual void InitPopup(TTMPopupEdit& edit);
    // The edit closed: with Ok the edit shows the data object's text; the size is remembered and the
    // form detached.
    virtual void CloseUp(TTMPopupEdit& edit);

private:
    void unhook();
    // The form's widget, or nullptr when the form is gone.
    QWidget* formWidget() const;

    QPointer<TTMPopupEdit> m_edit;
    ITMPopupEditForm* m_form = nullptr;
    // Watches the form's widget, so that a destroyed form is forgotten.
    QPointer<QWidget> m_formWidget;
    ITMDataObjectToString* m_dataObject = nullptr;
    std::string m_iniSection = kDefaultIniSection;
};

} // namespace qel
