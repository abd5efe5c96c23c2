/*
 * Paints the category icons and keeps a lookup of category ids to name and image index.
 * CategoryImage renders every drawing once into a 16-pixel pixmap and caches the icons in a static
 * vector, so the index in drawings() is the image index categories store. TCategoryLookupList
 * listens both to the facade (load and save) and to its category manager. Data changes update
 * single entries and emit categoryChanged, while structural moves emit reset. Entries rebuilds
 * tree order on demand, and EndUpdate compares the map with the tree once per batch.
 */
#include "views/framework/CategoryImages.h"

#include "database/TMFacade.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPolygonF>
#include <cmath>
#include <functional>

namespace qel {

namespace {

// Each icon is a square of this many pixels. The drawings use coordinates ending in .5 so that
// 1-pixel pens fall on pixel centres under antialiasing.
constexpr int kSize = 16;

using TDraw = std::function<void(QPainter&)>;

QColor darker(const QColor& color) {
    // A factor of 160 divides the colour's value by 1.6; it is used for every outline of a
    // coloured shape.
    return color.darker(160);
}

void folder(QPainter& p, const QColor& color) {
    p.setPen(QPen(darker(color), 1));
    p.setBrush(color.lighter(115));
    QPainterPath tab;
    tab.moveTo(1.5, 3.5);
    tab.lineTo(6.5, 3.5);
    tab.lineTo(8, 5);
    tab.lineTo(14.5, 5);
    tab.lineTo(14.5, 13.5);
    tab.lineTo(1.5, 13.5);
    tab.closeSubpath();
    p.drawPath(tab);
    p.setBrush(color);
    p.drawRect(QRectF(1.5, 6.5, 13, 7));
}

void flag(QPainter& p, const QColor& color) {
    p.setPen(QPen(QColor(80, 80, 80), 1.5));
    p.drawLine(QPointF(3, 1.5), QPointF(3, 15));
    p.setPen(QPen(darker(color), 1));
    p.setBrush(color);
    QPolygonF cloth;
    cloth << QPointF(3.5, 2) << QPointF(14, 2) << QPointF(11, 5.5) << QPointF(14, 9) << QPointF(3.5, 9);
    p.drawPolygon(cloth);
}

void tag(QPainter& p, const QColor& color) {
    p.setPen(QPen(darker(color), 1));
    p.setBrush(color);
    QPolygonF shape;
    shape << QPointF(1.5, 6) << QPointF(6, 1.5) << QPointF(14.5, 1.5) << QPointF(14.5, 10)
          << QPointF(10, 14.5);
    p.drawPolygon(shape);
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(11.5, 4.5), 1.5, 1.5);
}

void star(QPainter& p, const QColor& color) {
    p.setPen(QPen(darker(color), 1));
    p.setBrush(color);
    QPolygonF shape;
    constexpr double kPi = 3.14159265358979;
    // Ten vertices alternate between an outer radius of 7.2 and an inner radius of 3.0, stepping
    // by π/5 from straight up. Vertex 0 lands at (8, 1.3).
    for (int i = 0; i < 10; ++i) {
        const double radius = i % 2 == 0 ? 7.2 : 3.0;
        const double angle = -kPi / 2 + i * kPi / 5;
        shape << QPointF(8 + radius * std::cos(angle), 8.5 + radius * std::sin(angle));
    }
    p.drawPolygon(shape);
}

void house(QPainter& p) {
    p.setPen(QPen(QColor(120, 40, 20), 1));
    p.setBrush(QColor(210, 70, 40));
    QPolygonF roof;
    roof << QPointF(0.5, 8) << QPointF(8, 1) << QPointF(15.5, 8);
    p.drawPolygon(roof);
    p.setPen(QPen(QColor(110, 90, 60), 1));
    p.setBrush(QColor(240, 220, 170));
    p.drawRect(QRectF(3.5, 8, 9, 6.5));
    p.setBrush(QColor(120, 80, 40));
    p.drawRect(QRectF(7, 10.5, 2.5, 4));
}

void briefcase(QPainter& p) {
    p.setPen(QPen(QColor(70, 40, 20), 1));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(5.5, 2.5, 5, 2.5));
    p.setBrush(QColor(150, 95, 45));
    p.drawRoundedRect(QRectF(1.5, 5, 13, 9.5), 1.5, 1.5);
    p.drawLine(QPointF(1.5, 9), QPointF(14.5, 9));
}

void heart(QPainter& p) {
    p.setPen(QPen(QColor(140, 0, 30), 1));
    p.setBrush(QColor(225, 30, 60));
    QPainterPath path;
    path.moveTo(8, 14.5);
    path.cubicTo(1, 9.5, 0.5, 5, 3, 3);
    path.cubicTo(5, 1.5, 7.5, 2.5, 8, 5);
    path.cubicTo(8.5, 2.5, 11, 1.5, 13, 3);
    path.cubicTo(15.5, 5, 15, 9.5, 8, 14.5);
    p.drawPath(path);
}

void bell(QPainter& p) {
    p.setPen(QPen(QColor(140, 100, 0), 1));
    p.setBrush(QColor(250, 200, 40));
    QPainterPath path;
    path.moveTo(2, 12.5);
    path.cubicTo(4, 11, 3.5, 3, 8, 2.5);
    path.cubicTo(12.5, 3, 12, 11, 14, 12.5);
    path.closeSubpath();
    p.drawPath(path);
    p.drawEllipse(QPointF(8, 14), 1.6, 1.6);
}

void page(QPainter& p) {
    p.setPen(QPen(QColor(90, 90, 110), 1));
    p.setBrush(Qt::white);
    QPolygonF sheet;
    sheet << QPointF(3.5, 1.5) << QPointF(10, 1.5) << QPointF(13.5, 5) << QPointF(13.5, 14.5)
          << QPointF(3.5, 14.5);
    p.drawPolygon(sheet);
    p.setPen(QPen(QColor(70, 110, 190), 1));
    for (double y : {6.5, 9.0, 11.5})
        p.drawLine(QPointF(5.5, y), QPointF(11.5, y));
}

void clock(QPainter& p) {
    p.setPen(QPen(QColor(30, 80, 140), 1.2));
    p.setBrush(QColor(220, 235, 255));
    p.drawEllipse(QPointF(8, 8), 6.5, 6.5);
    p.setPen(QPen(QColor(20, 20, 20), 1.4));
    p.drawLine(QPointF(8, 8), QPointF(8, 3.5));
    p.drawLine(QPointF(8, 8), QPointF(11.5, 9.5));
}

void person(QPainter& p) {
    p.setPen(QPen(QColor(30, 100, 60), 1));
    p.setBrush(QColor(70, 170, 100));
    p.drawEllipse(QPointF(8, 4.5), 3, 3);
    QPainterPath body;
    body.moveTo(2, 15);
    body.cubicTo(2, 9, 14, 9, 14, 15);
    body.closeSubpath();
    p.drawPath(body);
}

const std::vector<TDraw>& drawings() {
    // The position in this list is the stored image index. Inserting or reordering entries changes
    // the icon of existing categories.
    static const std::vector<TDraw> list{
        [](QPainter& p) { folder(p, QColor(240, 200, 70)); }, // 0 yellow folder
        [](QPainter& p) { folder(p, QColor(80, 140, 220)); }, // 1 blue folder
        [](QPainter& p) { folder(p, QColor(90, 180, 90)); },  // 2 green folder
        [](QPainter& p) { folder(p, QColor(220, 80, 70)); },  // 3 red folder
        [](QPainter& p) { flag(p, QColor(225, 45, 45)); },    // 4 red flag
        [](QPainter& p) { flag(p, QColor(50, 170, 70)); },    // 5 green flag
        [](QPainter& p) { flag(p, QColor(50, 110, 220)); },   // 6 blue flag
        [](QPainter& p) { tag(p, QColor(245, 150, 40)); },    // 7 orange tag
        [](QPainter& p) { tag(p, QColor(150, 80, 200)); },    // 8 purple tag
        [](QPainter& p) { star(p, QColor(250, 200, 30)); },   // 9 gold star
        [](QPainter& p) { star(p, QColor(70, 150, 230)); },   // 10 blue star
        [](QPainter& p) { house(p); },                        // 11 home
        [](QPainter& p) { briefcase(p); },                    // 12 work
        [](QPainter& p) { heart(p); },                        // 13 heart
        [](QPainter& p) { bell(p); },                         // 14 bell
        [](QPainter& p) { page(p); },                         // 15 document
        [](QPainter& p) { clock(p); },                        // 16 clock
        [](QPainter& p) { person(p); },                       // 17 person
    };
    return list;
}

} // namespace

int CategoryImageCount() {
    return static_cast<int>(drawings().size());
}

QIcon CategoryImage(int index) {
    // Out-of-range indexes and a process without a GUI application get an empty icon.
    if (index < 0 || index >= CategoryImageCount() || !qGuiApp)
        return {};
    // Drawn once per process, on first use (a pixmap needs the application object).
    static std::vector<QIcon> icons;
    // The cache is filled once, for every drawing at the same time, and index checks against the
    // same list keep the lookup below in range.
    if (icons.empty()) {
        for (const TDraw& draw : drawings()) {
            QPixmap pixmap(kSize, kSize);
            pixmap.fill(Qt::transparent);
            QPainter painter(&pixmap);
            painter.setRenderHint(QPainter::Antialiasing);
            draw(painter);
            painter.end();
            icons.emplace_back(pixmap);
        }
    }
    return icons[static_cast<std::size_t>(index)];
}

TCategoryLookupList::TCategoryLookupList(QObject* parent) : QObject(parent) {}

TCategoryLookupList::~TCategoryLookupList() {
    detach();
}

void TCategoryLookupList::detach() {
    // Both listeners are removed before the pointers are cleared, so neither source calls back
    // into a detached list.
    if (m_manager)
        m_manager->RemoveListener(*this);
    if (m_facade)
        m_facade->RemoveListener(*this);
    m_manager = nullptr;
    m_facade = nullptr;
}

void TCategoryLookupList::SetFacade(TTMFacade* facade) {
    if (facade == m_facade)
        return;
    detach();
    m_facade = facade;
    if (facade) {
        facade->AddListener(*this);
        // The manager comes from the facade; a facade without one leaves the list empty after
        // Rebuild.
        m_manager = facade->GetCategoryManager();
        if (m_manager)
            m_manager->AddListener(*this);
    }
    Rebuild();
}

void TCategoryLookupList::Rebuild() {
    m_entries.clear();
    if (m_manager) {
        const ITMCategory& root = m_manager->GetRoot();
        // The root is never stored; only its descendants, visited depth-first, become entries.
        for (int i = 0; i < root.GetChildCount(); ++i)
            storeSubtree(root.GetChild(i));
    }
    emit reset();
}

void TCategoryLookupList::store(const ITMCategory& category) {
    if (category.IsRoot())
        return;
    // Creates the entry on first sight and overwrites it on later calls, so the same call serves
    // both adding and changing.
    TCategoryLookupEntry& entry = m_entries[category.GetId()];
    entry.Id = category.GetId();
    entry.Name = category.GetName();
    entry.ImageIndex = category.GetImageIndex();
}

void TCategoryLookupList::storeSubtree(const ITMCategory& category) {
    store(category);
    for (int i = 0; i < category.GetChildCount(); ++i)
        storeSubtree(category.GetChild(i));
}

const TCategoryLookupEntry* TCategoryLookupList::Find(std::string_view id) const {
    // A temporary string is needed because the map is keyed by std::string.
    const auto it = m_entries.find(std::string(id));
    return it == m_entries.end() ? nullptr : &it->second;
}

QString TCategoryLookupList::Name(std::string_view id) const {
    const TCategoryLookupEntry* entry = Find(id);
    return entry ? QString::fromStdString(entry->Name) : QString();
}

QIcon TCategoryLookupList::Image(std::string_view id) const {
    const TCategoryLookupEntry* entry = Find(id);
    return entry ? CategoryImage(entry->ImageIndex) : QIcon();
}

std::vector<TCategoryLookupEntry> TCategoryLookupList::Entries() const {
    std::vector<TCategoryLookupEntry> list;
    if (!m_manager)
        return list;
    list.reserve(m_entries.size());
    // The map does not keep tree order, so the tree is walked depth-first, and only ids that have
    // an entry are copied.
    std::function<void(const ITMCategory&)> walk = [&](const ITMCategory& category) {
        for (int i = 0; i < category.GetChildCount(); ++i) {
            const ITMCategory& child = category.GetChild(i);
            if (const TCategoryLookupEntry* entry = Find(child.GetId()))
                list.push_back(*entry);
            walk(child);
        }
    };
    walk(m_manager->GetRoot());
    return list;
}

void TCategoryLookupList::CategoryAdded(ITMCategory& category, int) {
    // An added category may already have children, so its whole subtree is stored. Only the top id
    // is announced.
    storeSubtree(category);
    emit categoryChanged(QString::fromStdString(category.GetId()));
}

void TCategoryLookupList::CategoryDeleted(int) {}

void TCategoryLookupList::CategoryDeleting(ITMCategory& category, int) {
    // The subcategories are announced one by one as they go.
    const std::string id = category.GetId();
    m_entries.erase(id);
    emit categoryChanged(QString::fromStdString(id));
}

void TCategoryLookupList::CategoryChanged(ITMCategory& category, int) {
    store(category);
    emit categoryChanged(QString::fromStdString(category.GetId()));
}

void TCategoryLookupList::CategoryMoved(ITMCategory&, int, int) {
    // Moves, sorts, reparenting and outdenting change no stored data, only order and nesting, so
    // views are told to read everything again.
    emit reset();
}

void TCategoryLookupList::CategoriesSorted(ITMCategory&) {
    emit reset();
}

void TCategoryLookupList::CategoriesReparented(const TIdList&) {
    emit reset();
}

void TCategoryLookupList::CategoryOutdented(ITMCategory&) {
    emit reset();
}

void TCategoryLookupList::BeforeSave(IByteStream*) {}
void TCategoryLookupList::AfterSave(IByteStream*) {}

void TCategoryLookupList::AfterLoad(IByteStream*, bool) {
    // A load replaces the whole tree, so the map is rebuilt from scratch.
    Rebuild();
}

void TCategoryLookupList::BeginUpdate() {}

void TCategoryLookupList::EndUpdate() {
    // Categories can be created without an announcement (the first category of a new database):
    // the list is checked against the tree once per batch.
    if (!m_manager)
        return;
    int count = 0;
    bool same = true;
    std::function<void(const ITMCategory&)> check = [&](const ITMCategory& category) {
        // The loop stops at the first mismatch, which leaves count short, but a rebuild follows
        // anyway.
        for (int i = 0; i < category.GetChildCount() && same; ++i) {
            const ITMCategory& child = category.GetChild(i);
            const TCategoryLookupEntry* entry = Find(child.GetId());
            same = entry && entry->Name == child.GetName() && entry->ImageIndex == child.GetImageIndex();
            ++count;
            check(child);
        }
    };
    check(m_manager->GetRoot());
    // A count that differs from Count() catches entries whose categories vanished without an
    // announcement, even when every category in the tree matched.
    if (!same || count != Count())
        Rebuild();
}

} // namespace qel
