#pragma once

// The flat category list ("List of Category" panel, and the navigation bar's "Filter By Category"
// group): one row per category in tree order, with its picture and its name followed by the path
// of its ancestors. A click filters the task list by the category as the category tree's toggle does
// (Ctrl narrows it); categories in the task filter's category condition are shown in bold.

#include <QListWidget>
#include <QPointer>
#include <string>

namespace qel {

class TCategoryLookupList;
class TTMCategoryTreeController;
class ITMCategory;

class TCategoryListPanel final : public QListWidget {
    Q_OBJECT
public:
    explicit TCategoryListPanel(QWidget* parent = nullptr);
    ~TCategoryListPanel() override;

    // The look-up the rows follow and the controller whose filter toggle a click runs (not owned).
    void SetLookup(TCategoryLookupList* lookup);
    void SetController(TTMCategoryTreeController* controller);

    // Reads the rows again (queued changes are combined into one refill).
    void Refill();
    // The category of the current row, or nullptr.
    ITMCategory* GetCurrentCategory() const;
    // "All": clears the task filter's category condition.
    void ShowAll();
    // What a click on the row does; modifiers as the click had them.
    void ActivateRow(int row, Qt::KeyboardModifiers modifiers);

private:
    void scheduleRefill();
    void refreshHighlight();

    QPointer<TCategoryLookupList> m_lookup;
    QPointer<TTMCategoryTreeController> m_controller;
    bool m_refillQueued = false;
};

} // namespace qel
