#pragma once

// The facade: the model root of one open database. It owns the change-event dispatcher and every
// manager, keeps the list of views that listen to it, and brackets batches of model changes so
// that the views refresh once per batch.

#include "database/FormatConstants.h"
#include "database/TMClipboard.h"
#include "filter/TMFilter.h"
#include "filter/TMFilterManager.h"
#include "filter/TMFilterValueProvider.h"
#include "model/ColumnsLayoutStore.h"
#include "model/TMAssignment.h"
#include "model/TMCategory.h"
#include "model/TMEvents.h"
#include "model/TMInterface.h"
#include "model/TMListenerList.h"
#include "model/TMPrompt.h"
#include "model/TMResource.h"
#include "model/TaskManager.h"
#include "storage/ByteStream.h"

#include <cstdint>
#include <memory>

namespace qel {

class TTMArch;

class TTMFacade final : public ITMKernel {
public:
    TTMFacade();
    ~TTMFacade() override;
    TTMFacade(const TTMFacade&) = delete;
    TTMFacade& operator=(const TTMFacade&) = delete;

    TTMEventManager& GetEventManager() override { return *m_eventManager; }
    TTMFilterManager* GetFilterManager() override { return m_filterManager.get(); }
    TTMFilterStruct* GetFilterStruct() override { return m_filterStruct.get(); }
    TTMTaskManager* GetTaskManager() override { return m_taskManager.get(); }
    TTMCategoryManager* GetCategoryManager() override { return m_categoryManager.get(); }
    TTMResourceManager* GetResourceManager() override { return m_resourceManager.get(); }
    TTMAssignmentManager* GetAssignmentManager() override { return m_assignmentManager.get(); }
    void AddListener(ITMFacadeListener& listener) override { m_listeners.Add(listener); }
    void RemoveListener(ITMFacadeListener& listener) override { m_listeners.Remove(listener); }
    bool IsIdle() const override { return m_updateDepth == 0; }
    void BeginUpdate() override;
    void EndUpdate() override;
    ITMPrompt& GetPrompt() override { return m_prompt ? *m_prompt : m_silentPrompt; }
    bool IsAccessDenied() const override { return m_accessDenied; }
    void SetPasswordCheck(TPasswordCheck check) override { m_passwordCheck = std::move(check); }
    void CopyTasksToClipboard(const TTaskRefList& tasks) override;
    void PasteTasksFromClipboard(ITMCategory* category, TTaskRefList& tasks) override;
    bool CanPasteTasks() const override { return clipboard().HasFormat(kTaskClipboardFormat); }
    bool IsOpen() const override { return m_stream != nullptr; }
    bool IsBusy() const override { return m_busy; }
    bool Load(bool saveIfOldFormat) override;
    void Save() override;
    void ExportToXml(pugi::xml_document& document) override;

    IByteStream* GetStream() const { return m_stream.get(); }
    // The open database's file may not be written by the user: it is shown, not changed.
    bool IsReadOnly() const {
        const auto* stream = dynamic_cast<const IRewritableStream*>(m_stream.get());
        return stream && stream->IsReadOnly();
    }
    // Takes the stream over (nullptr closes the database). A database always has a category: an
    // open one without any gets "My Tasks".
    void SetStream(std::unique_ptr<IByteStream> stream);
    // Empties the model: assignments, resources, tasks, categories, filters and the password.
    void Reset();

    TSTColumnListList& GetColumnLayouts() { return *m_columnLayouts; }
    std::uint8_t GetPasswordFlag() const { return m_passwordFlag; }
    const std::string& GetPassword() const { return m_password; }
    void SetPassword(std::uint8_t flag, std::string password) {
        m_passwordFlag = flag;
        m_password = std::move(password);
    }
    // Where copied tasks go (not owned); nullptr restores the facade's own in-memory clipboard.
    void SetClipboard(ITMClipboard* clipboard) { m_clipboard = clipboard; }
    // The format version of the file last loaded (0 for an empty one).
    std::int32_t GetLoadedVersion() const { return m_loadedVersion; }
    // The application kind byte of the file last loaded (0 for an empty or older file).
    std::uint8_t GetLoadedApplicationKind() const { return m_loadedApplicationKind; }

    // Installs where questions and messages go (not owned); nullptr restores the silent prompt, which
    // answers every question with No.
    void SetPrompt(ITMPrompt* prompt) { m_prompt = prompt; }
    std::int32_t GetVersion() const { return m_version; }
    int GetUpdateDepth() const { return m_updateDepth; }

private:
    ITMClipboard& clipboard() const { return m_clipboard ? *m_clipboard : m_memoryClipboard; }
    void notifyAfterLoad(bool isCurrentFormat);
    // The sections after the format version; false when access was denied.
    bool readCurrentLayout(TTMArch& arch, bool saveIfOldFormat);
    bool readOlderLayout(TTMArch& arch);
    bool checkPassword();
    void dropStream();
    void createDefaultCategory();

    std::unique_ptr<TTMEventManager> m_eventManager;
    std::int32_t m_version = kFormatVersion;
    TTMListenerList<ITMFacadeListener> m_listeners;
    std::unique_ptr<TTMTaskManager> m_taskManager;
    std::unique_ptr<TTMCategoryManager> m_categoryManager;
    std::unique_ptr<TTMResourceManager> m_resourceManager;
    std::unique_ptr<TTMAssignmentManager> m_assignmentManager;
    std::unique_ptr<TSTColumnListList> m_columnLayouts;
    // The provider outlives the filter manager that calls it.
    std::unique_ptr<TTMFilterValueProvider> m_filterValueProvider;
    std::unique_ptr<TTMFilterManager> m_filterManager;
    std::unique_ptr<TTMFilterStruct> m_filterStruct;
    // Only skips the filter record of files of versions 7 to 18.
    TTMFilter m_legacyFilter;
    TTMSilentPrompt m_silentPrompt;
    ITMPrompt* m_prompt = nullptr;
    mutable TTMMemoryClipboard m_memoryClipboard;
    ITMClipboard* m_clipboard = nullptr;
    std::unique_ptr<IByteStream> m_stream;
    std::uint8_t m_passwordFlag = 0;
    std::string m_password;
    TPasswordCheck m_passwordCheck;
    bool m_accessDenied = false;
    bool m_busy = false;
    std::int32_t m_loadedVersion = 0;
    std::uint8_t m_loadedApplicationKind = 0;
    int m_updateDepth = 0;
};

} // namespace qel
