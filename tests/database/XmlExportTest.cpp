#include "database/XmlExport.h"

#include "database/TMFacade.h"
#include "support/TestSupport.h"

#include <array>
#include <cstdio>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <nlohmann/json.hpp>

namespace qel {
namespace {

using nlohmann::json;
using test::at;
namespace fs = std::filesystem;

// Exports the facade to a file and reads it back with Python's XML parser.
json exportAndRead(TTMFacade& facade) {
    pugi::xml_document document;
    ExportToXml(facade, document);
    const auto path =
        (fs::temp_directory_path() / ("qel-export-" + std::to_string(::getpid()) + ".qelxml")).string();
    SaveXmlDocument(document, path);
    const std::string script = std::string(QEL_SOURCE_DIR) + "/tests/tools/xml_summary.py";
    const std::string command = "/usr/bin/python3 '" + script + "' '" + path + "'";
    std::string output;
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    std::array<char, 4096> buffer{};
    while (pipe && std::fgets(buffer.data(), buffer.size(), pipe.get()))
        output += buffer.data();
    fs::remove(path);
    return json::parse(output);
}

class XmlExportTest : public ::testing::Test {
protected:
    test::ScopedClock clock{at(2026, 4, 1, 9, 30)};
    test::ScopedFormatSettings formats{};
    TTMFacade facade;
};

TEST_F(XmlExportTest, EmptyDatabaseKeepsTheMandatoryElementsOnly) {
    const json doc = exportAndRead(facade);
    EXPECT_EQ(doc["root"], "QELXML");
    EXPECT_EQ(doc["header"], (json{{"Version", "22"}, {"Type", "2"}}));
    EXPECT_TRUE(doc["categories"].empty());
    EXPECT_TRUE(doc["hasTasksElement"]);
    EXPECT_TRUE(doc["tasks"].empty());
    EXPECT_FALSE(doc["hasResourcesElement"]);
    EXPECT_FALSE(doc["hasAssignmentsElement"]);
}

TEST_F(XmlExportTest, TreeTasksResourcesAndAssignments) {
    // A comma as decimal separator must not reach the document.
    TFormatSettings comma;
    comma.DecimalSeparator = ',';
    test::ScopedFormatSettings commaSettings(comma);

    auto& categories = *facade.GetCategoryManager();
    ITMCategory& work = categories.GetRoot().AddChild();
    work.SetName("Work & <Play> ]]> end");
    ITMCategory& reports = work.AddChild();
    reports.SetName("Reports");
    reports.SetImageIndex(3);

    auto& tasks = *facade.GetTaskManager();
    ITMTask& plain = tasks.NewTask();
    plain.SetName("Fish & <chips>");
    plain.SetCategory(&reports);
    plain.SetNote({"one line"});
    plain.SetEstimatedTime(0.25);
    plain.SetActualTime(1.5);
    plain.SetStatus(tsWaiting);
    plain.SetComplete(0); // not opened: no DateOpened even though the status is not "Created"
    ITMTask& due = tasks.NewTask();
    due.SetName("Due and done");
    due.SetIsDueDate(true);
    due.SetDueDate(at(2026, 5, 2, 14, 30));
    due.SetDone(true);

    auto& resources = *facade.GetResourceManager();
    ITMResource& alice = resources.NewResource();
    alice.SetName("Alice");
    alice.SetEMail("alice@example.com");
    alice.SetFtpFileName("alice.html");
    facade.GetAssignmentManager()->Assign(plain, alice);
    facade.GetAssignmentManager()->NewAssignment().SetResource(&alice);

    const json doc = exportAndRead(facade);

    ASSERT_EQ(doc["categories"].size(), 1u);
    EXPECT_EQ(doc["categories"][0]["name"], "Work & <Play> ]]> end");
    EXPECT_EQ(doc["categories"][0]["children"][0]["name"], "Reports");
    EXPECT_EQ(doc["categories"][0]["children"][0]["image"], "3");

    ASSERT_EQ(doc["tasks"].size(), 2u);
    const json& first = doc["tasks"][0];
    EXPECT_EQ(first["order"], (json{"Id", "Name", "Priority", "PriorityStr", "Done", "CategoryId", "Complete",
                                    "Status", "StatusStr", "DateCreated", "DateModified", "URL",
                                    "EstimatedTime", "ActualTime", "NotePlainText", "NoteRTFText"}));
    EXPECT_EQ(first["Name"], "Fish & <chips>");
    EXPECT_EQ(first["PriorityStr"], "Normal");
    EXPECT_EQ(first["StatusStr"], "Waiting");
    EXPECT_EQ(first["CategoryId"], reports.GetId());
    EXPECT_EQ(first["EstimatedTime"], "0.25");
    EXPECT_EQ(first["ActualTime"], "1.5");
    EXPECT_EQ(first["DateCreated"], "2026-04-01 09:30:00");
    EXPECT_EQ(first["NotePlainText"], "one line\r\n");
    EXPECT_EQ(first["NoteRTFText"], "");

    const json& second = doc["tasks"][1];
    EXPECT_EQ(second["DueDate"], "2026-05-02 14:30:00");
    EXPECT_EQ(second["Done"], "True");
    EXPECT_EQ(second["CategoryId"], "");
    EXPECT_TRUE(second.contains("DateCompleted"));
    EXPECT_TRUE(second.contains("DateOpened"));
    EXPECT_EQ(second["EstimatedTime"], "0");

    ASSERT_EQ(doc["resources"].size(), 1u);
    EXPECT_EQ(doc["resources"][0], (json{{"id", alice.GetId()},
                                         {"name", "Alice"},
                                         {"Department", ""},
                                         {"EMail", "alice@example.com"},
                                         {"Address", ""},
                                         {"Phone", ""},
                                         {"Jobtitle", ""}}));
    ASSERT_EQ(doc["assignments"].size(), 2u);
    EXPECT_EQ(doc["assignments"][0]["TaskId"], plain.GetId());
    EXPECT_EQ(doc["assignments"][1]["TaskId"], "");
}

TEST(XmlNumbers, LocaleIndependentGeneralForm) {
    EXPECT_EQ(xmlNumberText(1.5), "1.5");
    EXPECT_EQ(xmlNumberText(0.0), "0");
    EXPECT_EQ(xmlNumberText(0.25), "0.25");
    EXPECT_EQ(xmlNumberText(1.0 / 3.0), "0.333333333333333");
}

} // namespace
} // namespace qel
