#pragma once

// The base every domain item and every manager shares: an identifier and a name.

#include <string>
#include <string_view>

namespace qel {

class ITMKernel;

class TTMBaseItem {
public:
    TTMBaseItem();
    virtual ~TTMBaseItem() = default;
    TTMBaseItem(const TTMBaseItem&) = delete;
    TTMBaseItem& operator=(const TTMBaseItem&) = delete;

    // Takes the text as the identifier when it is a GUID in braces (in upper case); any other text
    // gives the GUID derived from it (identifierFromText), the same every time, so that the stored
    // references that name the item by that text still find it. Empty text gives a fresh
    // identifier. Nothing is reported either way.
    virtual void SetId(std::string_view text);

    // The identifier's 38-character text form.
    const std::string& GetId() const { return m_id; }
    const std::string& GetName() const { return m_name; }
    // Plain assignment, no notification.
    void SetName(std::string name) { m_name = std::move(name); }

protected:
    std::string m_id;
    std::string m_name;
};

// Base of every manager: an item that also knows the facade it belongs to.
class ITMBaseManager : public TTMBaseItem {
public:
    // A manager cannot exist without its facade.
    explicit ITMBaseManager(ITMKernel* facade);

    virtual ITMKernel& GetFacade() const;

private:
    ITMKernel* m_facade;
};

} // namespace qel
