// The mail queue against a real SMTP server on 127.0.0.1 (tests/messaging/smtp_server.py): what
// arrives, in which order, over which connection, with which login and TLS, and how failures end.

#include "MessagingFixture.h"
#include "base/Text.h"
#include "exchange/CSVExport.h"
#include "exchange/TaskToHTML.h"
#include "messaging/TaskMails.h"

#include <chrono>
#include <gtest/gtest.h>
#include <memory>

namespace qel {
namespace {

using nlohmann::json;
using test::at;
using test::TServerProcess;
using Strings = std::vector<std::string>;

// Drops each carriage return that directly precedes a line feed, so "a\r\nb" becomes "a\nb"; a
// lone '\r', or one at the very end, is kept.
std::string unixLines(std::string text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i)
        if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n'))
            out += text[i];
    return out;
}

// The parts of a received message that are not containers, by content type.
std::vector<json> leafParts(const json& mail) {
    // A part is a container when its content type starts with "multipart/". The others keep their
    // order, so in a mixed mail index 0 is the plain text, 1 the HTML and 2 the attachment.
    std::vector<json> parts;
    for (const json& part : mail["parts"])
        if (part["content_type"].get<std::string>().rfind("multipart/", 0) != 0)
            parts.push_back(part);
    return parts;
}

// Lists every part, containers included, in the order the server recorded them.
Strings contentTypes(const json& mail) {
    Strings types;
    for (const json& part : mail["parts"])
        types.push_back(part["content_type"]);
    return types;
}

std::string header(const json& mail, const std::string& name) {
    return mail["headers"].contains(name) ? mail["headers"][name][0].get<std::string>()
                                          : std::string("<none>");
}

// Searches the undecoded header lines for one that starts with the name and ": ", which lets tests
// see encoded words and the exact separators as sent.
std::string rawHeader(const json& mail, const std::string& name) {
    for (const json& line : mail["raw_headers"]) {
        const std::string text = line;
        if (text.rfind(name + ": ", 0) == 0)
            return text;
    }
    return "<none>";
}

class SmtpTest : public test::MessagingFixture {
protected:
    // Bits combined with |: kTls hands the server a TLS folder and kAuth passes --auth.
    enum Flags { kPlain = 0, kTls = 1, kAuth = 2 };

    // Starts the server; the queue's settings point at it.
    void startServer(int flags) {
        Strings args = {"--outdir", inbox};
        if (flags & kTls)
            args.insert(args.end(), {"--tls-dir", tmp / "tls"});
        if (flags & kAuth)
            args.push_back("--auth");
        // The new server starts before the assignment stops the old one, if there is one.
        server = std::make_unique<TServerProcess>("smtp_server.py", args);
        settings.Port = server->port();
    }
    std::vector<json> mails() const { return test::receivedMails(inbox); }
    // Settings are applied right before each send, so changes a test makes to settings after
    // startServer take effect.
    ESendResult send() {
        queue.ApplySettings(settings);
        return queue.SendQueuedMail();
    }
    void queuePlain(const std::string& subject, const std::string& to = "ann@example.test") {
        // No Cc or Bcc and a two-line body, so the message stays plain 7-bit text.
        queue.QueueMail("", to, "", {"Line 1", "Line 2"}, subject);
    }

    // Lies inside tmp, which is constructed earlier as a fixture member, and is removed with it.
    std::string inbox = tmp / "inbox";
    std::unique_ptr<TServerProcess> server;
    // No login by default; the user and password are used only when AuthType asks for login. The
    // short timeouts keep failing tests quick.
    TSmtpSettings settings = [] {
        TSmtpSettings s;
        s.Host = "127.0.0.1";
        s.AuthType = satNone;
        s.User = "alice";
        s.Password = "secret";
        s.SenderName = "Team Lead";
        s.SenderEMail = "lead@example.test";
        s.ConnectTimeoutSeconds = 5;
        s.ReadTimeoutSeconds = 5;
        return s;
    }();
    // The queue reports to the recording host, so every status and message it gives ends up in
    // host.
    TMailQueue queue{host};
};

// A, B and C queued in that order arrive as C, B, A, and the same peer address on all three shows
// one connection.
TEST_F(SmtpTest, QueuedMessagesGoOutLastFirstOverOneConnection) {
    startServer(kPlain);
    queuePlain("A", "ann@example.test, Bob Brown <bob@example.test>");
    queuePlain("B");
    queuePlain("C");
    ASSERT_EQ(send(), ESendResult::Sent);

    const auto received = mails();
    ASSERT_EQ(received.size(), 3u);
    EXPECT_EQ(header(received[0], "Subject"), "C");
    EXPECT_EQ(header(received[1], "Subject"), "B");
    EXPECT_EQ(header(received[2], "Subject"), "A");
    for (const json& mail : received)
        EXPECT_EQ(mail["peer"], received[0]["peer"]) << "one connection for the whole send";

    const json& a = received[2];
    // The envelope keeps only the addresses, while the To header keeps the display name as
    // entered.
    EXPECT_EQ(a["rcpt_tos"], (Strings{"ann@example.test", "bob@example.test"}));
    EXPECT_EQ(rawHeader(a, "To"), "To: ann@example.test, Bob Brown <bob@example.test>");
    EXPECT_EQ(header(a, "Cc"), "<none>");
    EXPECT_EQ(header(a, "Bcc"), "<none>");
    EXPECT_EQ(header(a, "From"), "Team Lead <lead@example.test>");
    EXPECT_EQ(header(a, "Reply-To"), "Team Lead <lead@example.test>");
    EXPECT_EQ(a["mail_from"], "lead@example.test");
    EXPECT_EQ(contentTypes(a), Strings{"text/plain"});
    EXPECT_EQ(leafParts(a)[0]["text"], "Line 1\r\nLine 2\r\n");
    EXPECT_EQ(leafParts(a)[0]["transfer_encoding"], "7bit");
    EXPECT_TRUE(a["defects"].empty());

    EXPECT_EQ(host.progress.front(), "Sending message...");
    const std::string port = std::to_string(server->port());
    for (const std::string& status : {"SMTP: Connecting to 127.0.0.1:" + port + ".",
                                      std::string("SMTP: Connected."), std::string("SMTP: Disconnected.")})
        EXPECT_NE(std::find(host.progress.begin(), host.progress.end(), status), host.progress.end())
            << status;
    // The last progress text is empty, clearing the status once the send is over.
    EXPECT_EQ(host.progress.back(), "");
    EXPECT_GT(host.pumps, 0);
    EXPECT_EQ(queue.GetCount(), 0);
}

// Idle's only task is done, so Idle gets an information message instead of a mail; juergen's done
// task is left out and the open ones are listed by due date.
TEST_F(SmtpTest, ToDoListMailCarriesTheReportAndTheTasksAsCsv) {
    startServer(kPlain);
    ITMResource& juergen = resource("J\xC3\xBCrgen", "j@example.test");
    ITMResource& idle = resource("Idle", "idle@example.test");
    ITMTask& later = task("Later \"quoted\", with comma", at(2026, 3, 9, 8, 0));
    ITMTask& sooner = task("Sooner \xE2\x82\xAC", at(2026, 3, 3, 8, 0), tpHigh);
    sooner.SetNote({"first line", "second line"});
    ITMTask& done = task("Done already", at(2026, 3, 1), tpNormal, true);
    for (ITMTask* t : {&later, &sooner, &done})
        assign(*t, juergen);
    assign(done, idle);

    queue.ApplySettings(settings);
    // Resources are handled in the order given, so Idle's message is told before juergen's mail is
    // queued.
    ASSERT_EQ(SendToDoList(queue, assignments(), columns, {&idle, &juergen}, TEMailOptions{}),
              ESendResult::Sent);

    ASSERT_EQ(host.told.size(), 1u);
    EXPECT_EQ(host.told[0].kind, EMessageKind::Information);
    EXPECT_EQ(host.told[0].text, "No data to send for resource 'Idle',all task have been completed.");
    const auto received = mails();
    ASSERT_EQ(received.size(), 1u);
    const json& mail = received[0];
    EXPECT_EQ(header(mail, "Subject"), "To Do List for 'J\xC3\xBCrgen'");
    // Position 9 is just past "Subject: ", so the raw value starts with an encoded word.
    EXPECT_EQ(rawHeader(mail, "Subject").find("=?UTF-8?B?"), 9u);
    EXPECT_EQ(mail["rcpt_tos"], Strings{"j@example.test"});
    EXPECT_EQ(contentTypes(mail),
              (Strings{"multipart/mixed", "multipart/alternative", "text/plain", "text/html", "text/csv"}));

    // The done task is left out and sooner comes before later, the order the report and the CSV
    // must show.
    const TTaskRefList expected = {&sooner, &later};
    std::vector<std::string> lines;
    TTaskToHTML(columns).BuildDocument(lines, expected, "To Do List for 'J\xC3\xBCrgen'");
    const auto parts = leafParts(mail);
    // Line endings are evened out because the built lines and the received text may differ only in
    // carriage returns.
    EXPECT_EQ(unixLines(parts[1]["text"]), unixLines(joinLines(lines)));
    EXPECT_EQ(parts[1]["charset"], "utf-8");
    const std::string plain = parts[0]["text"];
    EXPECT_NE(plain.find("Sooner \xE2\x82\xAC"), std::string::npos) << plain;
    EXPECT_NE(plain.find("first line\r\nsecond line"), std::string::npos) << plain;

    EXPECT_EQ(parts[2]["disposition"], "attachment");
    // The "qel" prefix ties the attachment to the temporary files that tempFiles() counts later.
    EXPECT_EQ(parts[2]["filename"].get<std::string>().substr(0, 3), "qel");
    EXPECT_EQ(parts[2]["text"], tasksToCSVText(*facade.GetTaskManager(), &expected))
        << "the bytes arrive unchanged";
    const json& rows = mail["csv"];
    ASSERT_EQ(rows.size(), 3u);
    // Row 0 is the header row with 21 columns; the task rows follow in the same order as expected.
    EXPECT_EQ(rows[0].size(), 21u);
    EXPECT_EQ(rows[0][0], "id");
    EXPECT_EQ(rows[1][0], sooner.GetId());
    EXPECT_EQ(rows[1][1], "Sooner \xE2\x82\xAC");
    EXPECT_EQ(rows[2][1], "Later \"quoted\", with comma");
    EXPECT_TRUE(tempFiles().empty()) << "the attachment is deleted once sent";

    // With "AttachCSV" off the mail has the report only.
    TEMailOptions noCsv;
    noCsv.AttachCSV = false;
    // The settings applied above still hold, so this send uses the same server.
    ASSERT_EQ(SendToDoList(queue, assignments(), columns, {&juergen}, noCsv), ESendResult::Sent);
    ASSERT_EQ(mails().size(), 2u);
    EXPECT_EQ(contentTypes(mails()[1]), (Strings{"multipart/alternative", "text/plain", "text/html"}));
}

TEST_F(SmtpTest, TaskMailsGoToEachAssignedResourceWithTheSelectionsSubject) {
    startServer(kPlain);
    queue.ApplySettings(settings);
    ITMResource& r = resource("R", "r@example.test");
    ITMResource& s = resource("S", "s@example.test");
    ITMTask& first = task("First", at(2026, 3, 5, 9, 0));
    ITMTask& second = task("Second", at(2026, 3, 6, 9, 0));
    ITMTask& third = task("Third", at(2026, 3, 7, 9, 0));
    assign(first, r);
    assign(second, r);
    assign(third, s);
    // Default options, whose list subject becomes "Tasks info(2)" for two tasks.
    TEMailOptions options;

    // Two tasks of R: one message to R with the list subject and a table.
    ASSERT_EQ(SendTaskToResources(queue, assignments(), columns, {&first, &second}, options),
              ESendResult::Sent);
    // One task: its card under the one-task subject.
    ASSERT_EQ(SendTaskToResources(queue, assignments(), columns, {&second}, options), ESendResult::Sent);
    // Three tasks, one of them S's: S gets a card for it under the list subject with the count 3.
    options.SubjectTaskList = "%TaskName% (%TaskCount%)";
    ASSERT_EQ(SendTaskToResources(queue, assignments(), columns, {&first, &third, &second}, options),
              ESendResult::Sent);

    const auto received = mails();
    ASSERT_EQ(received.size(), 4u);
    // leafParts index 1 is the HTML part of the plain/HTML alternative.
    auto html = [](const json& mail) { return leafParts(mail)[1]["text"].get<std::string>(); };
    EXPECT_EQ(received[0]["rcpt_tos"], Strings{"r@example.test"});
    EXPECT_EQ(header(received[0], "Subject"), "Tasks info(2)");
    EXPECT_NE(html(received[0]).find("<table border=\"1\""), std::string::npos);
    EXPECT_NE(html(received[0]).find("<h3>Tasks Info</h3>"), std::string::npos);
    // The one-task subject is the task's name and its due date as formatted under the fixture's
    // format settings.
    EXPECT_EQ(header(received[1], "Subject"), "Second, 06/03/2026");
    EXPECT_NE(html(received[1]).find("<table border=\"0\""), std::string::npos);
    // The last send queued R then S (identifier order) and sent them last first.
    const bool sFirst = s.GetId() > r.GetId();
    // When S has the higher identifier, it was queued last and therefore arrives first, at index
    // 2.
    const json& toS = received[sFirst ? 2 : 3];
    const json& toR = received[sFirst ? 3 : 2];
    EXPECT_EQ(toS["rcpt_tos"], Strings{"s@example.test"});
    // %TaskName% stays literal in the list subject, and %TaskCount% is the whole selection of 3,
    // not S's single task.
    EXPECT_EQ(header(toS, "Subject"), "%TaskName% (3)");
    EXPECT_NE(html(toS).find("<table border=\"0\""), std::string::npos);
    EXPECT_NE(html(toS).find("Third"), std::string::npos);
    EXPECT_EQ(toR["rcpt_tos"], Strings{"r@example.test"});
    EXPECT_NE(html(toR).find("<table border=\"1\""), std::string::npos);
}

TEST_F(SmtpTest, ReminderNoticeIsPlainTextToEveryAddress) {
    startServer(kPlain);
    ITMTask& t = task("Pay rent", at(2026, 3, 5, 9, 0));
    t.SetNote({"IBAN on the fridge", "Caf\xC3\xA9 receipts too"});
    // The semicolon-separated reminder addresses become a comma-separated To line.
    t.SetReminderEMail("me@example.test;you@example.test");
    QueueReminderMail(queue, t);
    // A task with no reminder addresses queues nothing, as the count of 1 confirms.
    QueueReminderMail(queue, task("No addresses", at(2026, 3, 5)));
    ASSERT_EQ(queue.GetCount(), 1);
    ASSERT_EQ(send(), ESendResult::Sent);
    const auto received = mails();
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0]["rcpt_tos"], (Strings{"me@example.test", "you@example.test"}));
    EXPECT_EQ(rawHeader(received[0], "To"), "To: me@example.test, you@example.test");
    EXPECT_EQ(header(received[0], "Subject"), "Reminder: Work\\Pay rent (Due on: 05/03/2026 09:00:00)");
    EXPECT_EQ(contentTypes(received[0]), Strings{"text/plain"});
    // The note's non-ASCII character makes the body quoted-printable, where the ASCII-only mail of
    // the first test went out as 7bit.
    EXPECT_EQ(leafParts(received[0])[0]["transfer_encoding"], "quoted-printable");
    EXPECT_EQ(leafParts(received[0])[0]["text"], "IBAN on the fridge\r\nCaf\xC3\xA9 receipts too\r\n");
}

TEST_F(SmtpTest, LoginAfterStartTlsIsVerifiedAgainstTheGivenCa) {
    startServer(kTls | kAuth);
    settings.AuthType = satLoginTLS;
    // ca.pem is looked for in the folder given to the server with --tls-dir.
    settings.CAFile = tmp / "tls/ca.pem";
    queuePlain("Secure");
    ASSERT_EQ(send(), ESendResult::Sent) << queue.GetLastError();
    const auto received = mails();
    ASSERT_EQ(received.size(), 1u);
    EXPECT_TRUE(received[0]["tls"]);
    EXPECT_EQ(received[0]["login"]["user"], "alice");
    EXPECT_EQ(received[0]["login"]["mechanism"], "LOGIN");
    EXPECT_NE(std::find(host.progress.begin(), host.progress.end(), "SMTP: Switching to TLS."),
              host.progress.end());

    // "Login" never switches to TLS, even where the server offers it.
    settings.AuthType = satLogin;
    // Settings are applied again inside send(), so the changed AuthType takes effect.
    queuePlain("Plain login");
    ASSERT_EQ(send(), ESendResult::Sent) << queue.GetLastError();
    ASSERT_EQ(mails().size(), 2u);
    EXPECT_FALSE(mails()[1]["tls"]);
    EXPECT_EQ(mails()[1]["login"]["mechanism"], "LOGIN");

    // Without the test CA the server's certificate is not trusted.
    settings.AuthType = satLoginTLS;
    settings.CAFile.clear();
    queuePlain("Untrusted");
    EXPECT_EQ(send(), ESendResult::Failed);
    // The untrusted send adds nothing to the inbox.
    EXPECT_EQ(mails().size(), 2u);
}

TEST_F(SmtpTest, FailuresAreReportedAndDiscardTheQueue) {
    // hang starts the server with --hang, dead uses a closed port with no server at all, and
    // errorPart must appear in GetLastError; an empty errorPart matches any text.
    struct Case {
        const char* what;
        int flags;
        int auth;
        const char* password;
        bool hang;
        bool dead;
        const char* errorPart;
    };
    const Case cases[] = {
        {"closed port", kPlain, satNone, "secret", false, true, ""},
        {"refused login", kAuth, satLogin, "wrong", false, false, "535"},
        {"no STARTTLS offered", kAuth, satLoginTLS, "secret", false, false, "STARTTLS"},
        {"server that never answers", kPlain, satNone, "secret", true, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Stops the previous case's server before this case starts its own.
        server.reset();
        if (c.hang)
            server = std::make_unique<TServerProcess>("smtp_server.py", Strings{"--hang"});
        else if (!c.dead)
            startServer(c.flags);
        settings.Port = c.dead ? test::closedPort() : server->port();
        settings.AuthType = c.auth;
        settings.Password = c.password;
        // A 2-second read timeout lets the hanging case end well inside the 15-second limit
        // checked below.
        settings.ReadTimeoutSeconds = 2;
        // Clears all recorded state, including any whilePumping action, from the previous case.
        host = {};
        ITMResource& r = resource("R", "r@example.test");
        assign(task("T", at(2026, 3, 4)), r);
        // Queued before the failing send, so a count of 0 afterwards shows that a failure discards
        // the whole queue, not just the new message.
        queuePlain("Earlier message");

        const auto started = std::chrono::steady_clock::now();
        queue.ApplySettings(settings);
        EXPECT_EQ(SendToDoList(queue, assignments(), columns, {&r}, TEMailOptions{}), ESendResult::Failed);
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(15));

        ASSERT_EQ(host.told.size(), 1u);
        EXPECT_EQ(host.told[0].kind, EMessageKind::Error);
        const std::string& text = host.told[0].text;
        // Tell text is "Error while trying to send email.\r(", the last error, then the fixed
        // ending below.
        EXPECT_EQ(text.rfind("Error while trying to send email.\r(", 0), 0u) << text;
        EXPECT_NE(text.find(queue.GetLastError()), std::string::npos);
        EXPECT_NE(queue.GetLastError().find(c.errorPart), std::string::npos) << queue.GetLastError();
        const std::string ending = ")\rThe error can occur with failing internet connections or wrong SMTP "
                                   "options(Tools->Options->SMTP).";
        // std::min keeps substr in range when the text is shorter than the ending.
        EXPECT_EQ(text.substr(text.size() - std::min(text.size(), ending.size())), ending);
        EXPECT_EQ(host.progress.back(), "");
        EXPECT_EQ(queue.GetCount(), 0);
        EXPECT_TRUE(tempFiles().empty());
        // The closed port has no server, and the hanging server is started without --outdir, so
        // the inbox is only checked in the other cases.
        if (!c.dead && !c.hang) {
            EXPECT_TRUE(mails().empty());
        }
        if (c.hang) {
            // While the network blocks, the window is let repaint, not only at status changes.
            EXPECT_GE(host.pumps, static_cast<int>(host.progress.size()) + 2);
        }
    }
}

TEST_F(SmtpTest, ASendStartedDuringASendIsTurnedAwayAndItsMessageGoesOutOverTheSameConnection) {
    startServer(kPlain);
    queuePlain("First");
    ESendResult nested = ESendResult::Sent;
    // Runs at the first event pump during the outer send: it queues a second mail and tries a
    // nested send on the same queue.
    host.whilePumping = [&] {
        queuePlain("Queued meanwhile");
        nested = queue.SendQueuedMail();
    };
    ASSERT_EQ(send(), ESendResult::Sent);
    // The nested call is turned away as Busy instead of opening a second connection.
    EXPECT_EQ(nested, ESendResult::Busy);
    const auto received = mails();
    ASSERT_EQ(received.size(), 2u);
    // Both were queued before the first was handed over: the last queued goes first.
    EXPECT_EQ(header(received[0], "Subject"), "Queued meanwhile");
    EXPECT_EQ(header(received[1], "Subject"), "First");
    // The same peer shows that the mail queued meanwhile used the outer send's connection.
    EXPECT_EQ(received[0]["peer"], received[1]["peer"]);
}

TEST_F(SmtpTest, TestMessageGoesFromTheSenderToTheSender) {
    startServer(kAuth);
    settings.AuthType = satLogin;
    Strings statuses;
    // Goes straight from settings rather than through the queue, with one callback for status
    // texts and one for processing events.
    const auto ok = SendTestMessage(
        settings, [&](std::string_view s) { statuses.emplace_back(s); }, [] {});
    EXPECT_TRUE(ok.Ok);
    EXPECT_EQ(ok.Text, "OK");
    const auto received = mails();
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0]["rcpt_tos"], Strings{"lead@example.test"});
    EXPECT_EQ(header(received[0], "From"), "Team Lead <lead@example.test>");
    EXPECT_EQ(header(received[0], "Subject"), "Subject");
    EXPECT_EQ(leafParts(received[0])[0]["text"], "Test Message\r\n");
    // The last status is "Disconnected." without the "SMTP: " prefix seen in the queue's progress
    // texts.
    EXPECT_EQ(statuses.back(), "Disconnected.");

    settings.Password = "wrong";
    const auto refused = SendTestMessage(
        settings, [](std::string_view) {}, [] {});
    EXPECT_FALSE(refused.Ok);
    EXPECT_NE(refused.Text.find("535"), std::string::npos) << refused.Text;
    // The refused login adds no mail, so the inbox still holds only the first one.
    EXPECT_EQ(mails().size(), 1u);
}

} // namespace
} // namespace qel
