#pragma once

// The archive with the context record readers need: the direction, the format version of the data
// being read and the application kind byte of its header.

#include "storage/Arch.h"

namespace qel {

enum class EArchDirection : std::uint8_t { Reading = 0, Writing = 1 };

class TTMArch : public TArch {
public:
    explicit TTMArch(IByteStream& stream) : TArch(stream) {}

    // Setting the direction also forgets the version.
    void SetDirection(EArchDirection direction) {
        m_direction = direction;
        m_version = -1;
    }
    EArchDirection GetDirection() const { return m_direction; }
    bool IsWriting() const { return m_direction == EArchDirection::Writing; }

    std::int32_t GetVersion() const { return m_version; }
    void SetVersion(std::int32_t version) { m_version = version; }
    std::uint8_t GetApplicationKind() const { return m_applicationKind; }
    void SetApplicationKind(std::uint8_t kind) { m_applicationKind = kind; }

    // One-byte enumerations of a task (priority, status): encoded exactly like Byte.
    template <typename Enum>
    Enum ReadEnum() {
        return static_cast<Enum>(ReadByte());
    }
    template <typename Enum>
    void WriteEnum(Enum value) {
        WriteByte(static_cast<std::uint8_t>(value));
    }

private:
    EArchDirection m_direction = EArchDirection::Reading;
    std::int32_t m_version = -1;
    std::uint8_t m_applicationKind = 0;
};

} // namespace qel
