// Loading and saving the whole database, the clipboard block of copied tasks and the XML export:
// the facade's side of the database file.

#include "base/Clock.h"
#include "base/Errors.h"
#include "base/Text.h"
#include "database/TMFacade.h"
#include "database/XmlExport.h"
#include "model/TMUpdateBracket.h"
#include "storage/ArchiveCounts.h"

#include <map>

namespace qel {

namespace {

// Stored versions below this are read by readOlderLayout; this and later ones by
// readCurrentLayout.
constexpr std::int32_t kFirstCurrentLayoutVersion = 7;
constexpr int kPasteAssertionLine = 612;

// Older layout: category number, name, image index; a task is at least 48 bytes.
constexpr std::uint64_t kMinOldCategoryRecordSize = 12;
// Both minimum sizes go to readRecordCount together with a label for its message.
constexpr std::uint64_t kMinOldTaskRecordSize = 48;

} // namespace

void TTMFacade::SetStream(std::unique_ptr<IByteStream> stream) {
    // A stream set onto an empty category tree gets a "My Tasks" category at once; a null stream
    // only releases the old one.
    m_stream = std::move(stream);
    if (m_stream && m_categoryManager->GetRoot().GetChildCount() == 0)
        createDefaultCategory();
}

void TTMFacade::createDefaultCategory() {
    TTMUpdateBracket bracket(*this);
    ITMCategory& category = m_categoryManager->GetRoot().AddChild();
    category.SetName("My Tasks");
    category.SetImageIndex(1);
}

void TTMFacade::dropStream() {
    m_stream.reset();
}

void TTMFacade::Reset() {
    TTMUpdateBracket bracket(*this);
    // Assignments are cleared before the resources and tasks they refer to; the password flag and
    // text are cleared too, so a reset file is no longer protected.
    m_assignmentManager->Clear();
    m_resourceManager->Clear();
    m_taskManager->Clear();
    m_categoryManager->Clear();
    m_columnLayouts->Clear();
    m_filterManager->ClearAll();
    m_passwordFlag = 0;
    m_password.clear();
}

void TTMFacade::notifyAfterLoad(bool isCurrentFormat) {
    IByteStream* stream = m_stream.get();
    m_listeners.Notify([&](ITMFacadeListener& l) { l.AfterLoad(stream, isCurrentFormat); });
}

bool TTMFacade::checkPassword() {
    // Granted unless the file has a password flag and a check callback is installed; the callback
    // reports refusal by setting m_accessDenied through its reference argument.
    m_accessDenied = false;
    if (m_passwordFlag != 0 && m_passwordCheck)
        m_passwordCheck(m_accessDenied);
    return !m_accessDenied;
}

bool TTMFacade::Load(bool saveIfOldFormat) {
    // A load or save already in progress makes this return false at once, without touching the
    // model.
    if (m_busy)
        return false;
    m_busy = true;
    bool loaded = false;
    bool saveNow = false;
    std::string failure;
    {
        TTMUpdateBracket bracket(*this);
        try {
            // A missing or empty stream counts as a successful load of version 0, with an empty
            // model.
            if (!m_stream || m_stream->Remaining() == 0) {
                m_loadedVersion = 0;
                notifyAfterLoad(false);
                loaded = true;
            } else {
                // Every setter the reader calls stamps a modification time that the stored one
                // replaces at the end of its record: one instant serves the whole read, instead of
                // asking the system clock millions of times.
                const auto previousClock = setClock(std::make_shared<FixedClock>(now()));
                struct RestoreClock {
                    std::shared_ptr<const IClock> previous;
                    ~RestoreClock() { setClock(previous); }
                } restoreClock{previousClock};
                TTMArch arch(*m_stream);
                arch.SetDirection(EArchDirection::Reading);
                const std::int32_t version = arch.ReadInt32();
                arch.SetVersion(version);
                m_loadedVersion = version;
                m_loadedApplicationKind = 0;
                bool granted = false;
                // The older layout is written back in the current format whenever access was
                // granted. A current layout is written back only when the caller asks and the
                // version differs from kFormatVersion.
                if (version < kFirstCurrentLayoutVersion) {
                    granted = readOlderLayout(arch);
                    saveNow = granted;
                } else {
                    granted = readCurrentLayout(arch, saveIfOldFormat);
                    saveNow = granted && saveIfOldFormat && version != kFormatVersion;
                }
                if (granted) {
                    notifyAfterLoad(version == kFormatVersion);
                } else {
                    // On refused access the model is emptied and the stream dropped, but the load
                    // still returns true.
                    Reset();
                    notifyAfterLoad(false);
                    dropStream();
                }
                loaded = true;
            }
        } catch (const std::exception& e) {
            // Where the reading stopped tells the user (and a support request) what is damaged.
            const std::string file = m_stream ? m_stream->FileName() : std::string();
            const std::uint64_t position = m_stream ? m_stream->Position() : 0;
            // For example: "The file is damaged at byte 1234: ", followed by the exception text,
            // with the stream's file name in place of "The file" when it has one.
            failure = (file.empty() ? std::string("The file") : file) + " is damaged at byte " +
                      std::to_string(position) + ": " + e.what();
        }
        if (!loaded) {
            dropStream();
            // Cleanup after a failed read must not throw again, so any exception from Reset is
            // swallowed.
            try {
                Reset();
            } catch (...) {
            }
        }
    }
    m_busy = false;
    if (!loaded) {
        // The message is shown only after the bracket has closed and m_busy is cleared.
        GetPrompt().TellDetailed(EMessageKind::Error, "Error while reading file.", failure);
        return false;
    }
    // An older file is written back in the current format right away; a failure to do so leaves
    // the old file as it is and is reported like any failed save.
    if (saveNow && m_stream) {
        try {
            Save();
        } catch (const std::exception& e) {
            GetPrompt().Tell(EMessageKind::Error, e.what());
        }
    }
    // Reminders are checked only when a stream is still set, so a refused or streamless load skips
    // them.
    if (m_stream)
        m_taskManager->CheckReminders();
    return true;
}

bool TTMFacade::readCurrentLayout(TTMArch& arch, bool) {
    const std::int32_t version = arch.GetVersion();
    const std::uint8_t kind = arch.ReadByte();
    arch.SetApplicationKind(kind);
    m_loadedApplicationKind = kind;
    // A file from a higher application kind is both told to the user here and thrown; Load's
    // handler then reports it a second time as a damaged file.
    if (kind > kApplicationKind) {
        GetPrompt().Tell(EMessageKind::Error, "The file ownership is another application.");
        throw EReadError("The file ownership is another application.");
    }
    // The password is read first but checked only after every section is read, so refusal comes
    // after a full parse.
    m_passwordFlag = arch.ReadByte();
    m_password = arch.ReadString();
    m_categoryManager->ReadFrom(arch);
    m_taskManager->ReadFrom(arch);
    // Sections appear in file order, depending on the version: up to 18 the legacy filter, from 19
    // the filter manager; resources and assignments from 8; column layouts from 10.
    if (version <= 18)
        m_legacyFilter.ReadFrom(arch);
    else
        m_filterManager->ReadFrom(arch);
    if (version >= 8) {
        m_resourceManager->ReadFrom(arch);
        m_assignmentManager->ReadFrom(arch);
    }
    if (version >= 10)
        m_columnLayouts->ReadFrom(arch);
    return checkPassword();
}

bool TTMFacade::readOlderLayout(TTMArch& arch) {
    const std::int32_t version = arch.GetVersion();
    if (version >= 4) {
        m_passwordFlag = arch.ReadByte();
        m_password = arch.ReadString();
    }
    arch.ReadInt32(); // not used
    // Like the current layout's reader, start from an empty tree (the "My Tasks" of a freshly set
    // stream would otherwise stand beside the stored categories).
    m_categoryManager->Clear();

    std::map<std::int32_t, ITMCategory*> categoryByNumber;
    const std::int32_t categoryCount = readRecordCount(arch, kMinOldCategoryRecordSize, "categories");
    for (std::int32_t i = 0; i < categoryCount; ++i) {
        const std::int32_t number = arch.ReadInt32();
        ITMCategory& category = m_categoryManager->GetRoot().AddChild();
        category.SetName(arch.ReadString());
        category.SetImageIndex(arch.ReadInt32());
        // A category number that appears twice makes the read fail rather than silently replacing
        // the first category.
        if (!categoryByNumber.emplace(number, &category).second)
            throw EReadError("Category number " + std::to_string(number) + " is used twice");
    }

    const std::int32_t taskCount = readRecordCount(arch, kMinOldTaskRecordSize, "tasks");
    for (std::int32_t i = 0; i < taskCount; ++i) {
        ITMTask& task = m_taskManager->NewTask();
        arch.ReadInt32(); // not used
        task.SetName(arch.ReadString());
        task.SetNote(splitLines(arch.ReadString()));
        // The old scale had three priorities: low, normal, high.
        switch (arch.ReadByte() & 0x7F) {
        case 0:
            task.SetPriority(tpLow);
            break;
        case 1:
            task.SetPriority(tpNormal);
            break;
        case 2:
            task.SetPriority(tpHigh);
            break;
        default:
            break;
        }
        task.SetIsDueDate(arch.ReadBool());
        task.SetDueDate(arch.ReadDouble());
        task.SetDone(arch.ReadBool());
        const auto category = categoryByNumber.find(arch.ReadInt32());
        // A task whose category number is not in the table is stored without a category.
        task.SetCategory(category == categoryByNumber.end() ? nullptr : category->second);
        task.SetIsReminder(arch.ReadBool());
        task.SetReminderDate(arch.ReadDouble());
        task.SetReminderTime(arch.ReadDouble());
        task.SetReminderFile(arch.ReadString());
        if (version >= 3) {
            const std::int32_t complete = arch.ReadInt32();
            task.SetComplete(complete);
            // A completion of 1–99 percent also marks the task open; 0 and 100 leave its status as
            // it is.
            if (complete >= 1 && complete <= 99)
                task.SetStatus(tsOpen);
        }
        if (version >= 5)
            task.SetReminderEMail(arch.ReadString());
        if (version >= 6)
            task.SetReminderMsgBox(arch.ReadBool());
        // The note editor shows the rich note: it starts as the plain one, as for later versions.
        task.SetRichNote(task.GetNote());
    }
    return checkPassword();
}

void TTMFacade::Save() {
    // Without a stream, or while busy, nothing is written and no error is raised.
    if (!m_stream || m_busy)
        return;
    m_busy = true;
    auto* rewritable = dynamic_cast<IRewritableStream*>(m_stream.get());
    try {
        IByteStream* stream = m_stream.get();
        m_listeners.Notify([&](ITMFacadeListener& l) { l.BeforeSave(stream); });
        // A rewritable stream gets a begin/commit pair around the write, and abort on failure; any
        // other stream is overwritten from its start.
        if (rewritable)
            rewritable->BeginRewrite();
        else
            m_stream->Seek(0);
        TTMArch arch(*m_stream);
        arch.SetDirection(EArchDirection::Writing);
        // Always written in the current format, with the sections in the same order that
        // readCurrentLayout expects at that version.
        arch.WriteInt32(kFormatVersion);
        arch.WriteByte(kApplicationKind);
        arch.WriteByte(m_passwordFlag);
        arch.WriteString(m_password);
        m_categoryManager->WriteTo(arch);
        m_taskManager->WriteTo(arch);
        m_filterManager->WriteTo(arch);
        m_resourceManager->WriteTo(arch);
        m_assignmentManager->WriteTo(arch);
        m_columnLayouts->WriteTo(arch);
        if (rewritable)
            rewritable->CommitRewrite();
        m_listeners.Notify([&](ITMFacadeListener& l) { l.AfterSave(stream); });
    } catch (...) {
        if (rewritable)
            rewritable->AbortRewrite();
        m_busy = false;
        throw;
    }
    m_busy = false;
}

void TTMFacade::CopyTasksToClipboard(const TTaskRefList& tasks) {
    TMemoryStream block;
    TTMArch arch(block);
    arch.SetDirection(EArchDirection::Writing);
    // The clipboard block has only the version and application kind as its header: no password and
    // no other sections.
    arch.WriteInt32(kFormatVersion);
    arch.WriteByte(kApplicationKind);
    m_taskManager->WriteTasks(arch, tasks);
    clipboard().SetData(kTaskClipboardFormat, block.takeData());
}

void TTMFacade::PasteTasksFromClipboard(ITMCategory* category, TTaskRefList& tasks) {
    // The output list is emptied first, so a refused paste returns an empty list.
    tasks.clear();
    if (!CanPasteTasks())
        return;
    if (!category)
        assertionFailure("TMFacade", kPasteAssertionLine);
    TMemoryStream block(clipboard().GetData(kTaskClipboardFormat));
    TTMArch arch(block);
    TTMUpdateBracket bracket(*this);
    arch.SetDirection(EArchDirection::Reading);
    const std::int32_t version = arch.ReadInt32();
    arch.SetVersion(version);
    const std::uint8_t kind = arch.ReadByte();
    arch.SetApplicationKind(kind);
    // Tasks from a higher application kind are refused before anything is imported.
    if (kind > kApplicationKind)
        throw EReadError("The clipboard holds tasks of another application.");
    m_taskManager->ImportFrom(arch, category->GetId(), tasks);
    // Every pasted task is announced and then gets one stamp for its created, opened, completed
    // and modified dates.
    const TDateTime stamp = now();
    for (ITMTask* task : tasks) {
        m_taskManager->NotifyTaskAdded(*task);
        task->SetDateCreated(stamp);
        task->SetDateOpened(stamp);
        task->SetDateCompleted(stamp);
        task->SetDateModified(stamp);
    }
}

void TTMFacade::ExportToXml(pugi::xml_document& document) {
    // The qualified name calls the free function in XmlExport instead of this member.
    qel::ExportToXml(*this, document);
}

} // namespace qel
