/*
 * Implements the common controller base. The constructor wires the command gate and the
 * event-listener callbacks and enters the process-wide controller list. SetFacade moves the
 * controller's facade listener and its event listener from one facade to the next. Events are
 * collected as a set of kinds between batch brackets, and OnEndBatch runs each kind's handler
 * once. Commands are registered by index with a name, then bound to the command module's actions
 * by that name.
 */
#include "views/framework/TMBaseCtrl.h"

#include "base/Errors.h"
#include "database/TMFacade.h"
#include "model/TMPrompt.h"

namespace qel {

// An empty routine is reported through assertionFailure at construction, before it could be
// stored.
TTMEventHandlerObj::TTMEventHandlerObj(THandler handler) : m_handler(std::move(handler)) {
    if (!m_handler)
        assertionFailure("TMBaseCtrl", __LINE__);
}

TTMBaseCtrlManager& TTMBaseCtrlManager::Instance() {
    // A function-local static, created on the first call and shared by all controllers.
    static TTMBaseCtrlManager manager;
    return manager;
}

TTMBaseCtrl::TTMBaseCtrl(QObject* owner) : QObject(owner) {
    // The gate captures this, so each check asks the derived controller's CanExecute.
    m_commands.SetGate([this] { return CommandsAllowed(); });
    m_eventListener.OnEvent = [this](const TTMEvent& event) { OnEvent(event); };
    m_eventListener.OnBeginBatch = [this] { OnBeginBatch(); };
    m_eventListener.OnEndBatch = [this] { OnEndBatch(); };
    TTMBaseCtrlManager::Instance().Add(*this);
}

// The controller leaves the manager's list, the facade's listeners and the dispatcher, so none of
// them keeps a pointer to a destroyed controller.
TTMBaseCtrl::~TTMBaseCtrl() {
    TTMBaseCtrlManager::Instance().Remove(*this);
    if (m_facade)
        m_facade->RemoveListener(*this);
    detachEventListener();
}

void TTMBaseCtrl::RegisterCommand(int index, const char* name, std::function<bool()> can,
                                  std::function<void()> run) {
    RegisterCommand(
        index, name, [can](TTMAction& action) { action.setEnabled(can()); },
        [can, run](TTMAction&) {
            // can() is checked again at execution, because the state may have changed since the
            // last update.
            if (can())
                run();
        });
}

void TTMBaseCtrl::RegisterCommand(int index, const char* name, TActionPropertiesHelper::THandler update,
                                  TActionPropertiesHelper::THandler execute) {
    m_commands.Register(index, std::move(update), std::move(execute));
    // Registering the same index again replaces both the handlers and the name.
    m_commandNames[index] = name;
}

void TTMBaseCtrl::BindCommands(const TCommandLookup& find) {
    // find may return nullptr, which leaves that slot empty.
    for (const auto& [index, name] : m_commandNames)
        SetCommand(index, find(name));
}

void TTMBaseCtrl::UnbindCommands() {
    for (const auto& [index, name] : m_commandNames)
        SetCommand(index, nullptr);
}

void TTMBaseCtrl::detachEventListener() {
    if (TTMEventManager* manager = m_eventListener.GetManager())
        manager->RemoveListener(m_eventListener);
    m_eventListener.SetManager(nullptr);
}

bool TTMBaseCtrl::IsReadOnly() const {
    return m_facade && m_facade->IsReadOnly();
}

void TTMBaseCtrl::SetFacade(TTMFacade* facade) {
    // A repeated call with the same facade returns here, so FacadeChanged does not run.
    if (facade == m_facade)
        return;
    if (m_facade)
        m_facade->RemoveListener(*this);
    // The event listener is detached before the switch, so it never stays with the old facade's
    // manager.
    detachEventListener();
    m_facade = facade;
    if (m_facade) {
        m_facade->AddListener(*this);
        m_eventListener.SetManager(&m_facade->GetEventManager());
    }
    FacadeChanged();
}

void TTMBaseCtrl::RegisterEventHandler(std::uint8_t kind, TTMEventHandlerObj::THandler handler) {
    // The object is built first, so a null routine fails before any existing handler is replaced.
    TTMEventHandlerObj obj(std::move(handler));
    m_handlers.insert_or_assign(kind, std::move(obj));
}

bool TTMBaseCtrl::CommandsAllowed() {
    bool allowed = true;
    // The base CanExecute leaves allowed true; an override may clear it.
    CanExecute(allowed);
    return allowed;
}

void TTMBaseCtrl::FacadeChanged() {}

void TTMBaseCtrl::CanExecute(bool&) {}

void TTMBaseCtrl::OnEvent(const TTMEvent& event) {
    // The set drops duplicates: three events of one kind in a batch give a single handler call.
    m_pendingKinds.insert(event.Kind);
}

void TTMBaseCtrl::OnBeginBatch() {
    m_pendingKinds.clear();
}

void TTMBaseCtrl::OnEndBatch() {
    // A handler may register or replace handlers; look each kind up when its turn comes.
    const std::set<std::uint8_t> kinds = std::move(m_pendingKinds);
    // A moved-from set is left in an unspecified state; clearing it makes it empty for the next
    // batch.
    m_pendingKinds.clear();
    for (const std::uint8_t kind : kinds) {
        const auto it = m_handlers.find(kind);
        if (it != m_handlers.end()) {
            // The handler is copied before the call, so a handler that replaces its own entry does
            // not destroy the routine while it runs.
            const TTMEventHandlerObj handler = it->second;
            handler();
        }
    }
}

void TTMBaseCtrl::BeforeSave(IByteStream*) {}
void TTMBaseCtrl::AfterSave(IByteStream*) {}
void TTMBaseCtrl::AfterLoad(IByteStream*, bool) {}
void TTMBaseCtrl::BeginUpdate() {}
void TTMBaseCtrl::EndUpdate() {}

void TTMBaseCtrl::SaveDatabase() {
    // Without a facade or an open database there is nothing to write, and nothing is told.
    if (!m_facade || !m_facade->IsOpen())
        return;
    try {
        m_facade->Save();
    } catch (const std::exception& error) {
        // Only std::exception is caught and told as an error; any other exception reaches the
        // caller.
        m_facade->GetPrompt().Tell(EMessageKind::Error, error.what());
    }
}

} // namespace qel
