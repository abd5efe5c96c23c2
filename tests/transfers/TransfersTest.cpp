// E-mail and FTP publishing in the real program: the commands "Send To Do List", "Send task to
// assigned resource" and "Put To Do list to FTP" against the test servers on 127.0.0.1 (what
// arrives, what is stored), the status line and the messages the user sees, the event loop that
// keeps running while a server is silent, and a program that ends cleanly during a transfer.

#include "ServerProcess.h"
#include "base/Clock.h"
#include "gui/GuiTestSupport.h"
#include "model/TMCategory.h"
#include "storage/DatabaseFileStream.h"
#include "views/reminder/ReminderWindow.h"
#include "views/resources/TMResourceViewController.h"
#include "views/taskgrid/TaskGridView.h"
#include "views/transfers/TMTransferController.h"
#include "windows/MainWindow.h"

#include <QAbstractItemView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>

namespace qel::test {
namespace {

using nlohmann::json;
using Strings = std::vector<std::string>;

// The expected send error text around the server's own error in the parentheses, with lines
// separated by a carriage return; the tests match only this start and this end, so any server
// error text between them passes.
constexpr const char* kSendErrorStart = "Error while trying to send email.\r(";
constexpr const char* kSendErrorEnd =
    ")\rThe error can occur with failing internet connections or wrong SMTP options(Tools->Options->SMTP).";

// rfind with a start position of 0 can only match at the very beginning, so it returns 0 exactly
// when text begins with prefix; an empty prefix always matches.
bool startsWith(const std::string& text, const std::string& prefix) {
    return text.rfind(prefix, 0) == 0;
}
// The size check comes first because text.size() - suffix.size() would wrap around as an unsigned
// value when the suffix is longer than the text.
bool endsWith(const std::string& text, const std::string& suffix) {
    return text.size() >= suffix.size() &&
           text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// Each test builds a small team database, opens it in a GuiRun of the program, points the
// program's SMTP and FTP settings at local test server processes and drives menu commands, then
// reads what the servers stored, the progress signals, the status label and the prompts the
// program raised. start() must come before any helper that uses run, and the server start helpers
// must come after it, since they write the server's port into run's settings.
class TransfersTest : public ::testing::Test {
protected:
    // Team "Ann" (two open tasks, one done) and "Bob Smith" (one open task, FTP file name
    // "bob_page"); the program's temporary files go to a private folder.
    TransfersTest() {
        // TMPDIR is remembered, together with whether it was set at all, so the destructor can
        // restore it exactly; m_hadTmp tells an unset variable from an empty one.
        const char* previous = std::getenv("TMPDIR");
        m_hadTmp = previous != nullptr;
        m_previousTmp = previous ? previous : "";
        std::filesystem::create_directories(tempDir);
        setenv("TMPDIR", tempDir.c_str(), 1);
    }
    ~TransfersTest() override {
        // The program is shut down before TMPDIR is restored, so it sees the private temporary
        // folder until it has ended.
        run.reset();
        if (m_hadTmp)
            setenv("TMPDIR", m_previousTmp.c_str(), 1);
        else
            unsetenv("TMPDIR");
    }

    // The team is first written to disk by a facade of its own, in a nested scope so that facade
    // is gone before the program opens the same file; the program is then started on that file and
    // given the transfer settings.
    void start() {
        const std::string path = folder / "team.qeldb";
        {
            TTMFacade facade;
            ITMCategory& work = facade.GetCategoryManager()->GetRoot().AddChild();
            work.SetName("Work");
            // Creates a resource with a name, an address and an FTP file name; Ann gets an empty
            // FTP file name, so only Bob has a page name.
            const auto resource = [&](const char* name, const char* email,
                                      const char* ftpName) -> ITMResource& {
                ITMResource& r = facade.GetResourceManager()->NewResource();
                r.SetName(name);
                r.SetEMail(email);
                r.SetFtpFileName(ftpName);
                return r;
            };
            ITMResource& ann = resource("Ann", "ann@example.test", "");
            ITMResource& bob = resource("Bob Smith", "bob@example.test", "bob_page");
            const auto task = [&](const char* name, ITMResource& r, bool done) {
                ITMTask& t = facade.GetTaskManager()->NewTask();
                t.SetName(name);
                t.SetCategory(&work);
                t.SetDone(done);
                facade.GetAssignmentManager()->Assign(t, r);
            };
            // Ann ends up with two open tasks and one done task, Bob with one open task, all in
            // the category Work.
            task("Write report", ann, false);
            task("Plan meeting", ann, false);
            task("Old call", ann, true);
            task("Fix roof", bob, false);
            facade.SetStream(TDatabaseFileStream::CreateNew(path));
            facade.Save();
        }
        run = std::make_unique<GuiRun>(folder / "app", path);
        run->start();
        ASSERT_TRUE(run->dm().IsDatabaseOpen());
        // Every text the status line shows, in order.
        progress = std::make_unique<QSignalSpy>(&run->dm(), &Tdm::progressChanged);
        // The settings the user would enter in the options dialog; each change is applied at once.
        TTMApplicationPropManager& settings = run->dm().GetSettings();
        settings.SetSmtpHost("127.0.0.1");
        settings.SetSmtpType(0);
        settings.SetSmtpSenderName("Team Lead");
        settings.SetSmtpSenderEMail("lead@example.test");
        settings.SetFtpHost("127.0.0.1");
        settings.SetFtpUser("alice");
        settings.SetFtpPassword("secret");
        settings.SetFtpOutdir("www");
        settings.SetFtpHTTPAdress("http://www.example.test/lists");
        // Short timeouts for every transfer, so the cases with a closed or silent server end
        // quickly; the test that stops the program during a transfer raises them again.
        transfers().SetTimeouts(2, 2);
    }

    TTMTransferController& transfers() const { return run->dm().GetTransferController(); }
    // Returns the first resource whose name matches exactly; a missing name throws, naming it in
    // the error, instead of returning a reference to nothing.
    ITMResource& resource(const char* name) const {
        TTMResourceManager& resources = *run->dm().GetFacade().GetResourceManager();
        for (int i = 0; i < resources.GetCount(); ++i)
            if (resources.GetResource(i).GetName() == name)
                return resources.GetResource(i);
        throw std::runtime_error(std::string("no resource ") + name);
    }
    // With no arguments the server writes each message it receives into inbox; the port the
    // started process reports is then stored in the program's settings, so start() must already
    // have run.
    void startSmtp(const Strings& arguments = {}) {
        Strings args = arguments.empty() ? Strings{"--outdir", inbox} : arguments;
        smtp = std::make_unique<TServerProcess>("smtp_server.py", args);
        run->dm().GetSettings().SetSmtpPort(smtp->port());
    }
    // Uploads land below ftpRoot, where the tests read them back as ftpRoot/alice/www/... for the
    // FTP user and out folder set in start().
    void startFtp() {
        ftp = std::make_unique<TServerProcess>("ftp_server.py", Strings{"--root", ftpRoot});
        run->dm().GetSettings().SetFtpPort(ftp->port());
    }
    // Selects the named resources in the resource grid.
    void selectResources(const Strings& names) {
        // Switches to the resource view only when it is not active, since the grid belongs to that
        // view.
        if (run->dm().GetActiveView() != EMainView::Resources) {
            ASSERT_TRUE(run->trigger("ActionActivateResourceView"));
        }
        QAbstractItemView* grid = run->dm().GetResourceViewController().GetResourceGridView();
        ASSERT_NE(grid, nullptr);
        // Clearing first keeps a selection from an earlier case from adding resources to this one;
        // a name not found in column 0 selects nothing.
        grid->clearSelection();
        for (int row = 0; row < grid->model()->rowCount(); ++row) {
            const QModelIndex index = grid->model()->index(row, 0);
            for (const std::string& name : names)
                if (index.data().toString().toStdString() == name)
                    grid->selectionModel()->select(index,
                                                   QItemSelectionModel::Select | QItemSelectionModel::Rows);
        }
        // Lets the selection change reach the program before a command reads it.
        GuiRun::settle();
    }
    // Runs the command and lets the event loop run until the transfer has ended; counts the ticks
    // of a timer of the window's event loop while the transfer was running.
    void runTransfer(const char* command) {
        // A positive ticksWhileBusy shows the window's event loop ran while the transfer was busy;
        // at 20 ms a tick, a value above 3 means the loop ran for more than about 60 ms of the
        // transfer.
        ticksWhileBusy = 0;
        QTimer ticker;
        ticker.setInterval(20);
        QObject::connect(&ticker, &QTimer::timeout, [this] {
            if (transfers().IsBusy())
                ++ticksWhileBusy;
        });
        ticker.start();
        indicatorShown = false;
        // The ticker is the connection's context object, so the connection ends with the ticker
        // when this function returns; the indicator is sampled at the moment the transfer reports
        // busy, since the tests expect it hidden again at the end.
        QObject::connect(&transfers(), &TTMTransferController::busyChanged, &ticker, [this](bool busy) {
            if (busy)
                indicatorShown = indicator() && indicator()->isVisible();
        });
        // trigger is expected to return while the transfer still runs; qWaitFor keeps the event
        // loop running for up to 60000 ms until the controller is no longer busy.
        ASSERT_TRUE(run->trigger(command));
        EXPECT_TRUE(QTest::qWaitFor([this] { return !transfers().IsBusy(); }, 60000));
        GuiRun::settle();
    }
    QProgressBar* indicator() const {
        return run->window().findChild<QProgressBar*>(QStringLiteral("TransferBusyIndicator"));
    }
    // Takes the first argument of each recorded progressChanged emission, oldest first; only
    // emissions since the last progress->clear() are present.
    Strings statusTexts() const {
        Strings texts;
        for (const QList<QVariant>& signal : *progress)
            texts.push_back(signal.at(0).toString().toStdString());
        return texts;
    }
    // The label is dereferenced without a check, so the window must contain a QLabel named
    // ProgressPanel.
    std::string statusLine() const {
        return run->window().findChild<QLabel*>(QStringLiteral("ProgressPanel"))->text().toStdString();
    }
    // Reads the messages the SMTP server wrote into inbox, one json object per message.
    std::vector<json> mails() const { return receivedMails(inbox); }
    // Forgets the messages received so far (the server keeps writing into the folder).
    void clearInbox() const {
        for (const std::string& name : filesIn(inbox))
            std::filesystem::remove(inbox + "/" + name);
    }
    // Only names starting with qel count, so other files in the private temporary folder do not
    // fail the checks.
    Strings programTempFiles() const {
        Strings names;
        for (const std::string& name : filesIn(tempDir))
            if (startsWith(name, "qel"))
                names.push_back(name);
        return names;
    }

    // Members are initialised in declaration order, so folder is constructed before the three
    // paths below are built from it.
    TTempFolder folder;
    std::string tempDir = folder / "tmp";
    std::string inbox = folder / "inbox";
    std::string ftpRoot = folder / "ftp";
    std::unique_ptr<TServerProcess> smtp;
    std::unique_ptr<TServerProcess> ftp;
    std::unique_ptr<GuiRun> run;
    // Created in start(), after run, because the spy connects to the program's dm object.
    std::unique_ptr<QSignalSpy> progress;
    int ticksWhileBusy = 0;
    bool indicatorShown = false;

private:
    bool m_hadTmp = false;
    std::string m_previousTmp;
};

// Each case clears the inbox, the recorded progress and the prompts so that only this command's
// effects are checked; the to-do list case selects Ann in the resource grid, the other selects
// every task in the task grid.
TEST_F(TransfersTest, MailCommandsDeliverWhileTheWindowKeepsRunning) {
    struct Case {
        const char* what;
        const char* command;
        Strings resources; // selected in the resource grid; empty: all tasks selected in the task grid
        std::string subject;
        Strings csvTasks; // the task names in the attached CSV file
    };
    // The to-do list holds only Ann's two open tasks, while sending the selected tasks also lists
    // her done task Old call.
    const Case cases[] = {
        {"to-do list",
         "ActionSendToDoList",
         {"Ann"},
         "To Do List for 'Ann'",
         {"Plan meeting", "Write report"}},
        {"selected tasks",
         "ActionSendTaskToResource",
         {},
         "Tasks info(4)",
         {"Write report", "Plan meeting", "Old call"}},
    };
    start();
    startSmtp();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        clearInbox();
        progress->clear();
        run->prompt.messages.clear();
        if (c.resources.empty()) {
            if (run->dm().GetActiveView() != EMainView::Tasks) {
                ASSERT_TRUE(run->trigger("ActionActivateTaskView"));
            }
            run->window().GetTaskGrid()->selectAll();
            GuiRun::settle();
        } else {
            selectResources(c.resources);
        }
        runTransfer(c.command);

        // gtest evaluates the streamed text only when the expectation fails, that is when messages
        // is not empty, so front() is not reached on an empty list.
        EXPECT_TRUE(run->prompt.messages.empty()) << run->prompt.messages.front().text;
        std::vector<json> received = mails();
        // Selecting all tasks sends one message per resource, so Bob's message is dropped by
        // recipient before the shared checks.
        if (c.resources.empty()) {
            // Both resources get their own tasks; Ann's message is the one looked at below.
            ASSERT_EQ(received.size(), 2u);
            std::erase_if(received, [](const json& m) { return m["rcpt_tos"] != json{"ann@example.test"}; });
        }
        ASSERT_EQ(received.size(), 1u);
        const json& mail = received[0];
        EXPECT_EQ(mail["rcpt_tos"], json{"ann@example.test"});
        EXPECT_EQ(mail["headers"]["Subject"][0], c.subject);
        EXPECT_EQ(mail["headers"]["To"][0], "ann@example.test");
        EXPECT_EQ(mail["headers"]["From"][0], "Team Lead <lead@example.test>");
        Strings csvNames;
        ASSERT_TRUE(mail["csv"].is_array());
        // Row 0 of the CSV holds the column names; for each later row the cell under the column
        // called name is collected, so header ["x", "name"] and row ["1", "Plan meeting"] add
        // "Plan meeting". Both lists are sorted because the order of rows is not checked.
        for (std::size_t row = 1; row < mail["csv"].size(); ++row)
            for (std::size_t col = 0; col < mail["csv"][0].size(); ++col)
                if (mail["csv"][0][col] == "name")
                    csvNames.push_back(mail["csv"][row][col]);
        std::sort(csvNames.begin(), csvNames.end());
        Strings expected = c.csvTasks;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(csvNames, expected);

        // The status texts are expected to start with the send text, pass through the connected
        // text and end empty, and the busy indicator shown during the transfer is hidden
        // afterwards.
        const Strings texts = statusTexts();
        ASSERT_FALSE(texts.empty());
        EXPECT_EQ(texts.front(), "Sending message...");
        EXPECT_NE(std::find(texts.begin(), texts.end(), "SMTP: Connected."), texts.end());
        EXPECT_EQ(texts.back(), "");
        EXPECT_EQ(statusLine(), "");
        EXPECT_TRUE(indicatorShown);
        EXPECT_FALSE(indicator()->isVisible());
        EXPECT_TRUE(run->command(c.command).isEnabled()) << "ready for the next transfer";
        EXPECT_TRUE(programTempFiles().empty()) << "the CSV attachments are deleted once sent";
    }
    // The SMTP log is checked after both cases, so the line may come from either send.
    EXPECT_NE(readFile(run->folders().SmtpLogFile()).find(" SMTP: Connected.\n"), std::string::npos);
}

// The first task's reminder is made due and the reminder scan started directly; the scan is
// expected to open the reminder window and send one message to both addresses of the semicolon
// list, with the note lines in the body.
TEST_F(TransfersTest, AFiredReminderMailsItsAddressesWhenTheScanEnds) {
    start();
    startSmtp();
    ITMTaskManager& tasks = *run->dm().GetFacade().GetTaskManager();
    ITMTask& task = tasks.GetTask(0);
    task.SetNote({"First line", "Second line"});
    task.SetReminderEMail("ann@example.test;bob@example.test");
    task.SetIsReminder(true);
    // An alarm time earlier than now() makes the reminder due at once.
    task.SetAlarmTime(now() - 1.0 / 1440.0);
    tasks.CheckReminders();
    EXPECT_TRUE(QTest::qWaitFor([this] { return !transfers().IsBusy(); }, 60000));
    GuiRun::settle();

    EXPECT_TRUE(run->prompt.messages.empty()) << run->prompt.messages.front().text;
    EXPECT_TRUE(run->dm().GetReminderController().GetWindow().isVisible());
    const std::vector<json> received = mails();
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0]["rcpt_tos"], (json{"ann@example.test", "bob@example.test"}));
    // The subject joins category and task with a backslash; the date after Due on: is empty
    // because no task in start() has a due date.
    EXPECT_EQ(received[0]["headers"]["Subject"][0], "Reminder: Work\\Write report (Due on: )");
    const std::string body = received[0]["parts"].dump();
    EXPECT_NE(body.find("First line"), std::string::npos) << body;
    EXPECT_NE(body.find("Second line"), std::string::npos) << body;
}

// Bob is renamed to markup before both commands; the page and the HTML parts of the mails must
// contain the name escaped and no <script> tag.
TEST_F(TransfersTest, AResourceNamedLikeMarkupIsTextInItsPageAndMails) {
    start();
    startSmtp();
    startFtp();
    ITMResource& bob = resource("Bob Smith");
    bob.SetName("<script>alert(1)</script> & Co");
    // The grid shows the new name, so the resource is selected by it.
    selectResources({"<script>alert(1)</script> & Co"});
    runTransfer("ActionPutToDoListToFTP");
    runTransfer("ActionSendToDoList");
    EXPECT_TRUE(run->prompt.messages.empty()) << run->prompt.messages.front().text;

    const std::string page = readFile(ftpRoot + "/alice/www/bob_page.html");
    EXPECT_EQ(page.find("<script>"), std::string::npos) << page;
    EXPECT_NE(page.find("&lt;script&gt;alert(1)&lt;/script&gt; &amp; Co"), std::string::npos) << page;
    const std::vector<json> received = mails();
    ASSERT_EQ(received.size(), 2u) << "the page's notice and the to-do list";
    for (const json& mail : received) {
        for (const json& part : mail["parts"])
            if (part.contains("text") && part["content_type"] == "text/html") {
                const std::string html = part["text"];
                EXPECT_EQ(html.find("<script>"), std::string::npos) << html;
            }
        // An empty defects list means the mail parsed without problems, whatever the name put into
        // its headers.
        EXPECT_EQ(mail["defects"], json::array()) << mail.dump();
        EXPECT_EQ(mail["rcpt_tos"], json{"bob@example.test"});
    }
}

// Bob is used because only he has an FTP file name; his page is stored under the FTP user alice
// and the out folder www from start(), and its notice links to the HTTP address from start()
// followed by bob_page.html.
TEST_F(TransfersTest, APageIsUploadedAndItsNoticeMailed) {
    start();
    startSmtp();
    startFtp();
    selectResources({"Bob Smith"});
    runTransfer("ActionPutToDoListToFTP");

    EXPECT_TRUE(run->prompt.messages.empty()) << run->prompt.messages.front().text;
    const std::string page = ftpRoot + "/alice/www/bob_page.html";
    ASSERT_TRUE(std::filesystem::exists(page));
    const std::string text = readFile(page);
    EXPECT_NE(text.find("To Do List for 'Bob Smith'"), std::string::npos);
    EXPECT_NE(text.find("Fix roof"), std::string::npos);
    const std::vector<json> received = mails();
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0]["headers"]["Subject"][0], "To Do List for 'Bob Smith' has been updated");
    EXPECT_NE(received[0]["parts"].dump().find("http://www.example.test/lists/bob_page.html"),
              std::string::npos);
    const Strings texts = statusTexts();
    ASSERT_FALSE(texts.empty());
    // The upload's status texts come first, and the notice's send text follows later in the same
    // list.
    EXPECT_EQ(texts.front(), "Putting data to ftp...");
    EXPECT_NE(std::find(texts.begin(), texts.end(), "FTP: Connected."), texts.end());
    EXPECT_NE(std::find(texts.begin(), texts.end(), "Sending message..."), texts.end());
    EXPECT_EQ(statusLine(), "");
    EXPECT_TRUE(programTempFiles().empty());
    EXPECT_NE(readFile(run->folders().FtpLogFile()).find(" FTP: Connected.\n"), std::string::npos);
}

// Each case points one protocol's port at either a closed port or a server that never answers, and
// expects one error prompt, an empty status line and no leftover files.
TEST_F(TransfersTest, AnUnreachableServerIsReportedWhileTheEventLoopRuns) {
    struct Case {
        const char* what;
        const char* command;
        bool ftpCommand;
        bool hang; // a server that accepts the connection and never answers; else a closed port
    };
    const Case cases[] = {
        {"SMTP closed port", "ActionSendToDoList", false, false},
        {"SMTP silent server", "ActionSendToDoList", false, true},
        {"FTP closed port", "ActionPutToDoListToFTP", true, false},
        {"FTP silent server", "ActionPutToDoListToFTP", true, true},
    };
    start();
    // The FTP commands' notices go nowhere: only the upload is looked at.
    run->dm().GetSettings().SetFtpSendNotify(false);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Drops the previous case's server, so a closed-port case has no server process at all.
        smtp.reset();
        if (c.hang)
            smtp = std::make_unique<TServerProcess>("smtp_server.py", Strings{"--hang"});
        // For the FTP cases the silent process started as smtp_server.py also takes the FTP port,
        // since a server that never answers gives no reply in either protocol.
        const int port = c.hang ? smtp->port() : closedPort();
        if (c.ftpCommand)
            run->dm().GetSettings().SetFtpPort(port);
        else
            run->dm().GetSettings().SetSmtpPort(port);
        run->prompt.messages.clear();
        progress->clear();
        selectResources({"Ann"});
        runTransfer(c.command);

        ASSERT_EQ(run->prompt.messages.size(), 1u);
        const ScriptedPrompt::Message& message = run->prompt.messages[0];
        EXPECT_EQ(message.kind, EMessageKind::Error);
        if (c.ftpCommand) {
            // The FTP error text is not fixed by this test; only its presence is checked.
            EXPECT_FALSE(message.text.empty());
            EXPECT_EQ(statusTexts().front(), "Putting data to ftp...");
        } else {
            EXPECT_TRUE(startsWith(message.text, kSendErrorStart)) << message.text;
            EXPECT_TRUE(endsWith(message.text, kSendErrorEnd)) << message.text;
            EXPECT_EQ(statusTexts().front(), "Sending message...");
        }
        EXPECT_EQ(statusLine(), "");
        // The window's event loop ran while the network waited for the silent server.
        if (c.hang) {
            // With the 20 ms ticker, more than 3 ticks show that the window handled events during
            // the wait instead of blocking.
            EXPECT_GT(ticksWhileBusy, 3);
        }
        EXPECT_TRUE(programTempFiles().empty()) << "nothing half-sent is left behind";
    }
}

// A silent server keeps the send waiting, and the program is stopped while it waits; stopping is
// expected to end the transfer, report nothing and delete the attachment.
TEST_F(TransfersTest, ClosingTheProgramDuringATransferEndsIt) {
    start();
    smtp = std::make_unique<TServerProcess>("smtp_server.py", Strings{"--hang"});
    run->dm().GetSettings().SetSmtpPort(smtp->port());
    // Far longer than the test may run: only stopping the transfer lets the program end.
    transfers().SetTimeouts(600, 600);
    selectResources({"Ann"});
    ASSERT_TRUE(run->trigger("ActionSendToDoList"));
    // trigger returns while the send is still running, so the transfer goes on while the event
    // loop runs.
    ASSERT_TRUE(transfers().IsBusy());
    // One transfer at a time: the commands wait for this one.
    for (const char* command : {"ActionSendToDoList", "ActionPutToDoListToFTP"})
        EXPECT_FALSE(run->command(command).isEnabled()) << command;
    // Waits until the connection is made, so the stop happens while the program waits for the
    // server's answer rather than before it connects.
    ASSERT_TRUE(QTest::qWaitFor(
        [this] {
            const Strings texts = statusTexts();
            return !texts.empty() && texts.back() == "SMTP: Connected.";
        },
        10000));

    run->stop();
    EXPECT_TRUE(run->prompt.messages.empty()) << "nothing is reported once the program ends";
    // The GuiRun is destroyed before the temporary folder is checked, so files removed at shutdown
    // count as removed; the destructor's own reset then finds nothing left.
    run.reset();
    EXPECT_TRUE(programTempFiles().empty()) << "the unsent attachment is deleted";
}

TEST_F(TransfersTest, AnAddressWithLineBreaksCommasOrQuotesAddsNoRecipientOrHeader) {
    struct Case {
        const char* what;
        const char* email;
        bool delivered; // to ann@example.test alone
    };
    // Only the last case is expected to deliver: its comma sits inside a quoted display name, so
    // the one address is still Ann's.
    const Case cases[] = {
        {"CR LF and a Bcc line", "ann@example.test\r\nBcc: eve@example.test", false},
        {"LF and a header", "ann@example.test\nX-Injected: yes", false},
        {"CR and a recipient", "ann@example.test\rRCPT TO: eve@example.test", false},
        {"a second address after a line break", "ann@example.test\r\n, eve@example.test", false},
        {"a quoted comma list", "\"ann@example.test, eve@example.test\"", false},
        {"a quoted name with a comma", "\"Doe, Ann\" <ann@example.test>", true},
    };
    start();
    startSmtp();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        clearInbox();
        run->prompt.messages.clear();
        resource("Ann").SetEMail(c.email);
        selectResources({"Ann"});
        runTransfer("ActionSendToDoList");

        const std::vector<json> received = mails();
        // The recipient and header checks run for any message that arrived, even in the cases
        // expected to deliver none.
        for (const json& mail : received) {
            EXPECT_EQ(mail["rcpt_tos"], json{"ann@example.test"});
            for (const json& line : mail["raw_headers"]) {
                const std::string header = line;
                EXPECT_FALSE(startsWith(header, "Bcc:") || startsWith(header, "X-Injected:") ||
                             startsWith(header, "RCPT"))
                    << header;
            }
        }
        EXPECT_EQ(received.size(), c.delivered ? 1u : 0u);
        if (c.delivered) {
            EXPECT_TRUE(run->prompt.messages.empty());
        } else {
            ASSERT_EQ(run->prompt.messages.size(), 1u);
            EXPECT_TRUE(startsWith(run->prompt.messages[0].text, kSendErrorStart));
        }
    }
}

// The stored SMTP port is set to 1 and saved, the real port is typed into the options dialog and
// the test button pressed; the test message must reach the server, and Cancel must leave the
// settings file byte for byte as saved.
TEST_F(TransfersTest, TheOptionsTestSendsAMessageWithTheTypedValuesAndCancelKeepsTheSettings) {
    start();
    startSmtp();
    const int port = run->dm().GetSettings().GetSmtpPort();
    run->dm().GetSettings().SetSmtpPort(1); // the stored port is wrong: the typed one is tested
    run->dm().GetSettings().Save();
    const std::string before = readFile(run->dm().GetFolders().SettingsFile());
    QString answer;
    ModalWatcher watcher;
    // ModalWatcher runs this while the modal options dialog is open, so it executes inside the
    // trigger call below.
    watcher.onDialog = [&](QWidget& dialog) {
        auto* portEdit = dialog.findChild<QSpinBox*>(QStringLiteral("SpinSmtpPort"));
        ASSERT_NE(portEdit, nullptr);
        portEdit->selectAll();
        QTest::keyClicks(portEdit, QString::number(port));
        QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("ButtonSmtpTest")), Qt::LeftButton);
        auto* status = dialog.findChild<QLabel*>(QStringLiteral("LabelSmtpTestStatus"));
        // Polls every 50 ms for at most 300 rounds, about 15 s, until the label shows something
        // other than empty or the sending text.
        for (int i = 0;
             i < 300 && (status->text().isEmpty() || status->text() == "Sending the test message..."); ++i)
            QTest::qWait(50);
        answer = status->text();
        QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("ButtonCancel")), Qt::LeftButton);
    };
    // The checks below rely on answer having been set by the dialog callback before this call
    // returns.
    ASSERT_TRUE(run->trigger("ActionOptions"));
    EXPECT_EQ(answer, QStringLiteral("OK"));
    const std::vector<json> received = mails();
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0]["headers"]["Subject"][0], "Subject");
    EXPECT_EQ(readFile(run->dm().GetFolders().SettingsFile()), before) << "Cancel stores nothing";
}

} // namespace
} // namespace qel::test
