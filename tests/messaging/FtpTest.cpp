// FTP publishing against a real FTP server on 127.0.0.1 (tests/messaging/ftp_server.py), with the
// notices going to the SMTP test server: pages, names, directory, transfer type, failures, and the
// login sequence of every proxy method.

#include "MessagingFixture.h"
#include "base/Text.h"
#include "exchange/TaskToHTML.h"
#include "messaging/TaskMails.h"
#include "messaging/UploadQueue.h"
#include "storage/AtomicFile.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <memory>

namespace qel {
namespace {

using nlohmann::json;
using test::at;
using test::TServerProcess;
using Strings = std::vector<std::string>;

class FtpTest : public test::MessagingFixture {
protected:
    // The FTP server stores uploads under ftpRoot and logs each command it receives. It is also
    // given the host name that the proxy cases use as their target.
    FtpTest() {
        ftp = std::make_unique<TServerProcess>(
            "ftp_server.py", Strings{"--root", ftpRoot, "--target-host", "ftp.example.test"});
        settings.Port = ftp->port();
        smtpSettings.Host = "127.0.0.1";
        smtpSettings.AuthType = satNone;
        smtpSettings.SenderEMail = "lead@example.test";
        smtpSettings.ReadTimeoutSeconds = 5;
    }

    // The SMTP server is started only by tests that send notices. It writes each received mail
    // into inbox.
    void startSmtp() {
        smtp = std::make_unique<TServerProcess>("smtp_server.py", Strings{"--outdir", inbox});
        smtpSettings.Port = smtp->port();
    }
    // Settings are applied on every call, so each test can edit settings and smtpSettings before
    // publishing.
    TPublishResult publish(const TResourceRefList& resources) {
        uploads.ApplySettings(settings);
        mails.ApplySettings(smtpSettings);
        return PublishToDoLists(uploads, mails, assignments(), columns, resources);
    }
    // The commands the FTP server received since the last call.
    Strings newCommands() {
        const Strings all = splitLines(test::readFile(ftpRoot + "/commands.log"));
        Strings fresh(all.begin() + static_cast<std::ptrdiff_t>(std::min(seen, all.size())), all.end());
        seen = all.size();
        return fresh;
    }
    // The page file the server stored, or "<missing>".
    std::string stored(const std::string& relative) const {
        // The server keeps each user's files under a folder named after the login, here "alice".
        const std::string path = ftpRoot + "/alice/" + relative;
        return std::filesystem::exists(path) ? test::readFile(path) : "<missing>";
    }
    std::string pageText(ITMResource& r) {
        std::vector<std::string> lines;
        // This builds the page from the same resource, tasks and columns as PublishToDoLists, so a
        // stored upload can be compared with it line by line.
        TTaskToHTML(columns).BuildDocument(lines, ToDoListOf(assignments(), r), ToDoListTitle(r));
        std::string text;
        for (const std::string& line : lines)
            text += line + "\n";
        return text;
    }

    // A page to upload, named so that nothing mistakes it for a temporary file of the program.
    std::string createTempFileFor(int type) {
        // Each proxy type gets its own file name and content, so the stored page shows which case
        // uploaded it.
        const std::string path = tmp / ("page" + std::to_string(type) + ".html");
        writeFileAtomically(path, "page of " + std::to_string(type) + "\n");
        return path;
    }

    std::string ftpRoot = tmp / "ftp";
    std::string inbox = tmp / "inbox";
    std::unique_ptr<TServerProcess> ftp;
    std::unique_ptr<TServerProcess> smtp;
    // Both timeouts are kept at five seconds so a broken exchange fails the test instead of
    // hanging it.
    TFtpSettings settings = [] {
        TFtpSettings s;
        s.Host = "127.0.0.1";
        s.User = "alice";
        s.Password = "secret";
        s.Outdir = "www";
        s.HTTPAdress = "http://example.test/todo";
        s.ConnectTimeoutSeconds = 5;
        s.ReadTimeoutSeconds = 5;
        return s;
    }();
    TSmtpSettings smtpSettings;
    // Both queues share the fixture's host, which records the progress lines, messages and errors
    // they report.
    TUploadQueue uploads{host};
    TMailQueue mails{host};
    std::size_t seen = 0;
};

// True when the expected commands occur in this order among the commands.
::testing::AssertionResult inOrder(const Strings& commands, const Strings& expected) {
    std::size_t next = 0;
    for (const std::string& command : commands)
        if (next < expected.size() && command == expected[next])
            ++next;
    if (next == expected.size())
        return ::testing::AssertionSuccess();
    std::string all;
    for (const std::string& c : commands)
        all += "\n  " + c;
    return ::testing::AssertionFailure() << "missing '" << expected[next] << "' in:" << all;
}

TEST_F(FtpTest, PublishesOnePagePerResourceAndMailsWhereItIs) {
    startSmtp();
    ITMResource& idle = resource("Idle", "idle@example.test");
    ITMResource& smith = resource("Smith, J. (QA)", "smith@example.test");
    ITMResource& jdoe = resource("Whoever", "jdoe@example.test", "jdoe");
    assign(task("Finished", at(2026, 3, 1), tpNormal, true), idle);
    assign(task("Write <report> & \"summary\"", at(2026, 3, 4, 12, 0)), smith);
    assign(task("Review", at(2026, 3, 3, 9, 0)), smith);
    assign(task("Deploy", at(2026, 3, 6)), jdoe);

    const TPublishResult result = publish({&idle, &smith, &jdoe});
    EXPECT_EQ(result.Upload, EUploadResult::Uploaded) << uploads.GetLastError();
    EXPECT_EQ(result.Notices, ESendResult::Sent);
    ASSERT_EQ(host.told.size(), 1u);
    // Idle's only task is completed, so no page is uploaded or mailed for Idle. A message is told
    // to the host instead.
    EXPECT_EQ(host.told[0].text, "No data to send for resource 'Idle',all task have been completed.");

    // Characters in the display name that are not letters or digits become underscores. With a
    // login name set, as for jdoe, the page is named after the login.
    EXPECT_EQ(stored("www/Smith__J___QA_.html"), pageText(smith));
    EXPECT_EQ(stored("www/jdoe.html"), pageText(jdoe));
    EXPECT_EQ(test::filesIn(ftpRoot + "/alice/www"), (Strings{"Smith__J___QA_.html", "jdoe.html"}));
    const Strings commands = newCommands();
    EXPECT_TRUE(inOrder(commands, {"USER alice", "PASS secret", "CWD www", "TYPE A",
                                   "STOR Smith__J___QA_.html", "STOR jdoe.html", "QUIT"}));
    // Both pages go over one connection, which logs in once and changes directory once.
    EXPECT_EQ(std::count(commands.begin(), commands.end(), "USER alice"), 1) << "one connection";
    EXPECT_EQ(std::count(commands.begin(), commands.end(), "CWD www"), 1);
    EXPECT_TRUE(tempFiles().empty());
    EXPECT_EQ(host.progress.front(), "Putting data to ftp...");
    EXPECT_NE(std::find(host.progress.begin(), host.progress.end(), "FTP: Connected."), host.progress.end());
    EXPECT_TRUE(host.errors.empty());

    const auto notices = test::receivedMails(inbox);
    ASSERT_EQ(notices.size(), 2u);
    const json& toSmith = notices[1]; // queued first, sent last
    EXPECT_EQ(toSmith["rcpt_tos"], Strings{"smith@example.test"});
    EXPECT_EQ(toSmith["headers"]["Subject"][0], "To Do List for 'Smith, J. (QA)' has been updated");
    ASSERT_EQ(toSmith["parts"].size(), 1u);
    EXPECT_EQ(toSmith["parts"][0]["content_type"], "text/plain");
    EXPECT_EQ(toSmith["parts"][0]["text"], "Click to link below for view your new to do "
                                           "list:\r\nhttp://example.test/todo/Smith__J___QA_.html\r\n");
    EXPECT_EQ(notices[0]["rcpt_tos"], Strings{"jdoe@example.test"});
}

TEST_F(FtpTest, AnEmptyOutdirUploadsIntoTheLoginDirectory) {
    // With no outdir, the upload must not send any CWD. The page lands in alice's login folder.
    settings.Outdir = "";
    settings.SendNotify = false;
    ITMResource& r = resource("Ann", "ann@example.test", "ann");
    assign(task("T", at(2026, 3, 4)), r);
    EXPECT_EQ(publish({&r}).Upload, EUploadResult::Uploaded) << uploads.GetLastError();
    EXPECT_EQ(stored("ann.html"), pageText(r));
    const Strings commands = newCommands();
    EXPECT_TRUE(inOrder(commands, {"USER alice", "TYPE A", "STOR ann.html"}));
    for (const std::string& command : commands)
        EXPECT_NE(command.rfind("CWD", 0), 0u) << command;
    EXPECT_EQ(mails.GetCount(), 0);
}

TEST_F(FtpTest, ARelativeOutdirStartsAtTheLoginFolderAndAnAbsoluteOneAtTheRoot) {
    // carol's session starts in /home/carol of her file system (ROOT/site). /pub exists too, so a
    // relative folder taken from the root would be found there instead of failing. Behind an FTP
    // proxy the first login is the proxy's, whose folder is "/".
    const std::string site = ftpRoot + "/site";
    const struct {
        const char* outdir;
        int proxyType;      // -1: no proxy
        const char* folder; // where the pages must land, under ROOT/site
    } cases[] = {
        {"pub", -1, "/home/carol/pub"},
        {"news/daily", -1, "/home/carol/news/daily"},
        {"/srv/pub", -1, "/srv/pub"},
        {"pub", fptTransparent, "/home/carol/pub"},
        {"news/daily", fptOpen, "/home/carol/news/daily"},
        {"/srv/pub", fptUserSite, "/srv/pub"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.outdir) + ", proxy type " + std::to_string(c.proxyType));
        settings.User = "carol";
        settings.Outdir = c.outdir;
        if (c.proxyType >= 0) {
            settings.Host = "ftp.example.test";
            // The proxy is the same test server. Host is the target name the proxy is told to
            // open, so the outdir is resolved in the target's session.
            settings.Proxy = {true, "127.0.0.1", ftp->port(), "fwuser", "fwpass", c.proxyType};
        } else {
            settings.Host = "127.0.0.1";
            settings.Proxy = {};
        }
        uploads.ApplySettings(settings);
        // Two files over the one connection: the second store must not move to another folder.
        for (const char* name : {"first", "second"}) {
            const std::string local = tmp / (std::string(name) + ".txt");
            writeFileAtomically(local, std::string(name) + " page\n");
            uploads.QueueUpload(local, std::string(name) + ".html");
        }
        ASSERT_EQ(uploads.UploadQueued(), EUploadResult::Uploaded) << uploads.GetLastError();
        EXPECT_EQ(test::filesIn(site + c.folder), (Strings{"first.html", "second.html"}));
        EXPECT_EQ(test::readFile(site + c.folder + "/second.html"), "second page\n");
        EXPECT_TRUE(test::filesIn(site + "/pub").empty());
        Strings changes;
        for (const std::string& command : newCommands())
            if (command.rfind("CWD", 0) == 0)
                changes.push_back(command);
        EXPECT_EQ(changes, Strings{"CWD " + std::string(c.outdir)});
        // The files are removed after each case, because a later case uses the same folder and
        // checks its exact contents.
        for (const char* name : {"first", "second"})
            std::filesystem::remove(site + c.folder + "/" + name + ".html");
    }
}

TEST_F(FtpTest, NoteLineBreaksReachTheServerAsPlainLineEnds) {
    // The note's lines are joined with CR LF inside the page, one line even holds a lone CR; the
    // server stores an ASCII upload with its own line ends (LF here), so every line end of the
    // stored page must be a single LF.
    settings.SendNotify = false;
    ITMResource& r = resource("Ann", "ann@example.test", "ann");
    ITMTask& t = task("Call back", at(2026, 3, 4));
    // The joined note holds CR LF pairs, an empty line, a lone CR and markup that must be escaped.
    t.SetNote({"First line", "second\rhalf", "", "<last> line"});
    assign(t, r);
    ASSERT_EQ(publish({&r}).Upload, EUploadResult::Uploaded) << uploads.GetLastError();

    const std::string page = stored("www/ann.html");
    EXPECT_EQ(page.find('\r'), std::string::npos) << page;
    // The lone CR between "second" and "half" ends up as a line end of its own, and the angle
    // brackets arrive escaped.
    EXPECT_NE(page.find("<pre><i>First line\nsecond\nhalf\n\n&lt;last&gt; line\n</i></pre>\n"),
              std::string::npos)
        << page;
    EXPECT_EQ(splitLines(page), splitLines(pageText(r)));
    // "</body></html>\n" is 15 characters, so the page must end with it and carry nothing after
    // it.
    EXPECT_EQ(page.rfind("</body></html>\n"), page.size() - 15);
    EXPECT_TRUE(inOrder(newCommands(), {"TYPE A", "STOR ann.html"}));
}

TEST_F(FtpTest, AFailingDirectoryChangeIsReportedAndTheNoticesStillGoOut) {
    startSmtp();
    // The server answers the CWD to this missing folder with 550. The host gets exactly one error,
    // equal to the queue's last error.
    settings.Outdir = "no such folder";
    ITMResource& r = resource("Ann", "ann@example.test", "ann");
    assign(task("T", at(2026, 3, 4)), r);
    const TPublishResult result = publish({&r});
    EXPECT_EQ(result.Upload, EUploadResult::Failed);
    ASSERT_EQ(host.errors.size(), 1u);
    EXPECT_EQ(host.errors[0], uploads.GetLastError());
    EXPECT_NE(host.errors[0].find("550"), std::string::npos) << host.errors[0];
    EXPECT_TRUE(inOrder(newCommands(), {"CWD no such folder"}));
    // A failed upload empties the queue and leaves no temporary page files behind. The last
    // progress line is cleared.
    EXPECT_EQ(uploads.GetQueue().GetCount(), 0);
    EXPECT_EQ(host.progress.back(), "");
    EXPECT_EQ(result.Notices, ESendResult::Sent);
    EXPECT_EQ(test::receivedMails(inbox).size(), 1u);
    EXPECT_TRUE(tempFiles().empty());

    // The next publication starts with an empty queue.
    settings.Outdir = "www";
    ITMResource& bob = resource("Bob", "bob@example.test", "bob");
    assign(task("U", at(2026, 3, 5)), bob);
    // Bob's page is the only file in www, so nothing from the failed run was kept and uploaded
    // later.
    EXPECT_EQ(publish({&bob}).Upload, EUploadResult::Uploaded);
    EXPECT_EQ(test::filesIn(ftpRoot + "/alice/www"), Strings{"bob.html"});
}

TEST_F(FtpTest, ADeadServerIsAFailure) {
    settings.Port = test::closedPort();
    const std::string local = tmp / "qelpage.html";
    writeFileAtomically(local, "<html></html>\n");
    uploads.ApplySettings(settings);
    uploads.QueueUpload(local, "page.html");
    EXPECT_EQ(uploads.UploadQueued(), EUploadResult::Failed);
    ASSERT_EQ(host.errors.size(), 1u);
    EXPECT_FALSE(host.errors[0].empty());
    EXPECT_EQ(uploads.GetQueue().GetCount(), 0);
    // The queued local file is deleted even though the upload failed.
    EXPECT_FALSE(std::filesystem::exists(local)) << "the discarded page is not left behind";
}

TEST_F(FtpTest, EachProxyMethodSendsItsLoginSequence) {
    settings.Host = "ftp.example.test";
    // Port 21 belongs to the target host named in the proxy commands. The connection itself goes
    // to the test server's port given in the proxy settings.
    settings.Port = 21;
    settings.Proxy = {true, "127.0.0.1", ftp->port(), "fwuser", "fwpass", 0};
    const struct {
        const char* name;
        int type;
        const char* proxyUser;
        Strings commands;
    } cases[] = {
        {"Open",
         fptOpen,
         "fwuser",
         {"USER fwuser", "PASS fwpass", "OPEN ftp.example.test", "USER alice", "PASS secret"}},
        {"Site",
         fptSite,
         "fwuser",
         {"USER fwuser", "PASS fwpass", "SITE ftp.example.test", "USER alice", "PASS secret"}},
        {"Transparent",
         fptTransparent,
         "fwuser",
         {"USER fwuser", "PASS fwpass", "USER alice", "PASS secret"}},
        {"Transparent, no proxy login", fptTransparent, "", {"USER alice", "PASS secret"}},
        {"User/Pass", fptUserPass, "fwuser", {"USER alice@fwuser@ftp.example.test", "PASS secret@fwpass"}},
        {"User/Site",
         fptUserSite,
         "fwuser",
         {"USER fwuser", "PASS fwpass", "USER alice@ftp.example.test", "PASS secret"}},
        {"User/Site, no proxy login", fptUserSite, "", {"USER alice@ftp.example.test", "PASS secret"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case edits only the proxy type and proxy user. An empty proxy user leaves out the
        // proxy's own USER and PASS.
        settings.Proxy.Type = c.type;
        settings.Proxy.User = c.proxyUser;
        const std::string local = createTempFileFor(c.type);
        uploads.ApplySettings(settings);
        uploads.QueueUpload(local, "p.html");
        ASSERT_EQ(uploads.UploadQueued(), EUploadResult::Uploaded) << uploads.GetLastError();
        Strings expected = c.commands;
        // After every login sequence come the same directory change, ASCII type and store.
        expected.insert(expected.end(), {"CWD www", "TYPE A", "STOR p.html"});
        const Strings commands = newCommands();
        EXPECT_TRUE(inOrder(commands, expected));
        // The first command the server receives must open the expected login sequence.
        EXPECT_EQ(commands.front(), c.commands.front()) << "the login comes first";
        EXPECT_EQ(stored("www/p.html"), "page of " + std::to_string(c.type) + "\n");
    }
}

TEST_F(FtpTest, HttpProxyTunnelsTheConnections) {
    const std::string log = tmp / "proxy.log";
    TServerProcess proxy("http_proxy.py", {"--log", log});
    // For this proxy type, the FTP connections are tunnelled through an HTTP proxy that logs each
    // request it gets.
    settings.Proxy = {true, "127.0.0.1", proxy.port(), "pu", "pp", fptHttpProxyWithFtp};
    const std::string local = tmp / "qelpage.html";
    writeFileAtomically(local, "via proxy\n");
    uploads.ApplySettings(settings);
    uploads.QueueUpload(local, "p.html");
    ASSERT_EQ(uploads.UploadQueued(), EUploadResult::Uploaded) << uploads.GetLastError();
    EXPECT_EQ(stored("www/p.html"), "via proxy\n");
    const Strings requests = splitLines(test::readFile(log));
    ASSERT_FALSE(requests.empty());
    // The first logged request is a CONNECT to the FTP server's address. It carries a Basic
    // Proxy-Authorization header.
    EXPECT_EQ(requests[0], "CONNECT 127.0.0.1:" + std::to_string(ftp->port()) +
                               " HTTP/1.1 | Proxy-Authorization: Basic cHU6cHA=");
}

} // namespace
} // namespace qel
