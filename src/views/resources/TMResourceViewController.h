#pragma once

// The resource grid's controller. It hears the resource manager and the facade's update brackets
// and refreshes the grid once per batch, keeping the focused and selected resources; it runs the
// resource commands (new, edit, delete, send and publish the to-do lists) and opens the mail
// program on a click on a resource's e-mail address.
//
// TTMResourceListCtrl holds what the resource grid and the assignment bar share: the resource
// dialog's controller, the confirmation before a delete, the save after a change, and the senders
// of the to-do lists.

#include "model/TMResource.h"
#include "views/framework/TMBaseCtrl.h"
#include "views/resources/ResourceGrid.h"

#include <QAbstractItemView>
#include <QItemSelectionModel>
#include <QMetaObject>
#include <QPointer>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace qel {

inline constexpr std::string_view kDeleteResourceQuestion =
    "Are you sure you want to delete this resource?\r'%s'";

// The resource dialog, as the resource views open it.
class ITMResourceEditor {
public:
    virtual ~ITMResourceEditor() = default;
    // A new resource at the end of the list; false when the dialog was cancelled.
    virtual bool CreateResource() = 0;
    virtual bool EditResource(ITMResource& resource) = 0;
};

class TTMResourceListCtrl : public TTMBaseCtrl {
    Q_OBJECT
public:
    using TResourceHandler = std::function<void(const TResourceRefList&)>;

    explicit TTMResourceListCtrl(QObject* owner = nullptr);
    ~TTMResourceListCtrl() override;

    ITMResourceManager* GetResourceManager() const;
    void SetEditController(ITMResourceEditor* editor) { m_editor = editor; }
    ITMResourceEditor* GetEditController() const { return m_editor; }
    // Writes the database after a deleted resource. By default the facade's Save, a failure shown
    // as an error message.
    void SetSaveHandler(std::function<void()> handler) { m_save = std::move(handler); }
    // E-mail and publish the to-do lists of the resources. Without a handler the command stays
    // disabled.
    void SetSendToDoListsHandler(TResourceHandler handler) { m_send = std::move(handler); }
    void SetPublishToDoListsHandler(TResourceHandler handler) { m_publish = std::move(handler); }
    bool HasSendToDoListsHandler() const { return static_cast<bool>(m_send); }
    bool HasPublishToDoListsHandler() const { return static_cast<bool>(m_publish); }

    // The resource commands of the list, each enabled rule, then the operation; a list offers them
    // only while it is shown. Edit without a focused resource makes a new one.
    bool CanNewResource() const;
    void NewResource();
    bool CanEditResource() const;
    void EditResource();
    bool CanDeleteResource() const;
    void DeleteResource();
    bool CanSendToDoLists() const;
    void SendToDoLists();
    bool CanPublishToDoLists() const;
    void PublishToDoLists();

protected:
    // The commands need an open database.
    void CanExecute(bool& allowed) override;

    // What the commands ask of the list.
    virtual bool isListShown() const = 0;
    virtual ITMResource* focusedResource() const = 0;
    virtual void focusResource(ITMResource& resource) = 0;
    // The list's selection (nullptr while none is bound) and the resource of a row.
    virtual QItemSelectionModel* selectionModel() const = 0;
    virtual ITMResource* resourceOf(const QModelIndex& index) const = 0;
    // The selected resources in row order.
    TResourceRefList selectedResources() const;
    bool hasSelectedRows() const;
    // The identifiers of the selected resources, to find them again after a refresh.
    std::vector<std::string> selectedIds() const;

    // The dialog in new mode; true when a resource was added.
    bool createResource();
    // The dialog on the resource; true when it was accepted.
    bool editResource(ITMResource& resource);
    // Asks, then deletes the resource through the manager and saves; true when it was deleted.
    bool deleteResource(ITMResource& resource);
    void sendToDoLists(const TResourceRefList& resources);
    void publishToDoLists(const TResourceRefList& resources);
    void save();

private:
    ITMResourceEditor* m_editor = nullptr;
    std::function<void()> m_save;
    TResourceHandler m_send;
    TResourceHandler m_publish;
};

class TTMResourceViewController final : public TTMResourceListCtrl, public IResourceEventListener {
    Q_OBJECT
public:
    // The numbered commands of the resource grid.
    static constexpr int kActionNewResource = 201;
    static constexpr int kActionEditResource = 202;
    static constexpr int kActionDeleteResource = 203;
    static constexpr int kActionSendToDoList = 204;
    static constexpr int kActionPutToDoListToFTP = 205;

    explicit TTMResourceViewController(QObject* owner = nullptr);
    ~TTMResourceViewController() override;

    TTMResourceDataSource& GetDataSource() { return m_source; }
    TTMResourceGridModel& GetModel() { return m_model; }

    // Binds the grid: the view shows the model and its selection model carries focus and selection;
    // nullptr unbinds.
    void SetResourceGridView(QAbstractItemView* view);
    QAbstractItemView* GetResourceGridView() const { return m_view.data(); }
    // Focus and selection without a view.
    void SetSelectionModel(QItemSelectionModel* selection);
    QItemSelectionModel* GetSelectionModel() const { return m_selection.data(); }
    // Whether the grid shows the resource view; active without a query.
    void SetResourceTabActiveQuery(std::function<bool()> query) { m_tabActive = std::move(query); }
    bool IsResourceTabActive() const { return !m_tabActive || m_tabActive(); }
    // Opens a mail link with the system's mail program; by default the desktop's handler.
    void SetOpenMailHandler(std::function<void(const QString&)> handler) { m_openMail = std::move(handler); }

    ITMResource* GetFocusedResource() const;
    // Focuses the resource's row alone in the selection (at once, or when the batch ends).
    void SetFocusedResource(ITMResource* resource);
    // The resources of the selected rows, in selection order.
    TResourceRefList GetSelectedResources() const;

    // A click on the resource's e-mail address.
    void ClickEMail(const ITMResource& resource);
    // The text handed to the shell: "mailto:" with the name (blanks as "%20") and the address in
    // angle brackets, the whole in double quotes.
    static QString MailLinkText(const ITMResource& resource);

    void Refresh();

    // IResourceEventListener
    void ResourceAdded(ITMResource& resource, int position) override;
    void ResourceDeleted(int position) override;
    void ResourceDeleting(ITMResource& resource, int position) override;
    void ResourceChanged(ITMResource& resource, int position) override;

    // ITMFacadeListener
    void AfterLoad(IByteStream* stream, bool isCurrentFormat) override;
    void BeginUpdate() override;
    void EndUpdate() override;

protected:
    void FacadeChanged() override;
    bool isListShown() const override { return IsResourceTabActive(); }
    ITMResource* focusedResource() const override { return GetFocusedResource(); }
    void focusResource(ITMResource& resource) override { SetFocusedResource(&resource); }
    QItemSelectionModel* selectionModel() const override { return m_selection.data(); }
    ITMResource* resourceOf(const QModelIndex& index) const override { return m_model.ResourceOf(index); }

private:
    bool deferred() const;
    // Reads the rows again, keeping the focused and selected resources by identifier.
    void refreshKeeping(std::vector<std::string> selected, std::string focused);
    void registerCommands();

    TTMResourceDataSource m_source;
    TTMResourceGridModel m_model;
    QPointer<QAbstractItemView> m_view;
    QPointer<QItemSelectionModel> m_selection;
    ITMResourceManager* m_manager = nullptr;
    std::function<bool()> m_tabActive;
    std::function<void(const QString&)> m_openMail;

    bool m_updating = false;
    std::vector<std::string> m_savedSelection;
    std::string m_savedFocus;
    std::string m_requestedFocus;
    // The row of the focused resource when it was being deleted: its successor takes the focus.
    int m_lastFocusRow = 0;
};

} // namespace qel
