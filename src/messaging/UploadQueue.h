#pragma once

// FTP publishing: the upload queue, and "Put To Do list to FTP", which publishes an HTML page of
// each selected resource's open tasks under a file name of the resource and can tell the resource
// by mail where the updated page is. One upload opens one FTP connection and stores the queued
// files in queue order. The queue owns its entries and their local (temporary) files: a file is
// deleted once stored, or when its entry is discarded after a failure.

#include "messaging/FtpClient.h"
#include "messaging/MailQueue.h"
#include "messaging/MessagingHost.h"
#include "model/TMAssignment.h"
#include "model/TMResource.h"
#include "model/TaskColumnList.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace qel {

// One upload entry.
struct TFTPFileInfo {
    std::string LocalPath;
    std::string RemoteName;
};

// The upload queue: an ordered list that owns its entries.
class TFTPFileInfoList {
public:
    void Add(std::string localPath, std::string remoteName);
    int GetCount() const { return static_cast<int>(m_items.size()); }
    const TFTPFileInfo& Get(int index) const { return *m_items.at(static_cast<std::size_t>(index)); }
    // Removes (and frees) the entry; an index outside the list does nothing.
    void Delete(int index);
    void Clear() { m_items.clear(); }

private:
    std::vector<std::unique_ptr<TFTPFileInfo>> m_items;
};

enum class EUploadResult {
    Uploaded,        // every queued file was stored
    NothingToUpload, // the queue was empty
    Busy,            // another network operation is running; the queue is kept
    Failed,          // the error was shown; the queue was emptied
};

class TUploadQueue {
public:
    explicit TUploadQueue(IMessagingHost& host) : m_host(host) {}
    // Deletes the local files of entries never uploaded.
    ~TUploadQueue();
    TUploadQueue(const TUploadQueue&) = delete;
    TUploadQueue& operator=(const TUploadQueue&) = delete;

    void ApplySettings(const TFtpSettings& settings) { m_settings = settings; }
    const TFtpSettings& GetSettings() const { return m_settings; }
    IMessagingHost& GetHost() const { return m_host; }

    void QueueUpload(const std::string& localPath, const std::string& remoteName);
    // Uploads the queue over one connection into "Outdir" (the login directory when it is empty).
    // Status changes are shown as "FTP: " + the client's text; a failure is shown in the standard
    // error dialog with the error's own text, and the queue is emptied.
    EUploadResult UploadQueued();

    const TFTPFileInfoList& GetQueue() const { return m_queue; }
    // Discards every entry and deletes its local file.
    void Clear();
    const std::string& GetLastError() const { return m_lastError; }

private:
    IMessagingHost& m_host;
    TFtpSettings m_settings;
    TFTPFileInfoList m_queue;
    std::string m_lastError;
};

// The page's file name on the server: the resource's FTP file name, or else its name with each of
// " " "." "," "<" ">" "\" "/" ")" "(" replaced by "_"; then ".html". Control characters, "/" and
// "\" never reach the server (they become "_" in the FTP file name too).
std::string RemoteNameOf(const ITMResource& resource);
// The web address of a published page: "HTTPAdress", a "/" unless it is empty or already ends in
// one, then the remote name (percent-encoded where a URL needs it).
std::string PageLink(std::string_view httpAddress, std::string_view remoteName);

struct TPublishResult {
    EUploadResult Upload = EUploadResult::NothingToUpload;
    ESendResult Notices = ESendResult::NothingToSend;
};

// "Put To Do list to FTP" for the resources in the given order. A resource without open tasks gets
// the information message and neither page nor notice. With "SendNotify" on, the notices are sent
// after the upload, whatever its outcome.
TPublishResult PublishToDoLists(TUploadQueue& uploads, TMailQueue& mails,
                                const ITMAssignmentManager& assignments, const TTaskColumnList& columns,
                                const TResourceRefList& resources);

} // namespace qel
