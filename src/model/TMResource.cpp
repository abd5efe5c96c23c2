/*
 * Implements the resource manager: it owns each resource through a unique_ptr in one vector, and a
 * resource's index there is the position passed to listeners. A resource is added in two steps,
 * with NewResource appending silently and NotifyResourceAdded announcing the last position.
 * Deletion tells listeners before and after, with the resource's assignments removed in between.
 */
#include "model/TMResource.h"

#include "base/Errors.h"
#include "model/TMAssignment.h"
#include "model/TMUpdateBracket.h"

#include <algorithm>

namespace qel {

std::string TTMResource::GetDisplayText() const {
    // An empty job title leaves just the name; otherwise name Ann and title Clerk give "Ann
    // (Clerk)".
    if (m_jobTitle.empty())
        return GetName();
    return GetName() + " (" + m_jobTitle + ")";
}

TTMResourceManager::TTMResourceManager(ITMKernel* facade) : ITMResourceManager(facade) {}

TTMResourceManager::~TTMResourceManager() = default;

TTMResource& TTMResourceManager::GetResource(int position) const {
    if (position < 0 || position >= GetCount())
        throw EListIndexError(position);
    return *m_resources[static_cast<std::size_t>(position)];
}

void TTMResourceManager::NotifyResourceAdded(ITMResource& resource) {
    const int position = GetCount() - 1;
    m_listeners.Notify([&](IResourceEventListener& l) { l.ResourceAdded(resource, position); });
}

void TTMResourceManager::NotifyResourceChanged(ITMResource& resource) {
    const int position = PositionOf(resource);
    // A resource this manager does not hold is announced to nobody.
    if (position < 0)
        return;
    m_listeners.Notify([&](IResourceEventListener& l) { l.ResourceChanged(resource, position); });
}

void TTMResourceManager::Clear() {
    // Each deletion goes through DeleteResource, so listeners still see every resource and its
    // assignments go, while the bracket turns the batch into one refresh.
    TTMUpdateBracket bracket(GetFacade());
    while (GetCount() > 0)
        DeleteResource(0);
}

TTMResource& TTMResourceManager::NewResource() {
    m_resources.push_back(std::make_unique<TTMResource>(*this));
    return *m_resources.back();
}

void TTMResourceManager::DeleteResource(int position) {
    if (position < 0 || position >= GetCount())
        return;
    TTMResource& resource = *m_resources[static_cast<std::size_t>(position)];
    m_listeners.Notify([&](IResourceEventListener& l) { l.ResourceDeleting(resource, position); });
    // The assignments go first (their listeners see each one go), so none is left pointing at the
    // freed resource.
    if (ITMAssignmentManager* assignments = GetFacade().GetAssignmentManager())
        assignments->RemoveAssignmentsOfResource(resource);
    // Looked up again, since the listeners and the assignment removal ran code that may have
    // changed the list; if the resource is gone by now, nothing is erased or announced.
    const int at = PositionOf(resource);
    if (at < 0)
        return;
    m_resources.erase(m_resources.begin() + at);
    m_listeners.Notify([&](IResourceEventListener& l) { l.ResourceDeleted(at); });
}

void TTMResourceManager::DeleteResourceItem(ITMResource& resource) {
    // PositionOf gives -1 for a foreign resource, which DeleteResource ignores as out of range.
    DeleteResource(PositionOf(resource));
}

TTMResource& TTMResourceManager::FindResource(std::string_view id) const {
    return GetResource(IndexOfResource(id));
}

int TTMResourceManager::IndexOfResource(std::string_view id) const {
    const auto it =
        std::find_if(m_resources.begin(), m_resources.end(), [&](const auto& r) { return r->GetId() == id; });
    return it == m_resources.end() ? -1 : static_cast<int>(it - m_resources.begin());
}

int TTMResourceManager::PositionOf(const ITMResource& resource) const {
    const auto it = std::find_if(m_resources.begin(), m_resources.end(),
                                 [&](const auto& r) { return r.get() == &resource; });
    return it == m_resources.end() ? -1 : static_cast<int>(it - m_resources.begin());
}

} // namespace qel
