/*
 * Shows the categories of a TCategoryLookupList as a flat list and turns a click, or Enter on a
 * row, into a category-filter toggle on a TTMCategoryTreeController. Each row keeps its category
 * id under kIdRole, and the category itself is looked up by that id through the controller's
 * manager. Lookup resets and category changes queue a single Refill for a later event-loop pass.
 * Refill rebuilds every row, restores the current row by id and reapplies bold to filtered
 * categories. A filter change on the controller only redoes the bold.
 */
#include "views/categorytree/CategoryList.h"

#include "views/categorytree/TMCategoryTreeController.h"
#include "views/framework/CategoryImages.h"

#include <QGuiApplication>
#include <QTimer>

namespace qel {

namespace {

// The role under which each row stores its category id as a QString.
constexpr int kIdRole = Qt::UserRole + 1;

} // namespace

TCategoryListPanel::TCategoryListPanel(QWidget* parent) : QListWidget(parent) {
    setObjectName(QStringLiteral("CategoryList"));
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setIconSize(QSize(16, 16));
    setUniformItemSizes(true);
    connect(this, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* item) { ActivateRow(row(item), QGuiApplication::keyboardModifiers()); });
    connect(this, &QListWidget::itemActivated, this, [this](QListWidgetItem* item) {
        // Enter on a row; a click already ran through itemClicked.
        if (QGuiApplication::mouseButtons() == Qt::NoButton)
            ActivateRow(row(item), QGuiApplication::keyboardModifiers());
    });
}

TCategoryListPanel::~TCategoryListPanel() = default;

void TCategoryListPanel::SetLookup(TCategoryLookupList* lookup) {
    // The previous lookup's signals are disconnected, and the list is refilled at once for the new
    // one.
    if (m_lookup)
        disconnect(m_lookup, nullptr, this, nullptr);
    m_lookup = lookup;
    if (lookup) {
        connect(lookup, &TCategoryLookupList::reset, this, [this] { scheduleRefill(); });
        connect(lookup, &TCategoryLookupList::categoryChanged, this, [this] { scheduleRefill(); });
    }
    Refill();
}

void TCategoryListPanel::SetController(TTMCategoryTreeController* controller) {
    if (m_controller)
        disconnect(m_controller, nullptr, this, nullptr);
    m_controller = controller;
    if (controller)
        connect(controller, &TTMCategoryTreeController::filterChanged, this, [this] { refreshHighlight(); });
    Refill();
}

// Signals within one pass collapse into one refill: three categoryChanged signals give a single
// Refill. A direct Refill in between clears the flag, so the pending call then does nothing.
void TCategoryListPanel::scheduleRefill() {
    if (m_refillQueued)
        return;
    m_refillQueued = true;
    QTimer::singleShot(0, this, [this] {
        if (m_refillQueued)
            Refill();
    });
}

void TCategoryListPanel::Refill() {
    m_refillQueued = false;
    // The current id is read before clear() deletes the items.
    const QString currentId = currentItem() ? currentItem()->data(kIdRole).toString() : QString();
    clear();
    if (!m_lookup)
        return;
    ITMCategoryManager* manager = m_controller ? m_controller->GetCategoryManager() : nullptr;
    for (const TCategoryLookupEntry& entry : m_lookup->Entries()) {
        const ITMCategory* category = manager ? manager->FindCategory(entry.Id) : nullptr;
        // Uses the manager's display text when the category is found there, and the lookup's name
        // otherwise, including when there is no controller.
        const std::string text = category ? category->GetDisplayText() : entry.Name;
        auto* item = new QListWidgetItem(CategoryImage(entry.ImageIndex), QString::fromStdString(text), this);
        item->setData(kIdRole, QString::fromStdString(entry.Id));
        // The current row is restored by id. If that id is no longer listed, no row is current.
        if (QString::fromStdString(entry.Id) == currentId)
            setCurrentItem(item);
    }
    refreshHighlight();
}

void TCategoryListPanel::refreshHighlight() {
    for (int i = 0; i < count(); ++i) {
        QListWidgetItem* row = item(i);
        QFont font = row->font();
        // A row is bold only when the controller reports its id as filtered. Without a controller,
        // every row is plain.
        font.setBold(m_controller &&
                     m_controller->IsCategoryFiltered(row->data(kIdRole).toString().toStdString()));
        row->setFont(font);
    }
}

ITMCategory* TCategoryListPanel::GetCurrentCategory() const {
    const QListWidgetItem* row = currentItem();
    ITMCategoryManager* manager = m_controller ? m_controller->GetCategoryManager() : nullptr;
    if (!row || !manager)
        return nullptr;
    return manager->FindCategory(row->data(kIdRole).toString().toStdString());
}

void TCategoryListPanel::ShowAll() {
    // Acts only with an open database and a filter that can be cleared.
    if (m_controller && m_controller->IsDatabaseOpen() && m_controller->CanClearCategoryFilter())
        m_controller->ClearCategoryFilter();
}

void TCategoryListPanel::ActivateRow(int index, Qt::KeyboardModifiers modifiers) {
    QListWidgetItem* row = item(index);
    // Ignored for a missing row, without a controller or open database, and in drop-down mode.
    if (!row || !m_controller || !m_controller->IsDatabaseOpen() || m_controller->IsDropDownMode())
        return;
    setCurrentItem(row);
    ITMCategory* category = GetCurrentCategory();
    if (!category)
        return;
    // The tree follows, so that the category commands act on the category chosen here.
    m_controller->SetCurrentCategory(category);
    // Whether Ctrl was held is passed to the toggle as its third argument.
    m_controller->ToggleCategoryFilter(*category, true, modifiers.testFlag(Qt::ControlModifier));
}

} // namespace qel
