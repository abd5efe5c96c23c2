#include "views/framework/StatusImages.h"

#include "model/TMInterface.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPolygonF>
#include <array>

namespace qel {

namespace {

constexpr int kSize = 16;

// A round badge in the state's colour, with its sign drawn in white.
void badge(QPainter& p, const QColor& color) {
    p.setPen(QPen(color.darker(150), 1));
    p.setBrush(color);
    p.drawEllipse(QRectF(1.5, 1.5, 13, 13));
    p.setPen(QPen(Qt::white, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
}

void draw(QPainter& p, std::uint8_t status) {
    switch (status) {
    case tsCreated: // an empty sheet with a star of newness
        p.setPen(QPen(QColor(0x70, 0x70, 0x70), 1));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(3.5, 1.5, 9, 13));
        p.setPen(QPen(QColor(0x4a, 0x90, 0xd9), 1.2));
        p.drawLine(QPointF(5.5, 5.5), QPointF(10.5, 5.5));
        p.drawLine(QPointF(5.5, 8.5), QPointF(10.5, 8.5));
        p.drawLine(QPointF(5.5, 11.5), QPointF(8.5, 11.5));
        break;
    case tsOpen: // a blue badge with a "play" triangle: work goes on
        badge(p, QColor(0x3b, 0x7d, 0xd8));
        p.setBrush(Qt::white);
        p.drawPolygon(QPolygonF({QPointF(6.5, 5), QPointF(11, 8), QPointF(6.5, 11)}));
        break;
    case tsWaiting: // a yellow clock face
        badge(p, QColor(0xe0, 0xa8, 0x00));
        p.drawLine(QPointF(8, 8), QPointF(8, 4.5));
        p.drawLine(QPointF(8, 8), QPointF(10.8, 9.6));
        break;
    case tsPutOnHold: // an orange "pause"
        badge(p, QColor(0xe0, 0x6c, 0x1a));
        p.drawLine(QPointF(6.3, 5.2), QPointF(6.3, 10.8));
        p.drawLine(QPointF(9.7, 5.2), QPointF(9.7, 10.8));
        break;
    case tsCancelled: // a red cross
        badge(p, QColor(0xc8, 0x2a, 0x2a));
        p.drawLine(QPointF(5.5, 5.5), QPointF(10.5, 10.5));
        p.drawLine(QPointF(10.5, 5.5), QPointF(5.5, 10.5));
        break;
    case tsOk: // a green tick
        badge(p, QColor(0x2e, 0x9b, 0x3e));
        p.drawPolyline(QPolygonF({QPointF(4.8, 8.3), QPointF(7.2, 10.6), QPointF(11.3, 5.6)}));
        break;
    default:
        break;
    }
}

} // namespace

QIcon StatusImage(std::uint8_t status) {
    if (status > tsOk || !qGuiApp)
        return {};
    // Drawn once per process, on first use (a pixmap needs the application object).
    static std::array<QIcon, tsOk + 1> icons;
    if (icons[0].isNull()) {
        for (std::uint8_t state = tsCreated; state <= tsOk; ++state) {
            QPixmap pixmap(kSize, kSize);
            pixmap.fill(Qt::transparent);
            QPainter painter(&pixmap);
            painter.setRenderHint(QPainter::Antialiasing);
            draw(painter, state);
            painter.end();
            icons[state] = QIcon(pixmap);
        }
    }
    return icons[status];
}

} // namespace qel
