#pragma once

// The outgoing-mail queue. Every feature that sends mail first queues complete messages and then
// asks for the queue to be sent; one send opens one SMTP connection, hands the queued messages to
// the server from the last queued to the first, and closes it. The queue owns its messages and
// their attachment files: an attachment is deleted once its message has been sent, or when the
// message is discarded after a failure.

#include "messaging/MessagingHost.h"
#include "messaging/SmtpClient.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace qel {

// One queued message.
struct TEMailMsgInfo {
    std::string Subject;
    std::vector<std::string> Body;
    // One address or several separated by commas.
    std::string Recipient;
    // Not empty ("-" by convention): the body is HTML; empty: plain text.
    std::string HtmlMarker;
    // A file to attach (deleted after use), or empty.
    std::string Attachment;
};

enum class ESendResult {
    Sent,          // every message was handed to the server
    NothingToSend, // the queue was empty
    Busy,          // another network operation is running; the queue is kept for the next send
    NotConfigured, // no SMTP host: the warning was shown and the queue emptied
    Failed,        // the error box was shown and the messages not yet sent were discarded
};

inline constexpr std::string_view kSmtpNotConfiguredMessage =
    "You need to fill SMTP Options (Tools->Options->SMTP), before sending email.";

class TMailQueue {
public:
    explicit TMailQueue(IMessagingHost& host) : m_host(host) {}
    // Deletes the attachments of messages never sent.
    ~TMailQueue();
    TMailQueue(const TMailQueue&) = delete;
    TMailQueue& operator=(const TMailQueue&) = delete;

    // The SMTP settings used by the next send.
    void ApplySettings(const TSmtpSettings& settings) { m_settings = settings; }
    const TSmtpSettings& GetSettings() const { return m_settings; }
    IMessagingHost& GetHost() const { return m_host; }

    // Appends a message with copies of the values.
    void QueueMail(const std::string& htmlMarker, const std::string& recipient, const std::string& attachment,
                   const std::vector<std::string>& body, const std::string& subject);

    // Sends the queue over one connection. Status changes are shown as "SMTP: " + the client's text;
    // failures are shown in an error box (see ESendResult). Messages queued while the send runs
    // (from a command the user starts meanwhile) go out over the same connection.
    ESendResult SendQueuedMail();

    bool IsSending() const { return m_sending; }
    int GetCount() const { return static_cast<int>(m_messages.size()); }
    const TEMailMsgInfo& GetMessage(int index) const {
        return m_messages.at(static_cast<std::size_t>(index));
    }
    // Discards every message and deletes its attachment.
    void Clear();
    // The error text of the last failed send.
    const std::string& GetLastError() const { return m_lastError; }

private:
    IMessagingHost& m_host;
    TSmtpSettings m_settings;
    std::vector<TEMailMsgInfo> m_messages;
    bool m_sending = false;
    std::string m_lastError;
};

// The message a queued entry becomes (sender and reply-to from the settings).
TMailMessage mailMessageOf(const TEMailMsgInfo& info, const TSmtpSettings& settings);

struct TTestMessageResult {
    bool Ok = false;
    // "OK", or the error's own text.
    std::string Text;
};

// The options dialog's test message, with a client of its own and the values being edited: from the
// sender to the sender, subject "Subject", the plain body "Test Message". Every client status goes
// to onStatus as it changes; onIdle runs while the network blocks. Nothing is shown in a box.
TTestMessageResult SendTestMessage(const TSmtpSettings& settings,
                                   const std::function<void(std::string_view)>& onStatus,
                                   const std::function<void()>& onIdle);

} // namespace qel
