// Composition without a server: subjects, the to-do list order, page names and links, the FTP
// proxy logins, and what the queues do when there is nothing to talk to.

#include "messaging/TaskMails.h"

#include "MessagingFixture.h"
#include "messaging/FtpClient.h"
#include "messaging/UploadQueue.h"

#include <gtest/gtest.h>

namespace qel {
namespace {

using test::at;
using Strings = std::vector<std::string>;

// The empty subclass gives these tests their own suite name; task, resource, assign, assignments,
// host, columns and tempFiles come from the fixture.
class TaskMails : public test::MessagingFixture {};

// Each subject is expanded twice: for the single task with a one-item list, and with no single
// task and a two-item list, where only %TaskCount% is filled and every per-task placeholder stays
// as written. The estimate 1.5 shows as 36h 0m, so it is counted in days (1.5 × 24 = 36 hours);
// at(2026, 3, 5) shows as 05/03/2026, day before month.
TEST_F(TaskMails, SubjectPlaceholdersAreFilledForOneTaskOnly) {
    // The quotes and ampersand in the name come out unchanged, so inserted text is not escaped.
    ITMTask& t = task("Call \"Acme\" & co", at(2026, 3, 5, 14, 30), tpHigh);
    t.SetStatus(tsOpen);
    t.SetComplete(40);
    t.SetEstimatedTime(1.5);
    ITMResource& ann = resource("Ann", "ann@example.test");
    ITMResource& bob = resource("Bob", "bob@example.test");
    assign(t, ann);
    assign(t, bob);
    ITMTask& other = task("Other", at(2026, 3, 9));
    const TTaskRefList one = {&t};
    const TTaskRefList two = {&t, &other};

    const struct {
        const char* subject;
        const char* single;
        const char* several;
    } cases[] = {
        {"%TaskName%, %TaskDueDate%", "Call \"Acme\" & co, 05/03/2026", "%TaskName%, %TaskDueDate%"},
        {"Tasks info(%TaskCount%)", "Tasks info(1)", "Tasks info(2)"},
        {"%TaskPriority%|%CategoryName%|%TaskStatus%|%TaskComplete%", "High|Work|Open|40 %",
         "%TaskPriority%|%CategoryName%|%TaskStatus%|%TaskComplete%"},
        {"%TaskDueDateTime% %TaskDaysLeft% %TaskDone%", "05/03/2026 14:30:00 3 Uncomplete",
         "%TaskDueDateTime% %TaskDaysLeft% %TaskDone%"},
        {"%TaskAssignments%: %TaskEstimatedTime%", "Ann, Bob: 36h 0m",
         "%TaskAssignments%: %TaskEstimatedTime%"},
        {"100% %Unknown% %TaskDateCompleted%|", "100% %Unknown% |", "100% %Unknown% %TaskDateCompleted%|"},
    };
    // The last case shows a lone percent sign and an unknown placeholder copied as they are, and
    // the completion date of a task that is not done becoming empty text.
    for (const auto& c : cases) {
        EXPECT_EQ(ExpandSubject(c.subject, &t, &one), c.single) << c.subject;
        EXPECT_EQ(ExpandSubject(c.subject, nullptr, &two), c.several) << c.subject;
    }
    // Text inserted for a placeholder is not searched again.
    other.SetName("%TaskCount%");
    const TTaskRefList justOther = {&other};
    EXPECT_EQ(ExpandSubject("%TaskName% of %TaskCount%", &other, &justOther), "%TaskCount% of 1");
}

// The done task is left out though it is due earliest; tasks due the same day go by priority from
// lowest up to urgent, then by name, and the later task comes last although "b later" would sort
// before "beta".
TEST_F(TaskMails, ToDoListsHoldOpenTasksByDueDatePriorityAndName) {
    ITMResource& r = resource("R", "r@example.test");
    const TDateTime day = at(2026, 3, 4, 9, 0);
    for (ITMTask* t : {&task("b later", day + 1), &task("zeta", day, tpLow), &task("Alpha", day, tpLow),
                       &task("beta", day, tpLow), &task("urgent", day, tpUrgent),
                       &task("lowest", day, tpLowest), &task("done", day - 5, tpLowest, true)})
        assign(*t, r);
    Strings names;
    for (const ITMTask* t : ToDoListOf(assignments(), r))
        names.push_back(t->GetName());
    EXPECT_EQ(names, (Strings{"lowest", "Alpha", "beta", "zeta", "urgent", "b later"}));
}

// In the expected names each comma, space, bracket, slash and control character becomes an
// underscore, while UTF-8 letters pass through; a non-empty FTP file name takes the place of the
// resource name.
TEST_F(TaskMails, PagesAreNamedAfterTheResourceAndLinkedUnderTheWebAddress) {
    const struct {
        const char* name;
        const char* ftpFileName;
        const char* remote;
    } names[] = {
        {"Smith, J. (QA)", "", "Smith__J___QA_.html"},
        {"<a>\\b/c", "", "_a__b_c.html"},
        {"Whoever", "jdoe", "jdoe.html"},
        {"Whoever", "../etc/x\r\n", ".._etc_x__.html"},
        {"J\xC3\xBCrgen M", "", "J\xC3\xBCrgen_M.html"},
    };
    for (const auto& n : names) {
        ITMResource& r = resource(n.name, "x@example.test", n.ftpFileName);
        EXPECT_EQ(RemoteNameOf(r), n.remote) << n.name;
    }
    // PageLink puts exactly one slash between base and file name, gives the bare name for an empty
    // base, and percent-encodes the space, the hash and each byte of the UTF-8 letter in the file
    // name.
    EXPECT_EQ(PageLink("http://example.test/todo", "a.html"), "http://example.test/todo/a.html");
    EXPECT_EQ(PageLink("http://example.test/todo/", "a.html"), "http://example.test/todo/a.html");
    EXPECT_EQ(PageLink("", "a.html"), "a.html");
    EXPECT_EQ(PageLink("http://x.test", "J\xC3\xBCrgen #1.html"), "http://x.test/J%C3%BCrgen%20%231.html");
}

// Every plan connects to the proxy's host and port. With a proxy user the first login uses the
// proxy's account and the commands then reach the real server; without one, transparent and
// user-site log in directly with the plain or combined user. User-pass packs all three names into
// one user and both passwords into one password, with no commands.
TEST(FtpLogin, EachProxyMethodLogsInWithItsCommands) {
    TFtpSettings s;
    s.Host = "ftp.example.test";
    s.User = "alice";
    s.Password = "secret";
    s.Proxy = {true, "proxy.test", 2121, "fwuser", "fwpass", 0};
    const struct {
        int type;
        const char* proxyUser;
        const char* user;
        const char* password;
        Strings commands;
    } cases[] = {
        {fptOpen, "fwuser", "fwuser", "fwpass", {"OPEN ftp.example.test", "USER alice", "PASS secret"}},
        {fptSite, "fwuser", "fwuser", "fwpass", {"SITE ftp.example.test", "USER alice", "PASS secret"}},
        {fptTransparent, "fwuser", "fwuser", "fwpass", {"USER alice", "PASS secret"}},
        {fptTransparent, "", "alice", "secret", {}},
        {fptUserPass, "fwuser", "alice@fwuser@ftp.example.test", "secret@fwpass", {}},
        {fptUserSite, "fwuser", "fwuser", "fwpass", {"USER alice@ftp.example.test", "PASS secret"}},
        {fptUserSite, "", "alice@ftp.example.test", "secret", {}},
    };
    for (const auto& c : cases) {
        s.Proxy.Type = c.type;
        s.Proxy.User = c.proxyUser;
        const TFtpLoginPlan plan = PlanFtpLogin(s);
        EXPECT_EQ(plan.ConnectHost, "proxy.test") << c.type;
        EXPECT_EQ(plan.ConnectPort, 2121) << c.type;
        EXPECT_EQ(plan.User, c.user) << c.type;
        EXPECT_EQ(plan.Password, c.password) << c.type;
        EXPECT_EQ(plan.Commands, c.commands) << c.type;
        EXPECT_TRUE(plan.HttpProxy.empty()) << c.type;
    }
    // With an HTTP proxy the plan names the proxy as a URL and connects straight to the real host.
    s.Proxy.Type = fptHttpProxyWithFtp;
    EXPECT_EQ(PlanFtpLogin(s).HttpProxy, "http://proxy.test:2121");
    EXPECT_EQ(PlanFtpLogin(s).ConnectHost, "ftp.example.test");

    s.Proxy.User = "";
    // Open and site cannot work without a proxy user, and 7 and -1 are no known type, so each must
    // throw; the casts let the enumerators share one initializer list with plain ints.
    for (const int type : {static_cast<int>(fptOpen), static_cast<int>(fptSite), 7, -1}) {
        s.Proxy.Type = type;
        EXPECT_THROW(PlanFtpLogin(s), EMessagingError) << type;
    }
    s.Proxy.Type = fptTransparent;
    // CR LF in the password would end the PASS line early and start a second command, so planning
    // refuses it.
    s.Password = "secret\r\nDELE index.html";
    EXPECT_THROW(PlanFtpLogin(s), EMessagingError);
}

// With no SMTP host the send stops before anything goes out: one warning with the fixed text, an
// emptied queue, and no temporary file left.
TEST_F(TaskMails, WithoutAnSmtpHostTheQueueIsEmptiedWithAWarning) {
    ITMResource& r = resource("R", "r@example.test");
    assign(task("T", at(2026, 3, 4)), r);
    TMailQueue queue(host);
    EXPECT_EQ(SendToDoList(queue, assignments(), columns, {&r}, TEMailOptions{}), ESendResult::NotConfigured);
    ASSERT_EQ(host.told.size(), 1u);
    EXPECT_EQ(host.told[0].kind, EMessageKind::Warning);
    EXPECT_EQ(host.told[0].text, kSmtpNotConfiguredMessage);
    EXPECT_EQ(queue.GetCount(), 0);
    EXPECT_TRUE(tempFiles().empty()) << "the CSV attachment is deleted with its message";
}

} // namespace
} // namespace qel
