#pragma once

// Resources: the people tasks are assigned to, with their contact data. The manager owns them in
// one ordered list and tells its listeners about changes; deleting a resource deletes its
// assignments first.

#include "model/TMInterface.h"
#include "model/TMListenerList.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace qel {

class TTMArch;

class TTMResourceManager;

// A list of resource references, not owned.
using TResourceRefList = std::vector<ITMResource*>;

// Told about every change of the resource list; position is the resource's position in it.
class IResourceEventListener {
public:
    virtual ~IResourceEventListener() = default;
    virtual void ResourceAdded(ITMResource& resource, int position) = 0;
    // After the resource that was at the position has been freed.
    virtual void ResourceDeleted(int position) = 0;
    // Before the resource at the position and its assignments are deleted.
    virtual void ResourceDeleting(ITMResource& resource, int position) = 0;
    virtual void ResourceChanged(ITMResource& resource, int position) = 0;
};

class ITMResource : public TTMBaseItem {
public:
    // 0: SetId (TTMBaseItem). The setters store without telling anyone; whoever edits a resource
    // calls the manager's NotifyResourceChanged afterwards.

    // 1-10
    virtual void SetEMail(const std::string& value) = 0;
    virtual const std::string& GetEMail() const = 0;
    virtual void SetAddress(const std::string& value) = 0;
    virtual const std::string& GetAddress() const = 0;
    virtual void SetPhone(const std::string& value) = 0;
    virtual const std::string& GetPhone() const = 0;
    virtual void SetJobTitle(const std::string& value) = 0;
    virtual const std::string& GetJobTitle() const = 0;
    virtual void SetFtpFileName(const std::string& value) = 0;
    virtual const std::string& GetFtpFileName() const = 0;
    // 11: the name, followed by the job title in parentheses when there is one.
    virtual std::string GetDisplayText() const = 0;
    // 12-13
    virtual void SetDepartment(const std::string& value) = 0;
    virtual const std::string& GetDepartment() const = 0;
};

class ITMResourceManager : public ITMBaseManager {
public:
    using ITMBaseManager::ITMBaseManager;

    // 0 SetId, 1 GetFacade (ITMBaseManager).

    // 2-3; GetResource raises EListIndexError outside 0..count-1.
    virtual ITMResource& GetResource(int position) const = 0;
    virtual int GetCount() const = 0;
    // 4-5; a listener is held at most once and told in the order added.
    virtual void AddListener(IResourceEventListener& listener) = 0;
    virtual void RemoveListener(IResourceEventListener& listener) = 0;
    // 6: ResourceAdded(resource, count - 1), for a resource just made by NewResource.
    virtual void NotifyResourceAdded(ITMResource& resource) = 0;
    // 7: ResourceChanged(resource, its position).
    virtual void NotifyResourceChanged(ITMResource& resource) = 0;
    // 8: deletes every resource (with its assignments) inside the facade's update bracket.
    virtual void Clear() = 0;
    // 9: a new resource at the end of the list; nobody is told until NotifyResourceAdded.
    virtual ITMResource& NewResource() = 0;
    // 10-11: out of range, or a resource of another manager: nothing.
    virtual void DeleteResource(int position) = 0;
    virtual void DeleteResourceItem(ITMResource& resource) = 0;
    // 12: the resource with the identifier; raises EListIndexError when there is none.
    virtual ITMResource& FindResource(std::string_view id) const = 0;
    // 13: the position of the first resource with exactly this identifier text, or -1.
    virtual int IndexOfResource(std::string_view id) const = 0;
};

class TTMResource final : public ITMResource {
public:
    explicit TTMResource(TTMResourceManager& manager) : m_manager(manager) {}

    void SetEMail(const std::string& value) override { m_email = value; }
    const std::string& GetEMail() const override { return m_email; }
    void SetAddress(const std::string& value) override { m_address = value; }
    const std::string& GetAddress() const override { return m_address; }
    void SetPhone(const std::string& value) override { m_phone = value; }
    const std::string& GetPhone() const override { return m_phone; }
    void SetJobTitle(const std::string& value) override { m_jobTitle = value; }
    const std::string& GetJobTitle() const override { return m_jobTitle; }
    void SetFtpFileName(const std::string& value) override { m_ftpFileName = value; }
    const std::string& GetFtpFileName() const override { return m_ftpFileName; }
    std::string GetDisplayText() const override;
    void SetDepartment(const std::string& value) override { m_department = value; }
    const std::string& GetDepartment() const override { return m_department; }

    TTMResourceManager& GetManager() const { return m_manager; }

private:
    TTMResourceManager& m_manager;
    std::string m_email;
    std::string m_address;
    std::string m_phone;
    std::string m_jobTitle;
    std::string m_ftpFileName;
    std::string m_department;
};

class TTMResourceManager final : public ITMResourceManager {
public:
    explicit TTMResourceManager(ITMKernel* facade);
    ~TTMResourceManager() override;

    TTMResource& GetResource(int position) const override;
    int GetCount() const override { return static_cast<int>(m_resources.size()); }
    void AddListener(IResourceEventListener& listener) override { m_listeners.Add(listener); }
    void RemoveListener(IResourceEventListener& listener) override { m_listeners.Remove(listener); }
    void NotifyResourceAdded(ITMResource& resource) override;
    void NotifyResourceChanged(ITMResource& resource) override;
    void Clear() override;
    TTMResource& NewResource() override;
    void DeleteResource(int position) override;
    void DeleteResourceItem(ITMResource& resource) override;
    TTMResource& FindResource(std::string_view id) const override;
    int IndexOfResource(std::string_view id) const override;

    // The position of this very resource, or -1 when the manager does not hold it.
    int PositionOf(const ITMResource& resource) const;

    // The resource section of the database file. Reading appends the stored resources.
    void WriteTo(TTMArch& arch) const;
    void ReadFrom(TTMArch& arch);

private:
    std::vector<std::unique_ptr<TTMResource>> m_resources;
    TTMListenerList<IResourceEventListener> m_listeners;
};

} // namespace qel
