#pragma once

// Task rows dragged out of the task grid. The drag carries the identifiers of the selected tasks,
// one per line, under a MIME type of its own; a drop target (the category tree) acts on the task
// grid's selection and uses the identifiers only to recognise the drag. A resource dragged from the
// Resource Assignment Bar onto task rows carries its identifier under a type of its own.

#include <QByteArray>
#include <QLatin1StringView>
#include <QMimeData>
#include <string>
#include <vector>

namespace qel {

inline constexpr QLatin1StringView kTaskRowsMimeType{"application/x-qeltasks-task-rows"};
inline constexpr QLatin1StringView kResourceMimeType{"application/x-qeltasks-resource"};

inline QByteArray encodeTaskRows(const std::vector<std::string>& ids) {
    QByteArray data;
    for (const std::string& id : ids) {
        data.append(id.data(), static_cast<qsizetype>(id.size()));
        data.append('\n');
    }
    return data;
}

inline std::vector<std::string> decodeTaskRows(const QMimeData* mime) {
    std::vector<std::string> ids;
    if (!mime || !mime->hasFormat(kTaskRowsMimeType))
        return ids;
    const QByteArray data = mime->data(kTaskRowsMimeType);
    for (const QByteArray& line : data.split('\n'))
        if (!line.isEmpty())
            ids.push_back(line.toStdString());
    return ids;
}

} // namespace qel
