/*
 * The upload queue and "Put To Do list to FTP". PublishToDoLists writes each resource's open tasks
 * to a temporary HTML page. It hands the pages to TUploadQueue and their notices to the mail
 * queue, then uploads and, with "SendNotify" on, sends the notices. TComposedPages holds the page
 * files until every page is built, so a failure partway through deletes the files already written
 * and queues nothing. UploadQueued drains the queue over one FTP connection under a
 * TTransferGuard, deleting each local file once it is stored. Its status and idle callbacks pump
 * pending events, so other commands may act on the queue while it runs.
 */
#include "messaging/UploadQueue.h"

#include "base/Text.h"
#include "exchange/TaskToHTML.h"
#include "messaging/TaskMails.h"
#include "messaging/TempFile.h"
#include "messaging/TransferGuard.h"
#include "storage/AtomicFile.h"

#include <exception>
#include <utility>

namespace qel {

namespace {

// Deletes each entry's local file before dropping the entries, so no temporary file outlives its
// entry.
void discard(TFTPFileInfoList& queue) {
    for (int i = 0; i < queue.GetCount(); ++i)
        removeFileQuietly(queue.Get(i).LocalPath);
    queue.Clear();
}

// A page composed by the command, with its notice; its file is deleted unless it was queued.
struct TComposedPage {
    std::string LocalPath;
    std::string RemoteName;
    std::string EMail;
    std::string NoticeSubject;
    std::vector<std::string> NoticeBody;
};

class TComposedPages {
public:
    // Pages still held when the command leaves, for example because writing a later resource's
    // page threw, have their files deleted here.
    ~TComposedPages() {
        for (const TComposedPage& page : m_pages)
            removeFileQuietly(page.LocalPath);
    }
    TComposedPage& add() { return m_pages.emplace_back(); }
    // Leaves the holder empty, so the destructor deletes nothing that has been handed to the
    // upload queue.
    std::vector<TComposedPage> take() { return std::exchange(m_pages, {}); }

private:
    std::vector<TComposedPage> m_pages;
};

} // namespace

void TFTPFileInfoList::Add(std::string localPath, std::string remoteName) {
    m_items.push_back(
        std::make_unique<TFTPFileInfo>(TFTPFileInfo{std::move(localPath), std::move(remoteName)}));
}

void TFTPFileInfoList::Delete(int index) {
    if (index >= 0 && index < GetCount())
        m_items.erase(m_items.begin() + index);
}

TUploadQueue::~TUploadQueue() {
    discard(m_queue);
}

void TUploadQueue::QueueUpload(const std::string& localPath, const std::string& remoteName) {
    m_queue.Add(localPath, remoteName);
}

void TUploadQueue::Clear() {
    discard(m_queue);
}

EUploadResult TUploadQueue::UploadQueued() {
    // Checked before taking the guard, so an empty queue reports NothingToUpload even while
    // another operation runs.
    if (m_queue.GetCount() == 0)
        return EUploadResult::NothingToUpload;
    TTransferGuard guard;
    // Returning Busy leaves the queue untouched for a later attempt.
    if (!guard.Acquired())
        return EUploadResult::Busy;

    m_lastError.clear();
    TFtpClient client;
    client.ApplySettings(m_settings);
    client.SetOnStatus([this](std::string_view text) {
        m_host.ShowProgress("FTP: " + std::string(text));
        m_host.ProcessPendingEvents();
    });
    client.SetOnIdle([this] { m_host.ProcessPendingEvents(); });
    try {
        m_host.ShowProgress("Putting data to ftp...");
        client.Connect();
        client.ChangeDir(m_settings.Outdir);
        // Entries queued while this runs (by a command started meanwhile) are stored too.
        while (m_queue.GetCount() > 0) {
            // A copy, because the queue may be changed by a command run from the pumped events
            // while Put is storing this entry.
            const TFTPFileInfo entry = m_queue.Get(0);
            client.Put(entry.LocalPath, entry.RemoteName);
            removeFileQuietly(entry.LocalPath);
            // Counted again because a command run meanwhile may have cleared the queue; Delete(0)
            // on an empty list would do nothing anyway.
            if (m_queue.GetCount() > 0)
                m_queue.Delete(0);
        }
        client.Disconnect();
    } catch (const std::exception& e) {
        // Files already stored were deleted one by one, and discard removes the rest with their
        // files, as EUploadResult::Failed promises.
        m_lastError = e.what();
        client.Disconnect();
        m_host.ShowProgress("");
        discard(m_queue);
        m_host.ShowError(m_lastError);
        return EUploadResult::Failed;
    }
    m_host.ShowProgress("");
    return EUploadResult::Uploaded;
}

std::string RemoteNameOf(const ITMResource& resource) {
    const bool byFileName = !resource.GetFtpFileName().empty();
    std::string name = byFileName ? resource.GetFtpFileName() : resource.GetName();
    for (char& c : name) {
        const auto u = static_cast<unsigned char>(c);
        const bool unsafe = u < 0x20 || u == 0x7F || c == '/' || c == '\\';
        // The punctuation set applies only to the resource name. An FTP file name keeps it, so
        // "Team A, B" gives "Team_A__B.html" only as a name.
        const bool replaced = !byFileName && std::string_view(" .,<>)(").find(c) != std::string_view::npos;
        if (unsafe || replaced)
            c = '_';
    }
    return name + ".html";
}

std::string PageLink(std::string_view httpAddress, std::string_view remoteName) {
    std::string link(httpAddress);
    // "pages" and "x.html" give "pages/x.html", while an empty address gives the encoded name
    // alone.
    if (!link.empty() && link.back() != '/')
        link += '/';
    return link + percentEncode(remoteName, false);
}

TPublishResult PublishToDoLists(TUploadQueue& uploads, TMailQueue& mails,
                                const ITMAssignmentManager& assignments, const TTaskColumnList& columns,
                                const TResourceRefList& resources) {
    const TFtpSettings& settings = uploads.GetSettings();
    const TTaskToHTML report(columns);
    TComposedPages pages;
    for (const ITMResource* resource : resources) {
        // Null entries in the resource list are skipped without a message.
        if (!resource)
            continue;
        const TTaskRefList tasks = ToDoListOf(assignments, *resource);
        if (tasks.empty()) {
            uploads.GetHost().Tell(EMessageKind::Information,
                                   formatText(kNoDataForResourceMessage, {resource->GetName()}));
            continue;
        }
        std::vector<std::string> lines;
        report.BuildDocument(lines, tasks, ToDoListTitle(*resource));
        // Lines joined by LF; a note inside a line brings its own CR LF line ends, made LF too so
        // that the page file has one kind of line end.
        std::string text;
        for (const std::string& line : lines)
            text += WithLfLineEnds(line) + "\n";
        // The page is recorded before its file exists. If createTempFile throws, LocalPath stays
        // empty and is ignored on cleanup. If the write throws, the created file is still deleted.
        TComposedPage& page = pages.add();
        page.LocalPath = createTempFile(".html");
        writeFileAtomically(page.LocalPath, text);
        page.RemoteName = RemoteNameOf(*resource);
        page.EMail = resource->GetEMail();
        page.NoticeSubject = formatText("To Do List for '%s' has been updated", {resource->GetName()});
        page.NoticeBody = {"Click to link below for view your new to do list:",
                           PageLink(settings.HTTPAdress, page.RemoteName)};
    }
    // Queuing starts only after every resource's page was built, so any earlier throw leaves both
    // queues as they were.
    for (const TComposedPage& page : pages.take()) {
        uploads.QueueUpload(page.LocalPath, page.RemoteName);
        if (settings.SendNotify)
            mails.QueueMail("", page.EMail, "", page.NoticeBody, page.NoticeSubject);
    }
    TPublishResult result;
    // The notices are sent whatever the upload returned, including Busy or Failed.
    result.Upload = uploads.UploadQueued();
    if (settings.SendNotify)
        result.Notices = mails.SendQueuedMail();
    return result;
}

} // namespace qel
