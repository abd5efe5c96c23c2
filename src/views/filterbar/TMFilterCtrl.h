#pragma once

// The filter bar's controller: it keeps the rows of the bar and the work filter in step. Every edit
// of a row rebuilds the work filter's conditions from all rows (one announced change, so the task
// list refilters once), and every filter event redraws the rows and the preset box from the work
// filter. It also runs the preset commands: delete, new, replace (the "Save Filter As" submenu)
// and clear.

#include "views/filterbar/EditDateFilter.h"
#include "views/filterbar/EditFilterCheckList.h"
#include "views/filterbar/FilterBar.h"
#include "views/filterbar/FilterDataObjects.h"
#include "views/framework/TMBaseCtrl.h"
#include "views/framework/TMBasePopupEditCtrl.h"

#include <QMenu>
#include <QPointer>
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>

class QMenu;
class QWidget;

namespace qel {

class TTMFilterItem;
class TTMFilterManager;

inline constexpr std::string_view kDeletePresetQuestion = "Do you want to delete filter preset '%s'?";
inline constexpr std::string_view kReplacePresetQuestion = "Do you want to replace filter preset '%s'?";
inline constexpr std::string_view kPresetNameCaption = "Enter filter preset name";
inline constexpr std::string_view kPresetNameLabel = "Name";

// The input window of a new preset's name: "Enter filter preset name", the label "Name", an empty
// text box, Ok enabled only while the text is not empty. Nothing when cancelled.
std::optional<std::string> askFilterPresetName(QWidget* parent);

class TTMFilterCtrl final : public TTMBaseCtrl {
    Q_OBJECT
public:
    static constexpr int kActionFilterPresetDelete = 101;
    static constexpr int kActionFilterCombo = 102;
    static constexpr int kActionFilterPresetNew = 103;
    static constexpr int kActionFilterClear = 104;

    explicit TTMFilterCtrl(QObject* owner = nullptr);
    ~TTMFilterCtrl() override;

    // The bar whose grid and preset box the controller fills and hears (not owned; nullptr unbinds).
    void SetFilterBar(TFilterBar* bar);
    TFilterBar* GetFilterBar() const { return m_bar; }
    // The "Save Filter As" submenu: its first entry (the "New..." command) stays; each time it pops
    // up one entry per preset follows, which replaces that preset (not owned).
    void SetSaveAsMenu(QMenu* menu);
    QMenu* GetSaveAsMenu() const { return m_saveAsMenu; }
    // How the name of a new preset is asked (tests answer it); by default askFilterPresetName.
    using TNameAsker = std::function<std::optional<std::string>()>;
    void SetNameAsker(TNameAsker asker) { m_askName = std::move(asker); }

    // Redraws every row and the preset box from the work filter.
    virtual void RefreshFromModel();
    // Rebuilds the work filter from the rows and announces the change once.
    void ApplyRows();

    // The commands (also for the main window's own use, e.g. "Reset Filter").
    bool CanDeletePreset() const;
    void DeletePreset();
    bool CanChoosePreset() const;
    void ChoosePreset() {}
    bool CanSavePreset() const;
    void SavePreset();
    // Asks, then replaces the preset with the work filter's conditions and selects it.
    void ReplacePreset(int index);
    bool CanClearFilter() const;
    // Removes every condition but the pinned category one.
    void ClearFilter();

    // The index of the preset selected in the preset box, -1 for "Custom".
    int GetSelectedPreset() const;
    // The data objects of the rows, by tag (nullptr for other tags).
    TTMArrayFilterDataObject* GetArrayObject(int tag);
    TTMDateFilterDataObject* GetDateObject(int tag);
    TFrmEditFilterCheckList& GetCheckListForm();
    TFrmEditDateFilter& GetDateForm();

    void AfterLoad(IByteStream* stream, bool isCurrentFormat) override;
    void BeginUpdate() override;
    void EndUpdate() override;

protected:
    void FacadeChanged() override;
    void CanExecute(bool& allowed) override;
    void OnEndBatch() override;

private:
    TTMFilterManager* filters() const;
    void hookBar();
    // A row's editor is about to drop down: the pop-up controller gets that row's form and object.
    void initPopup(int tag, TTMPopupEdit& edit);
    void rebuildResources(TTMArrayFilterDataObject& object);
    void refillPresets();
    void selectPreset(int index);
    void presetChosen(int index);
    void fillSaveAsMenu();

    QPointer<TFilterBar> m_bar;
    QPointer<QMenu> m_saveAsMenu;
    QList<QAction*> m_presetActions;
    TTMBasePopupeditCtrl m_popupCtrl;
    std::unique_ptr<TFrmEditFilterCheckList> m_checkListForm;
    std::unique_ptr<TFrmEditDateFilter> m_dateForm;
    std::array<std::unique_ptr<TTMArrayFilterDataObject>, 4> m_arrays;
    std::array<std::unique_ptr<TTMDateFilterDataObject>, 10> m_dates;
    // The task name the row holds (taken from the box when Enter is pressed).
    QString m_taskName;
    TNameAsker m_askName;
    bool m_refreshing = false;
    bool m_refreshPending = false;
    std::vector<QMetaObject::Connection> m_connections;
};

} // namespace qel
