#pragma once

// The base of every view controller: it sits between the facade and the controls of one view. It
// hears the facade's loads, saves and update brackets (ITMFacadeListener) and the change events of
// the facade's dispatcher, which it collects per batch and answers once per kind, and it owns the
// numbered commands of its view.

#include "model/TMEvents.h"
#include "model/TMInterface.h"
#include "views/framework/ActionPropertiesHelper.h"
#include "views/framework/TMDataObject.h"

#include <QObject>
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace qel {

class TTMFacade;

// The text a drop-down edit shows for the small data object it edits.
class ITMDataObjectToString : public TTMDataObject {
public:
    virtual ~ITMDataObjectToString() = default;
    virtual std::string ToString() const = 0;
};

// A handler registered for one event kind; it must be a real routine.
class TTMEventHandlerObj {
public:
    using THandler = std::function<void()>;
    explicit TTMEventHandlerObj(THandler handler);
    void operator()() const { m_handler(); }

private:
    THandler m_handler;
};

class TTMBaseCtrl;

// Every live controller, from its creation to its destruction.
class TTMBaseCtrlManager {
public:
    static TTMBaseCtrlManager& Instance();
    void Add(TTMBaseCtrl& controller) { m_controllers.push_back(&controller); }
    void Remove(TTMBaseCtrl& controller) { std::erase(m_controllers, &controller); }
    std::size_t Count() const { return m_controllers.size(); }

private:
    std::vector<TTMBaseCtrl*> m_controllers;
};

class TTMBaseCtrl : public QObject, public ITMFacadeListener {
    Q_OBJECT
public:
    // The owner (the command module) destroys the controller with itself.
    explicit TTMBaseCtrl(QObject* owner = nullptr);
    ~TTMBaseCtrl() override;
    TTMBaseCtrl(const TTMBaseCtrl&) = delete;
    TTMBaseCtrl& operator=(const TTMBaseCtrl&) = delete;

    TTMFacade* GetFacade() const { return m_facade; }
    // The open database may not be changed (the user may not write its file).
    bool IsReadOnly() const;
    // Leaves the old facade's listener list and dispatcher, joins the new one's, then tells the
    // controller (FacadeChanged). Nothing happens when the facade is the same.
    void SetFacade(TTMFacade* facade);

    // At most one handler per kind; registering again replaces it. A null routine is an internal
    // assertion failure.
    void RegisterEventHandler(std::uint8_t kind, TTMEventHandlerObj::THandler handler);

    TTMAction* GetCommand(int index) const { return m_commands.GetAction(index); }
    void SetCommand(int index, TTMAction* action) { m_commands.SetAction(index, action); }
    // The command module's command of a name, or nullptr.
    using TCommandLookup = std::function<TTMAction*(const char* name)>;
    // Binds every numbered command registered with a name to the command of that name; the window
    // only places the commands. UnbindCommands leaves the slots empty again.
    void BindCommands(const TCommandLookup& find);
    void UnbindCommands();
    TActionPropertiesHelper& GetCommands() { return m_commands; }
    TTMEventListener& GetEventListener() { return m_eventListener; }

    // The gate of every command of the controller, as the commands see it.
    bool CommandsAllowed();

    // ITMFacadeListener; empty here.
    void BeforeSave(IByteStream* stream) override;
    void AfterSave(IByteStream* stream) override;
    void AfterLoad(IByteStream* stream, bool isCurrentFormat) override;
    void BeginUpdate() override;
    void EndUpdate() override;

protected:
    // Called at the end of SetFacade.
    virtual void FacadeChanged();
    // Writes the facade's open database at once. A failure is told through the facade's prompt;
    // the file stays as it was and the change stays in memory for the next save.
    void SaveDatabase();
    // The gate of the controller's commands; allowed stays true here.
    virtual void CanExecute(bool& allowed);
    // Collects the event's kind for the batch.
    virtual void OnEvent(const TTMEvent& event);
    // A batch begins: the collected kinds are forgotten.
    virtual void OnBeginBatch();
    // A batch ended: the handler of each collected kind runs once, in ascending kind order.
    virtual void OnEndBatch();

    const std::set<std::uint8_t>& PendingKinds() const { return m_pendingKinds; }

    // A numbered command under the command module's name for it: enabled while can() holds, run()
    // when triggered. The other form gives the two handlers themselves (checked states, captions).
    void RegisterCommand(int index, const char* name, std::function<bool()> can, std::function<void()> run);
    void RegisterCommand(int index, const char* name, TActionPropertiesHelper::THandler update,
                         TActionPropertiesHelper::THandler execute);
    // The same with the controller's own rule and operation (CanAddCategory, AddCategory).
    template <class TController>
    void RegisterCommand(int index, const char* name, bool (TController::*can)() const,
                         void (TController::*run)()) {
        auto* self = static_cast<TController*>(this);
        RegisterCommand(index, name, std::function<bool()>([self, can] { return (self->*can)(); }),
                        std::function<void()>([self, run] { (self->*run)(); }));
    }

private:
    void detachEventListener();

    TTMFacade* m_facade = nullptr;
    // The names of the numbered commands, by index.
    std::map<int, const char*> m_commandNames;
    TActionPropertiesHelper m_commands;
    TTMEventListener m_eventListener;
    std::set<std::uint8_t> m_pendingKinds;
    std::map<std::uint8_t, TTMEventHandlerObj> m_handlers;
};

} // namespace qel
