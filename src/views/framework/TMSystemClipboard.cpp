/*
 * Maps the model's named clipboard formats onto Qt's clipboard by wrapping each name in one MIME
 * type, so a write and a later read of the same name use the same key. GetData returns an empty
 * vector when the clipboard has no data or lacks that format.
 */
#include "views/framework/TMSystemClipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace qel {

QString TTMSystemClipboard::MimeType(std::string_view format) {
    return QStringLiteral("application/x-qt-windows-mime;value=\"%1\"")
        .arg(QString::fromUtf8(format.data(), static_cast<qsizetype>(format.size())));
}

bool TTMSystemClipboard::HasFormat(std::string_view format) const {
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    return data && data->hasFormat(MimeType(format));
}

std::vector<std::uint8_t> TTMSystemClipboard::GetData(std::string_view format) const {
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    if (!data)
        return {};
    const QByteArray bytes = data->data(MimeType(format));
    return {bytes.begin(), bytes.end()};
}

void TTMSystemClipboard::SetData(std::string_view format, std::vector<std::uint8_t> bytes) {
    auto data = std::make_unique<QMimeData>();
    data->setData(MimeType(format), QByteArray(reinterpret_cast<const char*>(bytes.data()),
                                               static_cast<qsizetype>(bytes.size())));
    // The clipboard takes ownership of the QMimeData, hence release(). The object replaces the
    // whole clipboard content, so each SetData call leaves exactly one format there.
    QGuiApplication::clipboard()->setMimeData(data.release());
}

} // namespace qel
