/*
 * Keeps the category tree and a flat index of every category, sorted by identifier. Each
 * TTMCategory owns its children through unique_ptrs and records its parent and its position among
 * its siblings; every change to a children list renumbers positions from the first one changed.
 * Constructing or destroying a category, or changing its identifier, enters or leaves the
 * manager's index. Structural changes go through detachChild, appendChild and the manager's
 * reparent, and listeners are told afterwards through the manager's notify.
 */
#include "model/TMCategory.h"

#include "base/Errors.h"
#include "base/Text.h"
#include "model/TMUpdateBracket.h"

#include <algorithm>
#include <cstdio>
#include <unordered_set>

namespace qel {

namespace {

// UTF-8 continuation bytes have the bit pattern 10xxxxxx; counting the other bytes counts the
// characters of valid UTF-8 text.
bool isUtf8Continuation(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

std::size_t characterCount(std::string_view text) {
    return static_cast<std::size_t>(
        std::count_if(text.begin(), text.end(), [](char c) { return !isUtf8Continuation(c); }));
}

// The last count characters of the text; a multi-byte character is never split.
std::string_view lastCharacters(std::string_view text, std::size_t count) {
    // Example: "aé" is the bytes 61 C3 A9; asking for one character steps back over A9, a
    // continuation that leaves the count unchanged, and stops on C3, giving "é".
    std::size_t start = text.size();
    while (start > 0 && count > 0) {
        --start;
        if (!isUtf8Continuation(text[start]))
            --count;
    }
    return text.substr(start);
}

// The longest ancestor path, in characters, that GetDisplayText shows before cutting it from the
// front.
constexpr std::size_t kMaxPathCharacters = 35;
constexpr int kMoveCategoriesAssertionLine = 916;

} // namespace

// ---------------------------------------------------------------------------------------------------
// TTMCategory

TTMCategory::TTMCategory(TTMCategoryManager& manager, TTMCategory* parent, std::int32_t imageIndex)
    : m_manager(manager), m_parent(parent), m_imageIndex(imageIndex) {
    // The fresh identifier from the base constructor enters the manager's sorted index at once;
    // this holds for the root too.
    m_manager.indexCategory(*this);
}

TTMCategory::~TTMCategory() {
    m_manager.unindexCategory(*this);
}

void TTMCategory::SetId(std::string_view text) {
    // The category leaves the index under its old identifier and enters it under the new one.
    m_manager.unindexCategory(*this);
    ITMCategory::SetId(text);
    m_manager.indexCategory(*this);
}

std::uint8_t TTMCategory::GetExpanded(std::int32_t key) const {
    const auto it = m_expanded.find(key);
    return it == m_expanded.end() ? 0 : it->second;
}

void TTMCategory::SetExpanded(std::int32_t key, std::uint8_t value) {
    m_expanded[key] = value;
}

// Only the manager's own root counts; a category detached from its parent has no parent but is not
// the root.
bool TTMCategory::IsRoot() const {
    return m_manager.m_root.get() == this;
}

// Out of range throws, unlike DeleteChild and MoveChild, which ignore bad positions.
TTMCategory& TTMCategory::GetChild(int position) const {
    if (position < 0 || position >= GetChildCount())
        throw EListIndexError(position);
    return *m_children[static_cast<std::size_t>(position)];
}

ITMCategoryManager& TTMCategory::GetManager() const {
    return m_manager;
}

// Counts ancestors: the root is level 0 and its children are level 1.
int TTMCategory::GetLevel() const {
    int level = 0;
    for (const TTMCategory* c = m_parent; c; c = c->m_parent)
        ++level;
    return level;
}

// Gathers the whole subtree, this category included, into a set, then scans every task of the task
// manager once and counts those filed under any member. The undone count is stored in
// m_undoneCount and the total is returned; without a task manager both are 0.
std::int32_t TTMCategory::CountTasks() {
    ITMTaskManager* tasks = m_manager.GetFacade().GetTaskManager();
    std::unordered_set<const ITMCategory*> subtree{this};
    std::vector<const TTMCategory*> pending{this};
    while (!pending.empty()) {
        const TTMCategory* c = pending.back();
        pending.pop_back();
        for (const auto& child : c->m_children) {
            subtree.insert(child.get());
            pending.push_back(child.get());
        }
    }
    std::int32_t all = 0;
    std::int32_t undone = 0;
    const int count = tasks ? tasks->GetCount() : 0;
    for (int i = 0; i < count; ++i) {
        const ITMTask& task = tasks->GetTask(i);
        if (!subtree.contains(task.GetCategory()))
            continue;
        ++all;
        if (!task.GetDone())
            ++undone;
    }
    m_undoneCount = undone;
    return all;
}

// The new child has image index 0, sits last among the children and is indexed, but no listener is
// told here.
TTMCategory& TTMCategory::AddChild() {
    appendChild(std::make_unique<TTMCategory>(m_manager, this, 0));
    return *m_children.back();
}

// Listeners hear CategoryDeleting first; the category's tasks and filter key are then removed
// before its descendants are deleted. CategoryDeleted carries the position at which the child was
// finally found, which may differ from the position passed in.
void TTMCategory::DeleteChild(int position) {
    if (position < 0 || position >= GetChildCount())
        return;
    TTMCategory& child = *m_children[static_cast<std::size_t>(position)];
    m_manager.notify([&](ICategoryEventListener& l) { l.CategoryDeleting(child, position); });

    if (ITMTaskManager* tasks = m_manager.GetFacade().GetTaskManager())
        tasks->DeleteTasksOfCategory(child.GetId());
    if (m_manager.m_filterKeyRemover)
        m_manager.m_filterKeyRemover(child.GetId());
    // Depth first: the whole subtree goes, each category with its tasks and its own notifications.
    while (child.GetChildCount() > 0)
        child.DeleteChild(0);

    // The child is looked up again: a listener may have rearranged the children meanwhile.
    const auto it =
        std::find_if(m_children.begin(), m_children.end(), [&](const auto& c) { return c.get() == &child; });
    if (it == m_children.end())
        return;
    const int at = static_cast<int>(it - m_children.begin());
    // Detaching renumbers the later siblings; the reset frees the child, whose destructor takes it
    // out of the index.
    detachChild(at).reset();
    m_manager.notify([&](ICategoryEventListener& l) { l.CategoryDeleted(at); });
}

// A bad position on either side leaves everything unchanged and nobody is told. Only positions
// from low onwards change, so renumbering starts there.
void TTMCategory::MoveChild(int from, int to) {
    const int count = GetChildCount();
    if (from < 0 || from >= count || to < 0 || to >= count)
        return;
    // The child at the larger position moves to the smaller one; those between shift down by one.
    const auto low = static_cast<std::size_t>(std::min(from, to));
    const auto high = static_cast<std::size_t>(std::max(from, to));
    std::rotate(m_children.begin() + static_cast<std::ptrdiff_t>(low),
                m_children.begin() + static_cast<std::ptrdiff_t>(high),
                m_children.begin() + static_cast<std::ptrdiff_t>(high) + 1);
    renumberChildren(low);
    m_manager.notify([&](ICategoryEventListener& l) { l.CategoryMoved(*this, from, to); });
}

void TTMCategory::MoveChildUp(int position) {
    if (position > 0)
        MoveChild(position, position - 1);
}

// Example: with five children, MoveChildDown(2) calls MoveChild(2, 3), which exchanges the
// children at 2 and 3; at the last position nothing happens.
void TTMCategory::MoveChildDown(int position) {
    if (position < GetChildCount() - 1)
        MoveChild(position, position + 1);
}

// The root and detached categories have no parent and do not move.
void TTMCategory::MoveUp() {
    if (m_parent)
        m_parent->MoveChildUp(m_position);
}

void TTMCategory::MoveDown() {
    if (m_parent)
        m_parent->MoveChildDown(m_position);
}

// A top-level category is left alone: its parent is the root, which has no parent to take it.
void TTMCategory::Outdent() {
    if (!m_parent || m_parent->IsRoot())
        return;
    TTMCategory& formerParent = *m_parent;
    TTMCategory& grandparent = *formerParent.m_parent;
    if (!m_manager.reparent(*this, grandparent))
        return;
    // Appended at the end of the grandparent's children; it belongs right after its former parent.
    const auto target = static_cast<std::size_t>(formerParent.m_position) + 1;
    auto& siblings = grandparent.m_children;
    // Example: the grandparent's children A(0), P(1), C(2); outdenting X from P appends it at 3,
    // and rotating the tail from position 2 gives A, P, X, C, renumbered from 2.
    std::rotate(siblings.begin() + static_cast<std::ptrdiff_t>(target), siblings.end() - 1, siblings.end());
    grandparent.renumberChildren(target);
    m_manager.notify([&](ICategoryEventListener& l) { l.CategoryOutdented(*this); });
}

// The category becomes the last child of the sibling right above it; the first child has no such
// sibling and stays.
void TTMCategory::Indent() {
    if (!m_parent || m_position <= 0)
        return;
    TTMCategory& previous = *m_parent->m_children[static_cast<std::size_t>(m_position) - 1];
    if (!m_manager.reparent(*this, previous))
        return;
    const TIdList ids{GetId()};
    m_manager.notify([&](ICategoryEventListener& l) { l.CategoriesReparented(ids); });
}

void TTMCategory::SortChildren() {
    if (m_children.empty())
        return;
    std::stable_sort(m_children.begin(), m_children.end(), [](const auto& a, const auto& b) {
        return asciiCompareText(a->GetName(), b->GetName()) < 0;
    });
    renumberChildren();
    m_manager.notify([&](ICategoryEventListener& l) { l.CategoriesSorted(*this); });
}

// Example: "Bugs" under "Alpha" under the top-level "Work" gives "Bugs    [ Work->Alpha ]"; a
// top-level category shows only its name.
std::string TTMCategory::GetDisplayText() const {
    if (!m_parent || m_parent->IsRoot())
        return GetName();
    std::string path = m_parent->GetName();
    for (const TTMCategory* c = m_parent->m_parent; c && !c->IsRoot(); c = c->m_parent) {
        path = c->GetName() + "->" + path;
        // The cut happens only after an ancestor has been prepended; it keeps the last 35
        // characters behind "..." and may repeat as further ancestors are added.
        if (characterCount(path) > kMaxPathCharacters)
            path = "..." + std::string(lastCharacters(path, kMaxPathCharacters));
    }
    return formatText("%s    [ %s ]", {GetName(), path});
}

bool TTMCategory::HasAncestor(const ITMCategory& category) const {
    for (const TTMCategory* c = m_parent; c; c = c->m_parent)
        if (c == &category)
            return true;
    return false;
}

// The position is not checked here; callers pass the child's own position or one found by
// searching. The detached child loses its parent but stays in the index.
std::unique_ptr<TTMCategory> TTMCategory::detachChild(int position) {
    const auto at = m_children.begin() + position;
    std::unique_ptr<TTMCategory> child = std::move(*at);
    m_children.erase(at);
    renumberChildren(static_cast<std::size_t>(position));
    child->m_parent = nullptr;
    return child;
}

void TTMCategory::appendChild(std::unique_ptr<TTMCategory> child) {
    child->m_parent = this;
    // The count before the push is the index at which the child lands.
    child->m_position = GetChildCount();
    m_children.push_back(std::move(child));
}

void TTMCategory::renumberChildren(std::size_t from) {
    for (std::size_t i = from; i < m_children.size(); ++i)
        m_children[i]->m_position = static_cast<int>(i);
}

std::string ITMCategory::GetOrderKey() const {
    // Five digits per level, from the top level down to the category; the root adds nothing.
    std::string key;
    for (const ITMCategory* c = this; c->GetParent(); c = c->GetParent()) {
        char level[16];
        // Example: the third child of the first top-level category gives "00001" then "00003" in
        // front of it, that is "0000100003".
        std::snprintf(level, sizeof level, "%05d", c->GetPosition() + 1);
        key.insert(0, level);
    }
    return key;
}

// ---------------------------------------------------------------------------------------------------
// TTMCategoryManager

TTMCategoryManager::TTMCategoryManager(ITMKernel* facade)
    : ITMCategoryManager(facade), m_root(std::make_unique<TTMCategory>(*this, nullptr, -1)) {
    m_root->SetName("Root");
}

// Resetting inside the destructor body runs every category's destructor while m_index still
// exists.
TTMCategoryManager::~TTMCategoryManager() {
    // Nobody is told: the tree simply goes, each category leaving the index.
    m_root.reset();
}

// The index is sorted by identifier text, so index order is not tree order, and the root is one of
// the entries.
TTMCategory& TTMCategoryManager::GetByIndex(int index) const {
    if (index < 0 || index >= GetCount())
        throw EListIndexError(index);
    return *m_index[static_cast<std::size_t>(index)];
}

void TTMCategoryManager::NotifyCategoryAdded(ITMCategory& category) {
    const int position = category.GetPosition();
    notify([&](ICategoryEventListener& l) { l.CategoryAdded(category, position); });
}

void TTMCategoryManager::NotifyCategoryChanged(ITMCategory& category) {
    const int position = category.GetPosition();
    notify([&](ICategoryEventListener& l) { l.CategoryChanged(category, position); });
}

// Shorter keys are padded with '0', so a parent sorts before its descendants: "00001" becomes
// "0000100000", below its child "0000100003". A null category gives an all-zero key and ties with
// the root.
int TTMCategoryManager::Compare(const ITMCategory* a, const ITMCategory* b) const {
    std::string keyA = a ? a->GetOrderKey() : std::string();
    std::string keyB = b ? b->GetOrderKey() : std::string();
    const std::size_t length = std::max(keyA.size(), keyB.size());
    keyA.resize(length, '0');
    keyB.resize(length, '0');
    const int result = keyA.compare(keyB);
    return result < 0 ? -1 : result > 0 ? 1 : 0;
}

// Scans the index in identifier order, so with a repeated name the category with the smallest
// identifier wins. A new category is appended as the last top-level child; the bool tells the
// caller it was created, since nothing is notified here.
TCategoryLookup TTMCategoryManager::FindOrCreateByName(std::string_view name) {
    // The invisible root is never a match: tasks filed there could not be seen.
    for (TTMCategory* c : m_index)
        if (c != m_root.get() && c->GetName() == name)
            return {*c, false};
    TTMCategory& created = m_root->AddChild();
    created.SetName(std::string(name));
    return {created, true};
}

TTMCategory* TTMCategoryManager::FindCategory(std::string_view id) const {
    const auto it = findInIndex(id);
    return it == m_index.end() ? nullptr : *it;
}

// The pointer is compared too, so a category kept out of the index because its identifier was
// taken gets -1.
int TTMCategoryManager::IndexOfCategory(const ITMCategory* category) const {
    if (!category)
        return -1;
    const auto it = findInIndex(category->GetId());
    if (it == m_index.end() || *it != category)
        return -1;
    return static_cast<int>(it - m_index.begin());
}

// The category itself is not included. Children are pushed last to first so that the stack pops
// them first to last.
void TTMCategoryManager::CollectSubtreeIds(const ITMCategory& category, TIdList& ids) const {
    ids.clear();
    // Pre-order: each child, then its descendants, then the next child.
    std::vector<const ITMCategory*> pending;
    for (int i = category.GetChildCount() - 1; i >= 0; --i)
        pending.push_back(&category.GetChild(i));
    while (!pending.empty()) {
        const ITMCategory* c = pending.back();
        pending.pop_back();
        ids.push_back(c->GetId());
        for (int i = c->GetChildCount() - 1; i >= 0; --i)
            pending.push_back(&c->GetChild(i));
    }
}

// Deletes the top-level categories one at a time, each with its subtree, tasks and notifications,
// inside one update bracket.
void TTMCategoryManager::Clear() {
    TTMUpdateBracket bracket(GetFacade());
    while (m_root->GetChildCount() > 0)
        m_root->DeleteChild(0);
}

void TTMCategoryManager::MoveCategories(const TIdList& ids, std::string_view targetId) {
    TTMCategory* target = FindCategory(targetId);
    if (!target)
        return;
    // Every identifier must name a category; nothing moves when one does not.
    std::vector<TTMCategory*> moving;
    moving.reserve(ids.size());
    for (const std::string& id : ids) {
        TTMCategory* c = FindCategory(id);
        if (!c)
            assertionFailure("TMCategory", kMoveCategoriesAssertionLine);
        moving.push_back(c);
    }

    // The former and the new ancestors of every moved category, each once, in the order met; their
    // task counts change. The invisible root is not among them.
    std::vector<TTMCategory*> ancestors;
    auto recordAncestors = [&](const TTMCategory& c) {
        for (TTMCategory* a = c.GetParent(); a && !a->IsRoot(); a = a->GetParent())
            if (std::find(ancestors.begin(), ancestors.end(), a) == ancestors.end())
                ancestors.push_back(a);
    };
    // Recording before and after reparent captures both the category's old ancestor chain and the
    // target's chain.
    for (TTMCategory* c : moving) {
        recordAncestors(*c);
        reparent(*c, *target);
        recordAncestors(*c);
    }
    if (!ids.empty())
        notify([&](ICategoryEventListener& l) { l.CategoriesReparented(ids); });
    for (TTMCategory* a : ancestors)
        NotifyCategoryChanged(*a);
}

// Binary search finds the insertion point that keeps m_index sorted; the result tells whether the
// category was entered.
bool TTMCategoryManager::indexCategory(TTMCategory& category) {
    const auto at =
        std::lower_bound(m_index.begin(), m_index.end(), category.GetId(),
                         [](const TTMCategory* c, const std::string& id) { return c->GetId() < id; });
    if (at != m_index.end() && (*at)->GetId() == category.GetId())
        return false; // the identifier is taken: the first category keeps it
    m_index.insert(at, &category);
    return true;
}

void TTMCategoryManager::unindexCategory(const TTMCategory& category) {
    const auto it = findInIndex(category.GetId());
    // Only the category's own entry goes; a category refused as a duplicate leaves the other's.
    if (it != m_index.end() && *it == &category)
        m_index.erase(it);
}

std::vector<TTMCategory*>::const_iterator TTMCategoryManager::findInIndex(std::string_view id) const {
    const auto at =
        std::lower_bound(m_index.begin(), m_index.end(), id,
                         [](const TTMCategory* c, std::string_view key) { return c->GetId() < key; });
    if (at != m_index.end() && (*at)->GetId() == id)
        return at;
    return m_index.end();
}

// Refuses to move the root, to move a category onto itself or its current parent or onto one of
// its descendants, which would make a cycle, and to move it into another manager's tree. On
// success the category is appended last under the target, and no listener is told.
bool TTMCategoryManager::reparent(TTMCategory& category, TTMCategory& target) {
    TTMCategory* parent = category.GetParent();
    if (!parent || &target == &category || &target == parent || target.HasAncestor(category))
        return false;
    if (&target.m_manager != this)
        return false;
    target.appendChild(parent->detachChild(category.GetPosition()));
    return true;
}

} // namespace qel
