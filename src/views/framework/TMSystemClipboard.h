#pragma once

// The model's clipboard on the system clipboard. A named format travels as the MIME type
// application/x-qt-windows-mime;value="<name>", the same on every platform, so copied tasks can be
// pasted between running copies.

#include "database/TMClipboard.h"

#include <QString>

namespace qel {

class TTMSystemClipboard final : public ITMClipboard {
public:
    bool HasFormat(std::string_view format) const override;
    std::vector<std::uint8_t> GetData(std::string_view format) const override;
    void SetData(std::string_view format, std::vector<std::uint8_t> data) override;

    static QString MimeType(std::string_view format);
};

} // namespace qel
