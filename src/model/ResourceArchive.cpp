// The resource and assignment sections of the database file.

#include "base/Guid.h"
#include "model/TMAssignment.h"
#include "model/TMInterface.h"
#include "model/TMResource.h"
#include "storage/ArchiveCounts.h"

#include <unordered_map>

namespace qel {

namespace {
// Six empty strings; the assignment record is four.
constexpr std::uint64_t kMinResourceRecordSize = 24;
constexpr std::uint64_t kMinAssignmentRecordSize = 16;
// A team has tens of members; the cap keeps a damaged file from building a list whose removal one
// by one (each announced) takes minutes.
constexpr std::int32_t kMaxResources = 10000;
} // namespace

void TTMResourceManager::WriteTo(TTMArch& arch) const {
    arch.WriteInt32(GetCount());
    for (int i = 0; i < GetCount(); ++i) {
        const ITMResource& r = GetResource(i);
        arch.WriteString(r.GetId());
        arch.WriteString(r.GetName());
        arch.WriteString(r.GetEMail());
        arch.WriteString(r.GetAddress());
        arch.WriteString(r.GetPhone());
        arch.WriteString(r.GetJobTitle());
        arch.WriteString(r.GetFtpFileName());
        arch.WriteString(r.GetDepartment());
    }
}

void TTMResourceManager::ReadFrom(TTMArch& arch) {
    const std::int32_t version = arch.GetVersion();
    const std::int32_t count = readRecordCount(arch, kMinResourceRecordSize, "resources");
    if (count > kMaxResources)
        throw EReadError("More than " + std::to_string(kMaxResources) + " resources");
    for (std::int32_t i = 0; i < count; ++i) {
        ITMResource& r = NewResource();
        r.SetId(arch.ReadString());
        r.SetName(arch.ReadString());
        r.SetEMail(arch.ReadString());
        r.SetAddress(arch.ReadString());
        r.SetPhone(arch.ReadString());
        r.SetJobTitle(arch.ReadString());
        if (version >= 9)
            r.SetFtpFileName(arch.ReadString());
        if (version >= 11)
            r.SetDepartment(arch.ReadString());
    }
}

void TTMAssignmentManager::WriteTo(TTMArch& arch) const {
    arch.WriteInt32(GetCount());
    for (int i = 0; i < GetCount(); ++i) {
        const ITMAssignment& a = *GetAssignment(i);
        arch.WriteString(a.GetId());
        arch.WriteString(a.GetName());
        arch.WriteString(a.GetResource() ? a.GetResource()->GetId() : std::string());
        arch.WriteString(a.GetTask() ? a.GetTask()->GetId() : std::string());
    }
}

void TTMAssignmentManager::ReadFrom(TTMArch& arch) {
    const std::int32_t count = readRecordCount(arch, kMinAssignmentRecordSize, "assignments");
    ITMResourceManager& resources = *GetFacade().GetResourceManager();
    ITMTaskManager& tasks = *GetFacade().GetTaskManager();
    // Resources by identifier, so that many assignments do not search the resource list each.
    std::unordered_map<std::string, ITMResource*> resourceById;
    resourceById.reserve(static_cast<std::size_t>(resources.GetCount()));
    for (int i = 0; i < resources.GetCount(); ++i)
        resourceById.emplace(resources.GetResource(i).GetId(), &resources.GetResource(i));
    for (std::int32_t i = 0; i < count; ++i) {
        ITMAssignment& a = NewAssignment();
        a.SetId(arch.ReadString());
        a.SetName(arch.ReadString());
        // The references are read as the items' own identifiers were (SetId), so that one stored
        // as text that is no GUID still finds its item.
        const std::string resourceId = identifierFromText(arch.ReadString());
        const auto resource = resourceById.find(resourceId);
        if (resource == resourceById.end())
            throw EReadError("Assignment " + a.GetId() + " names no resource");
        a.SetResource(resource->second);
        a.SetTask(tasks.FindTask(identifierFromText(arch.ReadString())));
    }
}

} // namespace qel
