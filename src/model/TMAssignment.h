#pragma once

// Assignments: each links one task to one resource; a task–resource pair is assigned at most once
// through Assign. The manager owns them in one ordered list (new ones at the end) and produces the
// per-task texts of the assigned resources' names and departments.
//
// A database may hold hundreds of thousands of assignments, so the manager indexes them by their
// own identifier, by task identifier and by resource identifier, and finds positions through a
// position index: deleting a task's assignments and building its resource texts cost what that
// task has, not what the whole list holds.

#include "model/TMInterface.h"
#include "model/TMListenerList.h"
#include "model/TMPositionIndex.h"
#include "model/TMResource.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace qel {

class TTMArch;

class TTMAssignment;
class TTMAssignmentManager;

// Told about every change of the assignment list; position is the assignment's position in it.
class IAssignmentEventListener {
public:
    virtual ~IAssignmentEventListener() = default;
    virtual void AssignmentAdded(ITMAssignment& assignment, int position) = 0;
    // After the assignment that was at the position has been freed.
    virtual void AssignmentDeleted(int position) = 0;
    virtual void AssignmentDeleting(ITMAssignment& assignment, int position) = 0;
    virtual void AssignmentChanged(ITMAssignment& assignment, int position) = 0;
};

class ITMAssignment : public TTMBaseItem {
public:
    // 0: SetId (TTMBaseItem). The name is not used and stays empty.

    // 1-4: the assigned resource and task, nullptr while unset.
    virtual ITMResource* GetResource() const = 0;
    virtual void SetResource(ITMResource* resource) = 0;
    virtual ITMTask* GetTask() const = 0;
    virtual void SetTask(ITMTask* task) = 0;
};

class ITMAssignmentManager : public ITMBaseManager {
public:
    using ITMBaseManager::ITMBaseManager;

    // 0 SetId, 1 GetFacade (ITMBaseManager).

    // 2-3: nullptr out of range.
    virtual ITMAssignment* GetAssignment(int position) const = 0;
    virtual int GetCount() const = 0;
    // 4-5; a listener is held at most once and told in the order added.
    virtual void AddListener(IAssignmentEventListener& listener) = 0;
    virtual void RemoveListener(IAssignmentEventListener& listener) = 0;
    // 6: deletes every assignment inside the facade's update bracket.
    virtual void Clear() = 0;
    // 7: an assignment without task and resource at the end of the list; AssignmentAdded.
    virtual ITMAssignment& NewAssignment() = 0;
    // 8: the pair's assignment; a new one (AssignmentAdded, then AssignmentChanged) when there is
    // none yet, the existing one unchanged (nobody told) otherwise.
    virtual ITMAssignment& Assign(ITMTask& task, ITMResource& resource) = 0;
    // 9-10: out of range, or an assignment of another manager: nothing.
    virtual void DeleteAssignment(int position) = 0;
    virtual void DeleteAssignmentItem(ITMAssignment& assignment) = 0;
    // 11-13: from the last position down.
    virtual void RemoveAssignmentsOfTask(const ITMTask& task) = 0;
    virtual void RemoveAssignmentsOfResource(const ITMResource& resource) = 0;
    virtual void Unassign(const ITMTask& task, const ITMResource& resource) = 0;
    // 14
    virtual ITMAssignment* FindAssignment(std::string_view id) const = 0;
    // 15: the position of the first assignment of this task and resource (exact identifier texts),
    // or -1.
    virtual int IndexOfPair(std::string_view taskId, std::string_view resourceId) const = 0;
    // 16: false when either is missing.
    virtual bool IsAssigned(const ITMTask* task, const ITMResource* resource) const = 0;
    // 17-19: the lists are cleared first; assignments lacking a task or a resource are skipped.
    virtual void ResourcesOfTask(const ITMTask& task, TResourceRefList& resources) const = 0;
    virtual void TasksOfResource(const ITMResource& resource, TTaskRefList& tasks, bool onlyUndone) const = 0;
    // The resources of all the tasks, in name order, one per name (the first found wins).
    virtual void ResourcesOfTasks(const TTaskRefList& tasks, TResourceRefList& resources) const = 0;
    // 20-21: rebuild the task's resource texts and return one of them.
    virtual std::string GetResourceNamesText(ITMTask& task) = 0;
    virtual std::string GetResourceDepartmentsText(ITMTask& task) = 0;
    // 22: MarkResourcesDirty on every task of the resource, done or not.
    virtual void MarkTasksOfResourceDirty(const ITMResource& resource) = 0;

    // Beyond the fixed slots: calls visit for every assignment that has both a task and a resource,
    // in list order, without looking up positions. For a run over all the assignments at once; the
    // task is passed by address and the visitor must not change the assignments.
    using TLinkVisitor = std::function<void(const ITMTask* task, const ITMResource& resource)>;
    virtual void ForEachLink(const TLinkVisitor& visit) const = 0;
};

class TTMAssignment final : public ITMAssignment {
public:
    explicit TTMAssignment(TTMAssignmentManager& manager, std::uint64_t sequence);
    ~TTMAssignment() override;

    void SetId(std::string_view text) override;
    ITMResource* GetResource() const override { return m_resource; }
    void SetResource(ITMResource* resource) override;
    ITMTask* GetTask() const override { return m_task; }
    void SetTask(ITMTask* task) override;

    TTMAssignmentManager& GetManager() const { return m_manager; }

private:
    friend class TTMAssignmentManager;

    TTMAssignmentManager& m_manager;
    ITMTask* m_task = nullptr;
    ITMResource* m_resource = nullptr;
    // Creation order, which is list order: assignments are only ever appended.
    std::uint64_t m_sequence;
    std::size_t m_slot = 0;
    // The keys of the index entries holding this assignment: the identifier its task and its
    // resource had when they were set (nullptr while unset). They point into the manager's indexes,
    // so leaving an index never needs the task or resource, which may already be gone.
    const std::string* m_taskKey = nullptr;
    const std::string* m_resourceKey = nullptr;
};

class TTMAssignmentManager final : public ITMAssignmentManager {
public:
    explicit TTMAssignmentManager(ITMKernel* facade);
    ~TTMAssignmentManager() override;

    TTMAssignment* GetAssignment(int position) const override;
    int GetCount() const override { return static_cast<int>(m_positions.OccupiedCount()); }
    void AddListener(IAssignmentEventListener& listener) override { m_listeners.Add(listener); }
    void RemoveListener(IAssignmentEventListener& listener) override { m_listeners.Remove(listener); }
    void Clear() override;
    TTMAssignment& NewAssignment() override;
    TTMAssignment& Assign(ITMTask& task, ITMResource& resource) override;
    void DeleteAssignment(int position) override;
    void DeleteAssignmentItem(ITMAssignment& assignment) override;
    void RemoveAssignmentsOfTask(const ITMTask& task) override;
    void RemoveAssignmentsOfResource(const ITMResource& resource) override;
    void Unassign(const ITMTask& task, const ITMResource& resource) override;
    TTMAssignment* FindAssignment(std::string_view id) const override;
    int IndexOfPair(std::string_view taskId, std::string_view resourceId) const override;
    bool IsAssigned(const ITMTask* task, const ITMResource* resource) const override;
    void ResourcesOfTask(const ITMTask& task, TResourceRefList& resources) const override;
    void TasksOfResource(const ITMResource& resource, TTaskRefList& tasks, bool onlyUndone) const override;
    void ResourcesOfTasks(const TTaskRefList& tasks, TResourceRefList& resources) const override;
    std::string GetResourceNamesText(ITMTask& task) override;
    std::string GetResourceDepartmentsText(ITMTask& task) override;
    void MarkTasksOfResourceDirty(const ITMResource& resource) override;
    void ForEachLink(const TLinkVisitor& visit) const override;

    // The position of the assignment, or -1 when the manager does not hold it.
    int PositionOf(const ITMAssignment& assignment) const;

    // The assignment section of the database file. Reading appends the stored assignments; one
    // whose resource is unknown is a read error, one whose task is unknown has no task.
    void WriteTo(TTMArch& arch) const;
    void ReadFrom(TTMArch& arch);

private:
    friend class TTMAssignment;

    struct BySequence {
        bool operator()(const TTMAssignment* a, const TTMAssignment* b) const {
            return a->m_sequence < b->m_sequence;
        }
    };
    using TAssignmentSet = std::set<TTMAssignment*, BySequence>;
    struct TextHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
    };
    // Identifier text -> the assignments under it, in list order.
    using TBucketMap = std::unordered_map<std::string, TAssignmentSet, TextHash, std::equal_to<>>;

    // The resource texts of the task, built from its assignments in list order.
    void rebuildResourceTexts(ITMTask& task);
    // Deletes the last assignment of the bucket until none is left.
    void deleteAllOf(const TBucketMap& map, std::string key);
    const TAssignmentSet* bucketOf(const TBucketMap& map, std::string_view key) const;

    void indexByTask(TTMAssignment& assignment);
    void unindexByTask(TTMAssignment& assignment);
    void indexByResource(TTMAssignment& assignment);
    void unindexByResource(TTMAssignment& assignment);
    void indexById(TTMAssignment& assignment);
    void unindexById(const TTMAssignment& assignment);
    // Frees the assignment in the slot (it leaves every index).
    void destroyAt(std::size_t slot);
    void compactSlotsIfSparse();

    std::vector<std::unique_ptr<TTMAssignment>> m_slots;
    TTMPositionIndex m_positions;
    std::uint64_t m_nextSequence = 0;
    TBucketMap m_byTask;
    TBucketMap m_byResource;
    // Keys view the assignments' own identifiers; an identifier may repeat (damaged files).
    std::unordered_multimap<std::string_view, TTMAssignment*> m_byId;
    TTMListenerList<IAssignmentEventListener> m_listeners;
};

} // namespace qel
