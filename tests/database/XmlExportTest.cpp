#include "database/XmlExport.h"

#include "database/TMFacade.h"
#include "support/TestSupport.h"

#include <array>
#include <cstdio>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>
#include <utility>
#include <vector>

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

// Every C0 control (the NUL last, so that it cannot hide the others by ending the text), then "]]>", U+FFFE,
// U+FFFF, characters of two to four bytes, and broken UTF-8: a lone continuation byte, a sequence cut short
// by the end of a part, an overlong form, an encoded surrogate, a value past U+10FFFF and a byte that never
// occurs in UTF-8.
std::string hostileText() {
    std::string text;
    for (int byte = 0x01; byte < 0x20; ++byte)
        text.push_back(static_cast<char>(byte));
    text.push_back('\0');
    return text + "]]>\xEF\xBF\xBE\xEF\xBF\xBF|\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80|\x80|\xE2\x82|\xC0\xAF|"
                  "\xED\xA0\x80|"
                  "\xF4\x90\x80\x80|\xFF|\x7F\xC2\x85\xEF\xBF\xBD";
}

// What an XML parser reads back from hostileText(): TAB and LF kept, the CR as LF (XML's own line-end
// handling of the raw CR the file holds), everything else that XML cannot hold as U+FFFD.
std::string hostileTextReadBack() {
    const std::string r = "\xEF\xBF\xBD";
    std::string text;
    for (int byte = 0x01; byte < 0x20; ++byte)
        text += byte == '\t' ? "\t" : byte == '\n' || byte == '\r' ? "\n" : r;
    return text + r + "]]>" + r + r + "|\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80|" + r + "|" + r + "|" + r + r +
           "|" + r + r + r + "|" + r + r + r + r + "|" + r + "|\x7F\xC2\x85" + r;
}

TEST(XmlSafeText, ReplacesWhatXmlCannotHold) {
    const std::string r = "\xEF\xBF\xBD";
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"", ""},
        {"Plain & <text> ]]>", "Plain & <text> ]]>"},
        {"tab\tline\ncr\rend", "tab\tline\ncr\rend"},
        {std::string("a\0b", 3), "a" + r + "b"},
        {"\x01\x08\x0B\x0C\x0E\x1F", r + r + r + r + r + r},
        {"\x7F\xC2\x80\xC2\x9F", "\x7F\xC2\x80\xC2\x9F"}, // DEL and the C1 controls are XML characters
        {"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\xF4\x8F\xBF\xBF",
         "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\xF4\x8F\xBF\xBF"},
        {"\xEF\xBF\xBD\xEF\xBF\xBC", "\xEF\xBF\xBD\xEF\xBF\xBC"},
        {"\xEF\xBF\xBE\xEF\xBF\xBF", r + r},
        {"\x80\xBF", r + r},    // continuation bytes without a lead byte
        {"\xC3", r},            // cut short by the end
        {"\xE2\x82x", r + "x"}, // cut short: the started sequence counts once
        {"\xF0\x9F\x98", r},
        {"\xC0\xAF\xC1\xBF", r + r + r + r},                 // overlong two-byte forms: no lead byte at all
        {"\xE0\x80\xAF", r + r + r},                         // overlong three-byte form
        {"\xED\xA0\x80\xED\xBF\xBF", r + r + r + r + r + r}, // UTF-16 surrogates
        {"\xED\x9F\xBF", "\xED\x9F\xBF"},                    // U+D7FF just below them
        {"\xF4\x90\x80\x80\xF5\x80", r + r + r + r + r + r}, // past U+10FFFF
        {"\xFE\xFF"
         "a",
         r + r + "a"},
        {"]]\x01>", "]]" + r + ">"}, // replaced, not dropped: no "]]>" appears
    };
    for (const auto& [input, expected] : cases)
        EXPECT_EQ(xmlSafeText(input), expected) << testing::PrintToString(input);
}

TEST_F(XmlExportTest, TextsXmlCannotHoldReadBackAsReplacementCharacters) {
    const std::string hostile = hostileText();
    const std::string readBack = hostileTextReadBack();
    auto& categories = *facade.GetCategoryManager();
    ITMCategory& category = categories.GetRoot().AddChild();
    category.SetName(hostile);
    ITMTask& task = facade.GetTaskManager()->NewTask();
    task.SetName(hostile);
    task.SetHyperlink(hostile);
    task.SetCategory(&category);
    // Notes travel base64-encoded: their bytes come back exactly, control characters included.
    const std::string noteLine = "\x01\x02\x0B\x0C\t\x1B[0m\x7F \xC3\xA9";
    task.SetNote({noteLine, "second"});
    task.SetRichNote({noteLine});
    ITMResource& resource = facade.GetResourceManager()->NewResource();
    resource.SetName(hostile);
    resource.SetDepartment(hostile);
    resource.SetEMail(hostile);
    resource.SetAddress(hostile);
    resource.SetPhone(hostile);
    resource.SetJobTitle(hostile);
    facade.GetAssignmentManager()->Assign(task, resource);

    // The file holds the CR raw in the CDATA section, as every other character of the text that XML
    // allows; the "]]>" is split over two sections.
    pugi::xml_document document;
    ExportToXml(facade, document);
    std::ostringstream file;
    document.save(file, "  ", pugi::format_indent, pugi::encoding_utf8);
    const std::string safe = xmlSafeText(hostile);
    const std::size_t split = safe.find("]]>") + 2;
    EXPECT_NE(file.str().find("<Name><![CDATA[" + safe.substr(0, split) + "]]><![CDATA[" +
                              safe.substr(split) + "]]></Name>"),
              std::string::npos);
    EXPECT_NE(safe.find('\r'), std::string::npos);

    const json doc = exportAndRead(facade);
    ASSERT_EQ(doc["categories"].size(), 1u);
    EXPECT_EQ(doc["categories"][0]["name"], readBack);
    ASSERT_EQ(doc["tasks"].size(), 1u);
    const json& exported = doc["tasks"][0];
    EXPECT_EQ(exported["Name"], readBack);
    EXPECT_EQ(exported["URL"], readBack);
    EXPECT_EQ(exported["CategoryId"], category.GetId());
    EXPECT_EQ(exported["NotePlainText"], noteLine + "\r\nsecond\r\n");
    EXPECT_EQ(exported["NoteRTFText"], noteLine + "\r\n");
    ASSERT_EQ(doc["resources"].size(), 1u);
    EXPECT_EQ(doc["resources"][0], (json{{"id", resource.GetId()},
                                         {"name", readBack},
                                         {"Department", readBack},
                                         {"EMail", readBack},
                                         {"Address", readBack},
                                         {"Phone", readBack},
                                         {"Jobtitle", readBack}}));
    ASSERT_EQ(doc["assignments"].size(), 1u);
    EXPECT_EQ(doc["assignments"][0]["TaskId"], task.GetId());
}

TEST(XmlNumbers, LocaleIndependentGeneralForm) {
    EXPECT_EQ(xmlNumberText(1.5), "1.5");
    EXPECT_EQ(xmlNumberText(0.0), "0");
    EXPECT_EQ(xmlNumberText(0.25), "0.25");
    EXPECT_EQ(xmlNumberText(1.0 / 3.0), "0.333333333333333");
}

} // namespace
} // namespace qel
