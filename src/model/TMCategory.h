#pragma once

// The category tree. An invisible root named "Root" holds the user's categories; every category has
// an ordered list of children, an image index and its expanded state per tree view. The manager
// owns the tree, keeps an index of every category by identifier text, and tells its listeners about
// each change. Deleting a category deletes its subcategories and the tasks filed in any of them.

#include "model/TMInterface.h"
#include "model/TMListenerList.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace qel {

class TTMArch;

class TTMCategoryManager;

// Told about every change of the category tree. position is the category's position among its
// parent's children.
class ICategoryEventListener {
public:
    virtual ~ICategoryEventListener() = default;
    virtual void CategoryAdded(ITMCategory& category, int position) = 0;
    // After the category that was at the position has been freed.
    virtual void CategoryDeleted(int position) = 0;
    // Before the category at the position, its subcategories and their tasks are deleted.
    virtual void CategoryDeleting(ITMCategory& category, int position) = 0;
    virtual void CategoryChanged(ITMCategory& category, int position) = 0;
    // After the children of parent at the two positions were moved (MoveChild).
    virtual void CategoryMoved(ITMCategory& parent, int from, int to) = 0;
    virtual void CategoriesSorted(ITMCategory& parent) = 0;
    // After the categories with these identifiers were given a new parent.
    virtual void CategoriesReparented(const TIdList& ids) = 0;
    virtual void CategoryOutdented(ITMCategory& category) = 0;
};

// Keys of the expanded-state map: which tree view a state belongs to.
enum ECategoryTreeKey : std::int32_t {
    ctkTreePane = 0, // the category tree pane
    ctkDropDown = 1, // the tree of the category drop-down
};

class ITMCategory : public TTMBaseItem {
public:
    // 0: SetId (TTMBaseItem), extended to keep the manager's identifier index current.

    // 1-2: the expanded state for a tree view (0 when never set).
    virtual std::uint8_t GetExpanded(std::int32_t key) const = 0;
    virtual void SetExpanded(std::int32_t key, std::uint8_t value) = 0;
    // 3
    virtual bool IsRoot() const = 0;
    // 4-5; GetChild raises EListIndexError outside 0..count-1.
    virtual ITMCategory& GetChild(int position) const = 0;
    virtual int GetChildCount() const = 0;
    // 6-7; the parent is nullptr only for the root.
    virtual ITMCategoryManager& GetManager() const = 0;
    virtual ITMCategory* GetParent() const = 0;
    // 8
    virtual std::int32_t GetImageIndex() const = 0;
    // 9-10: position among the parent's children (0 for the root); steps up to the root.
    virtual int GetPosition() const = 0;
    virtual int GetLevel() const = 0;
    // 11-12: CountTasks returns the tasks of this category and all its descendants and caches how
    // many of them are not done (GetUndoneCount).
    virtual std::int32_t GetUndoneCount() const = 0;
    virtual std::int32_t CountTasks() = 0;
    // 13
    virtual void SetImageIndex(std::int32_t index) = 0;
    // 14: a new last child with image index 0 and an empty name; nobody is told.
    virtual ITMCategory& AddChild() = 0;
    // 15: deletes the child, its subtree and all their tasks (out of range: nothing).
    virtual void DeleteChild(int position) = 0;
    // 16-18: MoveChild moves the child at the larger position to the smaller one.
    virtual void MoveChild(int from, int to) = 0;
    virtual void MoveChildUp(int position) = 0;
    virtual void MoveChildDown(int position) = 0;
    // 19-20: within the parent's children (nothing for the root).
    virtual void MoveUp() = 0;
    virtual void MoveDown() = 0;
    // 21-22
    virtual void Outdent() = 0;
    virtual void Indent() = 0;
    // 23: by name, ignoring ASCII letter case.
    virtual void SortChildren() = 0;
    // 24: the name, followed by the path of its ancestors for categories below the top level.
    virtual std::string GetDisplayText() const = 0;
    // 25: whether the category is met walking up from this category's parent to the root.
    virtual bool HasAncestor(const ITMCategory& category) const = 0;

    // The key that orders categories in tree pre-order (empty for the root).
    std::string GetOrderKey() const;
};

// The result of FindOrCreateByName.
struct TCategoryLookup {
    ITMCategory& category;
    bool created;
};

class ITMCategoryManager : public ITMBaseManager {
public:
    using ITMBaseManager::ITMBaseManager;

    // 0 SetId, 1 GetFacade (ITMBaseManager).

    // 2
    virtual ITMCategory& GetRoot() const = 0;
    // 3-4: entries of the identifier index (root included), in identifier-text order; GetByIndex
    // raises EListIndexError outside 0..count-1.
    virtual int GetCount() const = 0;
    virtual ITMCategory& GetByIndex(int index) const = 0;
    // 5-6; a listener is held at most once and told in the order added.
    virtual void AddListener(ICategoryEventListener& listener) = 0;
    virtual void RemoveListener(ICategoryEventListener& listener) = 0;
    // 7-8
    virtual void NotifyCategoryAdded(ITMCategory& category) = 0;
    virtual void NotifyCategoryChanged(ITMCategory& category) = 0;
    // 9: -1, 0 or 1 by tree pre-order; a missing category (a task without one) sorts first.
    virtual int Compare(const ITMCategory* a, const ITMCategory* b) const = 0;
    // 10: the first category (identifier-text order) named exactly so, else a new top-level one.
    virtual TCategoryLookup FindOrCreateByName(std::string_view name) = 0;
    // 11-12
    virtual ITMCategory* FindCategory(std::string_view id) const = 0;
    virtual int IndexOfCategory(const ITMCategory* category) const = 0;
    // 13: the identifiers of the category's descendants in pre-order, the category itself excluded.
    virtual void CollectSubtreeIds(const ITMCategory& category, TIdList& ids) const = 0;
    // 14: deletes every category below the root, with all tasks.
    virtual void Clear() = 0;
    // 15
    virtual void MoveCategories(const TIdList& ids, std::string_view targetId) = 0;
};

class TTMCategory final : public ITMCategory {
public:
    TTMCategory(TTMCategoryManager& manager, TTMCategory* parent, std::int32_t imageIndex);
    ~TTMCategory() override;

    void SetId(std::string_view text) override;

    std::uint8_t GetExpanded(std::int32_t key) const override;
    void SetExpanded(std::int32_t key, std::uint8_t value) override;
    bool IsRoot() const override;
    TTMCategory& GetChild(int position) const override;
    int GetChildCount() const override { return static_cast<int>(m_children.size()); }
    ITMCategoryManager& GetManager() const override;
    TTMCategory* GetParent() const override { return m_parent; }
    std::int32_t GetImageIndex() const override { return m_imageIndex; }
    int GetPosition() const override { return m_position; }
    int GetLevel() const override;
    std::int32_t GetUndoneCount() const override { return m_undoneCount; }
    std::int32_t CountTasks() override;
    void SetImageIndex(std::int32_t index) override { m_imageIndex = index; }
    TTMCategory& AddChild() override;
    void DeleteChild(int position) override;
    void MoveChild(int from, int to) override;
    void MoveChildUp(int position) override;
    void MoveChildDown(int position) override;
    void MoveUp() override;
    void MoveDown() override;
    void Outdent() override;
    void Indent() override;
    void SortChildren() override;
    std::string GetDisplayText() const override;
    bool HasAncestor(const ITMCategory& category) const override;

    // The whole expanded-state map, in ascending key order (for the database writer).
    const std::map<std::int32_t, std::uint8_t>& GetExpandedStates() const { return m_expanded; }
    void ClearExpandedStates() { m_expanded.clear(); }

private:
    friend class TTMCategoryManager;

    // Takes the child out of the children (ownership goes to the caller).
    std::unique_ptr<TTMCategory> detachChild(int position);
    void appendChild(std::unique_ptr<TTMCategory> child);
    // Keeps every child's cached position equal to its index, from the given index on.
    void renumberChildren(std::size_t from = 0);

    TTMCategoryManager& m_manager;
    TTMCategory* m_parent;
    std::int32_t m_imageIndex;
    std::int32_t m_undoneCount = 0;
    int m_position = 0;
    std::vector<std::unique_ptr<TTMCategory>> m_children;
    std::map<std::int32_t, std::uint8_t> m_expanded;
};

class TTMCategoryManager final : public ITMCategoryManager {
public:
    explicit TTMCategoryManager(ITMKernel* facade);
    ~TTMCategoryManager() override;

    TTMCategory& GetRoot() const override { return *m_root; }
    int GetCount() const override { return static_cast<int>(m_index.size()); }
    TTMCategory& GetByIndex(int index) const override;
    void AddListener(ICategoryEventListener& listener) override { m_listeners.Add(listener); }
    void RemoveListener(ICategoryEventListener& listener) override { m_listeners.Remove(listener); }
    void NotifyCategoryAdded(ITMCategory& category) override;
    void NotifyCategoryChanged(ITMCategory& category) override;
    int Compare(const ITMCategory* a, const ITMCategory* b) const override;
    TCategoryLookup FindOrCreateByName(std::string_view name) override;
    TTMCategory* FindCategory(std::string_view id) const override;
    int IndexOfCategory(const ITMCategory* category) const override;
    void CollectSubtreeIds(const ITMCategory& category, TIdList& ids) const override;
    void Clear() override;
    void MoveCategories(const TIdList& ids, std::string_view targetId) override;

    // Where the work filter forgets a deleted category: called with the identifier of every category
    // that is deleted, so the filter's category condition drops that key. The facade installs it;
    // without one nothing happens.
    using TCategoryKeyRemover = std::function<void(const std::string& categoryId)>;
    void SetFilterCategoryKeyRemover(TCategoryKeyRemover remover) { m_filterKeyRemover = std::move(remover); }

    // The category section of the database file: the tree below the root, depth-first. Reading
    // removes every category first.
    void WriteTo(TTMArch& arch) const;
    void ReadFrom(TTMArch& arch);

private:
    friend class TTMCategory;

    // The identifier index: sorted by identifier text, one entry per identifier.
    bool indexCategory(TTMCategory& category);
    void unindexCategory(const TTMCategory& category);
    std::vector<TTMCategory*>::const_iterator findInIndex(std::string_view id) const;

    // Moves the category to the end of the target's children; refused (false) when the target is the
    // category itself, one of its descendants, or already its parent.
    bool reparent(TTMCategory& category, TTMCategory& target);

    template <class F>
    void notify(F&& call) {
        m_listeners.Notify(call);
    }

    std::vector<TTMCategory*> m_index;
    TTMListenerList<ICategoryEventListener> m_listeners;
    TCategoryKeyRemover m_filterKeyRemover;
    // Declared last so that the tree goes first while the index it leaves still exists.
    std::unique_ptr<TTMCategory> m_root;
};

} // namespace qel
