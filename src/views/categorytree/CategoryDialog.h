#pragma once

// The category dialog and its controller. TFrmCategory edits a TCategoryDataObject (name and
// picture); TTMCategoryEditController opens it for a new or an existing category and, only after
// "Ok", writes the working copy to the category, announces the change and saves the database.

#include "model/TMInterface.h"
#include "views/categorytree/TMCategoryTreeController.h"
#include "views/framework/EditDialogBase.h"
#include "views/framework/TMBaseCtrl.h"
#include "views/framework/TMDataObject.h"

#include <QPointer>
#include <cstdint>
#include <functional>
#include <string>

class QComboBox;
class QLineEdit;

namespace qel {

// The working copy of a category in the dialog.
class TCategoryDataObject final : public TTMDataObject {
public:
    std::string Name;
    std::int32_t ImageIndex = -1;
};

inline constexpr int kCategoryNameMaxLength = 100;
inline constexpr std::string_view kCategoryNameRequiredMessage = "You must fill 'Name'";

class TFrmCategory final : public TFrmBaseEdit {
    Q_OBJECT
public:
    // Binds the data object at once (it must outlive the dialog).
    TFrmCategory(QWidget* parent, EMode mode, TCategoryDataObject& data);
    ~TFrmCategory() override;

    QLineEdit& GetNameEdit() const { return *m_name; }
    QComboBox& GetImageCombo() const { return *m_image; }

protected:
    void ValidateInput(bool& ok, QString& message, bool focusOnError) override;
    void ClearControls() override;
    void LoadFromData() override;
    void SaveToData() override;
    QString GetDialogCaption() const override;

private:
    TCategoryDataObject& data() const;

    QLineEdit* m_name;
    QComboBox* m_image;
};

// Shows the category dialog and tells whether it was accepted. The default runs the dialog modally;
// tests fill it in and press its buttons instead.
class ITMCategoryDialogRunner {
public:
    virtual ~ITMCategoryDialogRunner() = default;
    virtual bool Run(TFrmCategory& dialog) = 0;
};

class TTMCategoryEditController final : public TTMBaseCtrl, public ITMCategoryEditor {
    Q_OBJECT
public:
    explicit TTMCategoryEditController(QObject* owner = nullptr);
    ~TTMCategoryEditController() override;

    // The dialogs' parent window (nullptr: none).
    void SetDialogParent(QWidget* parent) { m_dialogParent = parent; }
    // How dialogs are shown (not owned); nullptr restores the modal default.
    void SetDialogRunner(ITMCategoryDialogRunner* runner) { m_runner = runner; }
    // Writes the database after an accepted dialog. By default the facade's Save; a failure is shown
    // as an error message (the change stays in memory for the next save).
    void SetSaveHandler(std::function<void()> handler) { m_save = std::move(handler); }

    // ITMCategoryEditor
    ITMCategory* NewCategory(ITMCategory& parent) override;
    bool EditCategory(ITMCategory& category) override;

private:
    bool runDialog(TFrmBaseEdit::EMode mode, TCategoryDataObject& data);
    void save();

    QPointer<QWidget> m_dialogParent;
    ITMCategoryDialogRunner* m_runner = nullptr;
    std::function<void()> m_save;
};

} // namespace qel
