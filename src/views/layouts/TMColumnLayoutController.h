#pragma once

// The column layout controller: it keeps the named column layouts of the task grid and the resource
// grid (the facade's store) in step with the grid the main window shows. The bound grid's layouts
// are listed in the tool bar's layout combo box; choosing one applies it. The user's changes to the
// columns mark the layout modified; it is saved on request ("Save Current Column Layout..."), before
// the database is written, and (after asking) when the window switches to the other grid.

#include "model/ColumnsLayoutStore.h"
#include "views/framework/TMBaseCtrl.h"
#include "views/layouts/ColumnLayoutGrid.h"

#include <QComboBox>
#include <QPointer>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace qel {

class ITMPrompt;

inline constexpr std::string_view kDefaultTaskViewLayoutName = "Default Task View Layout";
inline constexpr std::string_view kDefaultResourceViewLayoutName = "Default Resource View Layout";
inline constexpr std::string_view kLayoutNameProposalPrefix = "ColumnLayout";
// The texts with "%s" take the layout's name; "\r" breaks the line (a line break in the message box).
inline constexpr std::string_view kLayoutOnAnotherViewText =
    "Layout with name '%s' already exists on another View.";
inline constexpr std::string_view kReplaceLayoutQuestion =
    "The Layout with name '%s' already exists.\rDo you want to replace it?";
inline constexpr std::string_view kDeleteLayoutQuestion =
    "Are you sure you want to delete this layout?\r'%s'";
inline constexpr std::string_view kSaveChangedLayoutQuestion =
    "The Columns Layout was changed, do you want to save it?";

class TTMColumnLayoutController final : public TTMBaseCtrl {
    Q_OBJECT
public:
    // The numbered commands (the layout picker, saving and deleting a layout).
    static constexpr int kActionColumnLayouts = 601;
    static constexpr int kActionSaveColumnLayoutAs = 602;
    static constexpr int kActionDeleteCurrentLayout = 603;

    // Asks for a layout's name: the window's title and the name proposed; nullopt when cancelled.
    using TNameQuery =
        std::function<std::optional<std::string>(const std::string& title, const std::string& proposal)>;

    explicit TTMColumnLayoutController(QObject* owner = nullptr);
    ~TTMColumnLayoutController() override;

    // The layout store: the facade's unless one is set here (not owned).
    void SetStore(TSTColumnListList* store);
    TSTColumnListList* GetStore() const;
    // The tool bar's layout combo box (not owned); nullptr unbinds it.
    void SetComboBox(QComboBox* combo);
    QComboBox* GetComboBox() const { return m_combo.data(); }
    // The parent of the name window.
    void SetDialogParent(QWidget* parent) { m_dialogParent = parent; }
    // Replaces the name window (tests answer it here).
    void SetNameQuery(TNameQuery query) { m_nameQuery = std::move(query); }

    // The main window's active grid changed, or a database was loaded: the previous grid's modified
    // layout is saved after asking, then the grid is bound as the kind (lvkTaskView,
    // lvkResourceView), its layouts listed and the current one applied. nullptr unbinds.
    void Bind(std::int32_t kind, IColumnLayoutGrid* grid);
    IColumnLayoutGrid* GetGrid() const { return m_grid; }
    std::int32_t GetViewKind() const { return m_kind; }

    // Lists the bound kind's layouts in the combo box (creating the kind's default layout from the
    // grid when it has none) and selects and applies the current one.
    void FillCombo();
    // "Save Current Column Layout...": asks for a name, then SaveAs.
    bool CanSaveColumnLayoutAs() const;
    void SaveColumnLayoutAs();
    // Saves the grid's arrangement under the name (refused when the name belongs to the other kind;
    // replacing an existing layout of this kind after asking) and makes it current.
    void SaveAs(const std::string& name);
    // "Delete Column Layout": the selected layout, after asking, when the kind has another one.
    bool CanDeleteCurrentLayout() const;
    void DeleteCurrentLayout();
    // The picker: usable while a database is open and a grid and the combo box are bound.
    bool CanChooseColumnLayout() const;
    // Saves the modified current layout (after asking when ask is true; No keeps the store).
    void SaveCurrentIfModified(bool ask);

    // Whether the user changed the bound grid's columns since a layout was applied or saved.
    bool IsModified();
    void SetModified(bool modified);

    // ITMFacadeListener: a modified layout is saved without asking before the database is written;
    // a loaded database starts unmodified.
    void BeforeSave(IByteStream* stream) override;
    void AfterLoad(IByteStream* stream, bool isCurrentFormat) override;

protected:
    void FacadeChanged() override;

private:
    ITMPrompt& prompt() const;
    void gridChanged();
    void storeChanged(std::int32_t kind);
    void comboChosen(int index);
    void applyCurrent();
    void selectInCombo(const TSTColumnList* layout);
    void attachStore(TSTColumnListList* store);

    TSTColumnListList* m_store = nullptr;
    // The store whose change callback is ours.
    TSTColumnListList* m_attachedStore = nullptr;
    QPointer<QComboBox> m_combo;
    QPointer<QWidget> m_dialogParent;
    IColumnLayoutGrid* m_grid = nullptr;
    std::int32_t m_kind = lvkTaskView;
    bool m_modified = false;
    // While the combo box is filled (its events and the store's are not the user's).
    bool m_filling = false;
    TNameQuery m_nameQuery;
};

} // namespace qel
