#pragma once

// The clipboard as the model sees it: named formats holding byte blocks. The GUI puts the blocks on
// the system clipboard; tests and the command-line companion use the in-memory one.

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace qel {

// The private format of copied tasks.
inline constexpr std::string_view kTaskClipboardFormat = "Qel Taskpad Data";

class ITMClipboard {
public:
    virtual ~ITMClipboard() = default;
    virtual bool HasFormat(std::string_view format) const = 0;
    // The block of the format; empty when the clipboard does not hold it.
    virtual std::vector<std::uint8_t> GetData(std::string_view format) const = 0;
    // Empties the clipboard and puts the block on it.
    virtual void SetData(std::string_view format, std::vector<std::uint8_t> data) = 0;
};

class TTMMemoryClipboard final : public ITMClipboard {
public:
    bool HasFormat(std::string_view format) const override { return m_format == format; }
    std::vector<std::uint8_t> GetData(std::string_view format) const override {
        return HasFormat(format) ? m_data : std::vector<std::uint8_t>{};
    }
    void SetData(std::string_view format, std::vector<std::uint8_t> data) override {
        m_format = std::string(format);
        m_data = std::move(data);
    }

private:
    std::string m_format;
    std::vector<std::uint8_t> m_data;
};

} // namespace qel
