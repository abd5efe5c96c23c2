/*
 * Turns queued mail into sent mail. Messages are stored as TEMailMsgInfo records, and
 * SendQueuedMail turns each into a TMailMessage with mailMessageOf and hands them all over one
 * TSmtpClient connection. A TTransferGuard and the m_sending flag keep a second send from starting
 * while one runs, because the client's status and idle callbacks let the host process pending
 * events. Attachment files are deleted as each message is sent, and on every path that discards
 * messages. SendTestMessage uses the same client for one fixed message and never touches a queue.
 */
#include "messaging/MailQueue.h"

#include "base/Text.h"
#include "messaging/TempFile.h"
#include "messaging/TransferGuard.h"

#include <exception>

namespace qel {

namespace {

// Builds the error box text: its lines are separated by lone CR characters, and the client's error
// text sits between the parentheses.
std::string sendErrorMessage(std::string_view error) {
    return "Error while trying to send email.\r(" + std::string(error) +
           ")\rThe error can occur with failing internet connections or wrong SMTP "
           "options(Tools->Options->SMTP).";
}

void discard(std::vector<TEMailMsgInfo>& messages) {
    for (const TEMailMsgInfo& message : messages)
        removeFileQuietly(message.Attachment);
    messages.clear();
}

} // namespace

TMailQueue::~TMailQueue() {
    discard(m_messages);
}

void TMailQueue::QueueMail(const std::string& htmlMarker, const std::string& recipient,
                           const std::string& attachment, const std::vector<std::string>& body,
                           const std::string& subject) {
    // The parameters come in a different order from the struct's fields, so the braced list puts
    // them back into field order.
    m_messages.push_back(TEMailMsgInfo{subject, body, recipient, htmlMarker, attachment});
}

void TMailQueue::Clear() {
    discard(m_messages);
}

TMailMessage mailMessageOf(const TEMailMsgInfo& info, const TSmtpSettings& settings) {
    TMailMessage message;
    message.From = TMailAddress{settings.SenderName, settings.SenderEMail};
    message.Recipients = info.Recipient;
    message.Subject = info.Subject;
    message.Body = joinLines(info.Body);
    // Any non-empty marker makes the message HTML, not only "-".
    message.IsHtml = !info.HtmlMarker.empty();
    message.AttachmentPath = info.Attachment;
    return message;
}

ESendResult TMailQueue::SendQueuedMail() {
    // An empty queue returns before the guard is taken, so it reports NothingToSend even while
    // another transfer runs.
    if (m_messages.empty())
        return ESendResult::NothingToSend;
    TTransferGuard guard;
    // m_sending catches a call made again from the host's event processing during this same send;
    // both Busy cases leave the queue untouched.
    if (!guard.Acquired() || m_sending)
        return ESendResult::Busy;
    if (m_settings.Host.empty()) {
        m_host.Tell(EMessageKind::Warning, kSmtpNotConfiguredMessage);
        // Clear also deletes the attachments of the discarded messages.
        Clear();
        return ESendResult::NotConfigured;
    }

    m_sending = true;
    m_lastError.clear();
    std::vector<TEMailMsgInfo> batch;
    TSmtpClient client;
    client.ApplySettings(m_settings);
    client.SetOnStatus([this](std::string_view text) {
        m_host.ShowProgress("SMTP: " + std::string(text));
        m_host.ProcessPendingEvents();
    });
    client.SetOnIdle([this] { m_host.ProcessPendingEvents(); });
    try {
        m_host.ShowProgress("Sending message...");
        client.Connect();
        while (!m_messages.empty()) {
            // Messages queued by callbacks during the sends land in the emptied m_messages and are
            // sent by the next pass of the outer loop. The clear is needed because a moved-from
            // vector is only guaranteed to be valid, not empty.
            batch = std::move(m_messages);
            m_messages.clear();
            // The last queued message goes first.
            while (!batch.empty()) {
                client.Send(mailMessageOf(batch.back(), m_settings));
                // The attachment is deleted only after Send returns. A message whose send throws
                // therefore keeps its file until the catch discards the batch.
                removeFileQuietly(batch.back().Attachment);
                batch.pop_back();
            }
        }
        client.Disconnect();
    } catch (const std::exception& e) {
        m_lastError = e.what();
        // At this point batch holds the failed message and the ones not yet sent, and m_messages
        // holds any queued meanwhile; both lose their attachments.
        discard(batch);
        discard(m_messages);
        client.Disconnect();
        m_sending = false;
        m_host.Tell(EMessageKind::Error, sendErrorMessage(m_lastError));
        m_host.ShowProgress("");
        return ESendResult::Failed;
    }
    m_sending = false;
    m_host.ShowProgress("");
    return ESendResult::Sent;
}

TTestMessageResult SendTestMessage(const TSmtpSettings& settings,
                                   const std::function<void(std::string_view)>& onStatus,
                                   const std::function<void()>& onIdle) {
    // Only the guard is checked here; no queue's m_sending flag is consulted.
    TTransferGuard guard;
    if (!guard.Acquired())
        return {false, "Another network operation is running."};
    TSmtpClient client;
    client.ApplySettings(settings);
    client.SetOnStatus(onStatus);
    client.SetOnIdle(onIdle);
    TMailMessage message;
    message.From = TMailAddress{settings.SenderName, settings.SenderEMail};
    // The test goes from the sender's address to that same address.
    message.Recipients = settings.SenderEMail;
    message.Subject = "Subject";
    message.Body = "Test Message";
    try {
        client.Connect();
        client.Send(message);
        client.Disconnect();
    } catch (const std::exception& e) {
        client.Disconnect();
        return {false, e.what()};
    }
    return {true, "OK"};
}

} // namespace qel
