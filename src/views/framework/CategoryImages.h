#pragma once

// The category pictures and the shared category look-up.
//
// Every category carries an index into one list of small pictures. The list is drawn here with
// QPainter (coloured folders, flags, tags, stars and a few symbols), so it looks the same on every
// desktop and depends on no icon theme. The look-up keeps, for every category of the open database,
// its name and picture by identifier, current through the category manager's events; the task
// grid's "Category" column, the category tree, the category pick lists and the "Change Category"
// menu read it.

#include "model/TMCategory.h"
#include "model/TMInterface.h"

#include <QIcon>
#include <QObject>
#include <QString>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace qel {

class TTMFacade;

// The number of category pictures.
int CategoryImageCount();
// The picture of that index, 16 x 16; an index outside the list gives an empty icon.
QIcon CategoryImage(int index);

// One category as the pick lists show it.
struct TCategoryLookupEntry {
    std::string Id;
    std::string Name;
    std::int32_t ImageIndex = -1;
};

// ID -> name and picture of every category below the root, kept current from the category manager's
// events and rebuilt when a database is loaded.
class TCategoryLookupList final : public QObject, public ICategoryEventListener, public ITMFacadeListener {
    Q_OBJECT
public:
    explicit TCategoryLookupList(QObject* parent = nullptr);
    ~TCategoryLookupList() override;
    TCategoryLookupList(const TCategoryLookupList&) = delete;
    TCategoryLookupList& operator=(const TCategoryLookupList&) = delete;

    // Follows the facade's category manager (nullptr detaches; detach before the facade goes).
    void SetFacade(TTMFacade* facade);
    TTMFacade* GetFacade() const { return m_facade; }
    // Reads every category again.
    void Rebuild();

    // nullptr for an unknown identifier (and for the root).
    const TCategoryLookupEntry* Find(std::string_view id) const;
    QString Name(std::string_view id) const;
    QIcon Image(std::string_view id) const;
    // Every category below the root in tree order (a parent before its children).
    std::vector<TCategoryLookupEntry> Entries() const;
    int Count() const { return static_cast<int>(m_entries.size()); }

    // ICategoryEventListener
    void CategoryAdded(ITMCategory& category, int position) override;
    void CategoryDeleted(int position) override;
    void CategoryDeleting(ITMCategory& category, int position) override;
    void CategoryChanged(ITMCategory& category, int position) override;
    void CategoryMoved(ITMCategory& parent, int from, int to) override;
    void CategoriesSorted(ITMCategory& parent) override;
    void CategoriesReparented(const TIdList& ids) override;
    void CategoryOutdented(ITMCategory& category) override;
    // ITMFacadeListener
    void BeforeSave(IByteStream* stream) override;
    void AfterSave(IByteStream* stream) override;
    void AfterLoad(IByteStream* stream, bool isCurrentFormat) override;
    void BeginUpdate() override;
    void EndUpdate() override;

signals:
    // A category's name or picture changed, or it came or went.
    void categoryChanged(const QString& id);
    // The whole list was read again, or the tree's order changed.
    void reset();

private:
    void store(const ITMCategory& category);
    void storeSubtree(const ITMCategory& category);
    void detach();

    TTMFacade* m_facade = nullptr;
    ITMCategoryManager* m_manager = nullptr;
    std::unordered_map<std::string, TCategoryLookupEntry> m_entries;
};

} // namespace qel
