/*
 * Owns the assignments and keeps three indexes over them in step with every change. Each
 * assignment lives in a slot of m_slots, and m_positions maps list positions to occupied slots, so
 * a deletion only vacates its slot until sparse slots are squeezed out. m_byId maps identifier
 * text to assignments, while m_byTask and m_byResource map a task or resource identifier to a set
 * ordered by creation sequence, which is list order. The assignment's setters and destructor call
 * back into the manager to leave and re-enter these indexes, and listeners hear of additions,
 * changes and deletions with the positions involved.
 */
#include "model/TMAssignment.h"

#include "model/TMUpdateBracket.h"

#include <algorithm>
#include <map>

namespace qel {

namespace {

// Empty slots are squeezed out once they outnumber the assignments (and are more than a few), which
// keeps removal from anywhere amortised O(log n).
constexpr std::size_t kMinEmptySlotsToCompact = 64;

} // namespace

// ---------------------------------------------------------------------------------------------------
// TTMAssignment

TTMAssignment::TTMAssignment(TTMAssignmentManager& manager, std::uint64_t sequence)
    : m_manager(manager), m_sequence(sequence) {}

// Runs from destroyAt and from the manager's destructor. Each unindex call does nothing for an
// index the assignment is not in, so one that never got a task or resource is destroyed the same
// way.
TTMAssignment::~TTMAssignment() {
    m_manager.unindexById(*this);
    m_manager.unindexByTask(*this);
    m_manager.unindexByResource(*this);
}

// The id index key views this identifier string itself, so the entry must leave while the string
// still holds the old text; otherwise it could no longer be found and erased.
void TTMAssignment::SetId(std::string_view text) {
    m_manager.unindexById(*this);
    ITMAssignment::SetId(text);
    m_manager.indexById(*this);
}

// Leaving comes first: with the same resource set again, indexing first would be a no-op on the
// set and the following unindex would then remove the entry. Setting nullptr only leaves the
// index.
void TTMAssignment::SetResource(ITMResource* resource) {
    m_manager.unindexByResource(*this);
    m_resource = resource;
    m_manager.indexByResource(*this);
}

void TTMAssignment::SetTask(ITMTask* task) {
    m_manager.unindexByTask(*this);
    m_task = task;
    m_manager.indexByTask(*this);
}

// ---------------------------------------------------------------------------------------------------
// TTMAssignmentManager

TTMAssignmentManager::TTMAssignmentManager(ITMKernel* facade) : ITMAssignmentManager(facade) {}

TTMAssignmentManager::~TTMAssignmentManager() {
    // Nobody is told; the assignments leave the indexes while those still exist.
    m_slots.clear();
}

TTMAssignment* TTMAssignmentManager::GetAssignment(int position) const {
    if (position < 0 || position >= GetCount())
        return nullptr;
    return m_slots[m_positions.SlotAt(static_cast<std::size_t>(position))].get();
}

void TTMAssignmentManager::Clear() {
    TTMUpdateBracket bracket(GetFacade());
    while (GetCount() > 0)
        DeleteAssignment(0);
}

// The new assignment has the fresh identifier from its base constructor and no task or resource,
// so only the id index takes it. Its sequence is above any earlier one, which places it last in
// every bucket, and listeners hear of it only once it is indexed, at position count minus one.
TTMAssignment& TTMAssignmentManager::NewAssignment() {
    auto created = std::make_unique<TTMAssignment>(*this, m_nextSequence++);
    TTMAssignment& assignment = *created;
    assignment.m_slot = m_slots.size();
    m_slots.push_back(std::move(created));
    m_positions.AppendOccupied();
    indexById(assignment);
    const int position = GetCount() - 1;
    m_listeners.Notify([&](IAssignmentEventListener& l) { l.AssignmentAdded(assignment, position); });
    return assignment;
}

// A second call with the same pair returns the first assignment. Each setter re-indexes on its
// own; the single AssignmentChanged follows once both are set.
TTMAssignment& TTMAssignmentManager::Assign(ITMTask& task, ITMResource& resource) {
    if (const int existing = IndexOfPair(task.GetId(), resource.GetId()); existing >= 0)
        return *GetAssignment(existing);
    // Listeners hear of the new assignment before its task and resource are set, then of the change.
    TTMAssignment& assignment = NewAssignment();
    assignment.SetTask(&task);
    assignment.SetResource(&resource);
    const int position = PositionOf(assignment);
    m_listeners.Notify([&](IAssignmentEventListener& l) { l.AssignmentChanged(assignment, position); });
    return assignment;
}

// Listeners see the assignment still alive in AssignmentDeleting and get only the same position
// value in AssignmentDeleted, after destroyAt has freed it. Compaction runs last, after every
// listener, because it renumbers the slots.
void TTMAssignmentManager::DeleteAssignment(int position) {
    TTMAssignment* assignment = GetAssignment(position);
    if (!assignment)
        return;
    m_listeners.Notify([&](IAssignmentEventListener& l) { l.AssignmentDeleting(*assignment, position); });
    destroyAt(assignment->m_slot);
    m_listeners.Notify([&](IAssignmentEventListener& l) { l.AssignmentDeleted(position); });
    compactSlotsIfSparse();
}

void TTMAssignmentManager::DeleteAssignmentItem(ITMAssignment& assignment) {
    // This very assignment, also when a damaged file gave another one the same identifier.
    DeleteAssignment(PositionOf(assignment));
}

void TTMAssignmentManager::RemoveAssignmentsOfTask(const ITMTask& task) {
    deleteAllOf(m_byTask, task.GetId());
}

void TTMAssignmentManager::RemoveAssignmentsOfResource(const ITMResource& resource) {
    deleteAllOf(m_byResource, resource.GetId());
}

void TTMAssignmentManager::Unassign(const ITMTask& task, const ITMResource& resource) {
    DeleteAssignment(IndexOfPair(task.GetId(), resource.GetId()));
}

// With a repeated identifier, the one with the lowest sequence, which is the earliest in the list,
// is returned; nullptr when none.
TTMAssignment* TTMAssignmentManager::FindAssignment(std::string_view id) const {
    TTMAssignment* first = nullptr;
    const auto [begin, end] = m_byId.equal_range(id);
    for (auto it = begin; it != end; ++it)
        if (!first || it->second->m_sequence < first->m_sequence)
            first = it->second;
    return first;
}

// The stored keys are compared, that is, the identifiers the task and resource had when set.
// Example: a task with 2 assignments and a resource with 500 scans only the task's 2, checking
// each one's resource key; the first match in sequence order is the earliest in the list.
int TTMAssignmentManager::IndexOfPair(std::string_view taskId, std::string_view resourceId) const {
    const TAssignmentSet* ofTask = bucketOf(m_byTask, taskId);
    const TAssignmentSet* ofResource = bucketOf(m_byResource, resourceId);
    if (!ofTask || !ofResource)
        return -1;
    // Both buckets list the pair's assignments in list order; the shorter one is searched.
    const bool byTask = ofTask->size() <= ofResource->size();
    for (const TTMAssignment* a : byTask ? *ofTask : *ofResource) {
        const std::string* other = byTask ? a->m_resourceKey : a->m_taskKey;
        if (other && *other == (byTask ? resourceId : taskId))
            return PositionOf(*a);
    }
    return -1;
}

bool TTMAssignmentManager::IsAssigned(const ITMTask* task, const ITMResource* resource) const {
    if (!task || !resource)
        return false;
    return IndexOfPair(task->GetId(), resource->GetId()) >= 0;
}

void TTMAssignmentManager::ResourcesOfTask(const ITMTask& task, TResourceRefList& resources) const {
    resources.clear();
    if (const TAssignmentSet* bucket = bucketOf(m_byTask, task.GetId()))
        for (const TTMAssignment* a : *bucket)
            if (a->m_resource)
                resources.push_back(a->m_resource);
}

void TTMAssignmentManager::TasksOfResource(const ITMResource& resource, TTaskRefList& tasks,
                                           bool onlyUndone) const {
    tasks.clear();
    if (const TAssignmentSet* bucket = bucketOf(m_byResource, resource.GetId()))
        for (const TTMAssignment* a : *bucket)
            if (a->m_task && !(onlyUndone && a->m_task->GetDone()))
                tasks.push_back(a->m_task);
}

void TTMAssignmentManager::ResourcesOfTasks(const TTaskRefList& tasks, TResourceRefList& resources) const {
    // The assignments of the tasks, in list order, each once.
    TAssignmentSet found;
    for (const ITMTask* task : tasks)
        if (task)
            if (const TAssignmentSet* bucket = bucketOf(m_byTask, task->GetId()))
                found.insert(bucket->begin(), bucket->end());
    // The map iterates in name order; because found is in sequence order, try_emplace keeps the
    // resource of the earliest assignment for a repeated name.
    std::map<std::string_view, ITMResource*> byName;
    for (const TTMAssignment* a : found)
        if (a->m_resource)
            byName.try_emplace(a->m_resource->GetName(), a->m_resource);
    for (const auto& [name, resource] : byName)
        resources.push_back(resource);
}

// The texts are rebuilt only while the task is marked dirty; otherwise the stored text is returned
// as it is.
std::string TTMAssignmentManager::GetResourceNamesText(ITMTask& task) {
    rebuildResourceTexts(task);
    return task.GetResourceNames();
}

std::string TTMAssignmentManager::GetResourceDepartmentsText(ITMTask& task) {
    rebuildResourceTexts(task);
    return task.GetResourceDepartments();
}

void TTMAssignmentManager::MarkTasksOfResourceDirty(const ITMResource& resource) {
    if (const TAssignmentSet* bucket = bucketOf(m_byResource, resource.GetId()))
        for (const TTMAssignment* a : *bucket)
            if (a->m_task)
                a->m_task->MarkResourcesDirty();
}

void TTMAssignmentManager::ForEachLink(const TLinkVisitor& visit) const {
    // Slot order is list order: assignments are only appended, and compaction keeps the order. Each
    // assignment is a separate allocation: the one a few slots ahead is requested early.
    constexpr std::size_t kLookAhead = 8;
    for (std::size_t slot = 0; slot < m_slots.size(); ++slot) {
        if (slot + kLookAhead < m_slots.size())
            __builtin_prefetch(m_slots[slot + kLookAhead].get());
        const TTMAssignment* a = m_slots[slot].get();
        // Slots vacated by deletion and not yet compacted hold nullptr and are passed over.
        if (a && a->m_task && a->m_resource)
            visit(a->m_task, *a->m_resource);
    }
}

// dynamic_cast rejects another implementation of ITMAssignment, the manager check one held by
// another manager, and the slot check one that no longer occupies its slot.
int TTMAssignmentManager::PositionOf(const ITMAssignment& assignment) const {
    const auto* own = dynamic_cast<const TTMAssignment*>(&assignment);
    if (!own || &own->m_manager != this || m_slots[own->m_slot].get() != own)
        return -1;
    return static_cast<int>(m_positions.PositionOf(own->m_slot));
}

void TTMAssignmentManager::rebuildResourceTexts(ITMTask& task) {
    if (!task.GetResourcesDirty())
        return;
    TResourceRefList resources;
    ResourcesOfTask(task, resources);
    // Comma-separated in assignment order. An empty value adds nothing to an empty text, but once
    // the text has something it adds the separator (so departments X, none, Y give "X, , Y").
    std::string names;
    std::string departments;
    auto append = [](std::string& text, const std::string& value) {
        if (text.empty())
            text = value;
        else
            text += ", " + value;
    };
    for (const ITMResource* resource : resources) {
        append(names, resource->GetName());
        append(departments, resource->GetDepartment());
    }
    task.SetResourceNames(names);
    task.SetResourceDepartments(departments);
    task.MarkResourcesDirty();
}

// The key is a copy, so it stays the same however the indexes and items change during the
// deletions.
void TTMAssignmentManager::deleteAllOf(const TBucketMap& map, std::string key) {
    // From the last position down; the bucket is looked up afresh after every deletion because the
    // listeners run in between.
    for (;;) {
        const TAssignmentSet* bucket = bucketOf(map, key);
        if (!bucket)
            return;
        const int position = PositionOf(**bucket->rbegin());
        if (position < 0)
            return;
        DeleteAssignment(position);
    }
}

const TTMAssignmentManager::TAssignmentSet* TTMAssignmentManager::bucketOf(const TBucketMap& map,
                                                                           std::string_view key) const {
    const auto it = map.find(key);
    return it == map.end() || it->second.empty() ? nullptr : &it->second;
}

// An assignment without a task stays out of the index. The key pointer stays valid while its entry
// exists, since unordered_map nodes do not move on rehash, and the entry is erased only when its
// bucket empties.
void TTMAssignmentManager::indexByTask(TTMAssignment& assignment) {
    if (!assignment.m_task)
        return;
    auto& [key, bucket] = *m_byTask.try_emplace(assignment.m_task->GetId()).first;
    bucket.insert(&assignment);
    assignment.m_taskKey = &key;
}

// The key is cleared before the entry may be erased, because erasing frees the string it points
// to.
void TTMAssignmentManager::unindexByTask(TTMAssignment& assignment) {
    if (!assignment.m_taskKey)
        return;
    const auto it = m_byTask.find(*assignment.m_taskKey);
    assignment.m_taskKey = nullptr;
    if (it == m_byTask.end())
        return;
    it->second.erase(&assignment);
    if (it->second.empty())
        m_byTask.erase(it);
}

void TTMAssignmentManager::indexByResource(TTMAssignment& assignment) {
    if (!assignment.m_resource)
        return;
    auto& [key, bucket] = *m_byResource.try_emplace(assignment.m_resource->GetId()).first;
    bucket.insert(&assignment);
    assignment.m_resourceKey = &key;
}

void TTMAssignmentManager::unindexByResource(TTMAssignment& assignment) {
    if (!assignment.m_resourceKey)
        return;
    const auto it = m_byResource.find(*assignment.m_resourceKey);
    assignment.m_resourceKey = nullptr;
    if (it == m_byResource.end())
        return;
    it->second.erase(&assignment);
    if (it->second.empty())
        m_byResource.erase(it);
}

// Repeated identifiers are allowed; since the key views the assignment's own identifier, the entry
// must go before that string changes or the assignment is freed.
void TTMAssignmentManager::indexById(TTMAssignment& assignment) {
    m_byId.emplace(std::string_view(assignment.GetId()), &assignment);
}

void TTMAssignmentManager::unindexById(const TTMAssignment& assignment) {
    const auto [begin, end] = m_byId.equal_range(std::string_view(assignment.GetId()));
    for (auto it = begin; it != end; ++it)
        if (it->second == &assignment) {
            m_byId.erase(it);
            return;
        }
}

// The slot is vacated in the position index first; reset then runs the destructor, which takes the
// assignment out of every index.
void TTMAssignmentManager::destroyAt(std::size_t slot) {
    m_positions.Vacate(slot);
    m_slots[slot].reset();
}

// Example: 1000 slots with 100 occupied leave 900 empty, at least 64 and more than 100, so the
// nulls are erased with the order kept, each survivor's m_slot becomes its new index and
// m_positions is reset over 100 slots. With 100 slots and 40 occupied, 60 empty is under 64 and
// nothing happens.
void TTMAssignmentManager::compactSlotsIfSparse() {
    const std::size_t empty = m_positions.SlotCount() - m_positions.OccupiedCount();
    if (empty < kMinEmptySlotsToCompact || empty <= m_positions.OccupiedCount())
        return;
    std::erase(m_slots, nullptr);
    for (std::size_t i = 0; i < m_slots.size(); ++i)
        m_slots[i]->m_slot = i;
    m_positions.Reset(m_slots.size());
}

} // namespace qel
