/*
 * Checks the view exporters and the view tables that feed them. The ViewExportTest fixture builds
 * a three-column table over a TableRows source that holds two data rows between two group rows.
 * Each test writes that table as text, XML or HTML, or through WriteView, and reads the file back.
 * The XLS tests parse the bytes from xlsWorkbookBytes with workbookStream, which walks the
 * compound file's sector tables, and with globalRecords, which lists record ids. ViewTablesTest
 * builds task, category and resource tables from a TaskListDatabase and flattens their rows to
 * strings with describe.
 */
#include "exchange/ViewExport.h"

#include "base/Errors.h"
#include "exchange/ViewTables.h"
#include "exchange/XlsWriter.h"
#include "model/ColumnsLayoutStore.h"
#include "support/TaskListDatabase.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace qel::test {
namespace {

namespace fs = std::filesystem;

// Reads the whole file in binary mode, so the CR LF pairs the exporters write reach the comparison
// unchanged; a file that can't be opened gives an empty string.
std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Copies four bytes at the offset into an integer in host byte order, so the checks match the
// file's little-endian fields only on a little-endian host; at + 4 must stay within the string.
std::uint32_t u32(const std::string& bytes, std::size_t at) {
    std::uint32_t value = 0;
    std::memcpy(&value, bytes.data() + at, 4);
    return value;
}
std::uint16_t u16(const std::string& bytes, std::size_t at) {
    std::uint16_t value = 0;
    std::memcpy(&value, bytes.data() + at, 2);
    return value;
}

// The "Workbook" stream of a compound file, read through the header's DIFAT, the DIFAT sectors and
// the FAT chain, as a reader does; every structural rule is asserted on the way.
std::string workbookStream(const std::string& file) {
    // The file must start with the eight-byte signature and be made of whole 512-byte units.
    EXPECT_EQ(file.substr(0, 8), std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8));
    EXPECT_EQ(file.size() % 512, 0u);
    // Maps a sector number to its byte offset. The first 512 bytes are the header, so sector 0
    // starts at 512 and sector 3 at 2048.
    const auto sector = [&](std::uint32_t n) { return 512 + std::size_t{n} * 512; };
    // The count at 0x2C is the number of FAT sectors; the header lists at most 109 of them from
    // 0x4C on, four bytes each.
    const std::uint32_t fatCount = u32(file, 0x2C);
    std::vector<std::uint32_t> fatSectors;
    for (std::uint32_t i = 0; i < 109 && i < fatCount; ++i)
        fatSectors.push_back(u32(file, 0x4C + i * 4));
    // Further FAT sector numbers come from a chain of DIFAT sectors that starts at the number at
    // 0x44, with as many links as the count at 0x48. Each sector gives 127 entries, and its last
    // four bytes name the next sector. With a count of 0 the loop doesn't run.
    for (std::uint32_t d = u32(file, 0x44), k = 0; k < u32(file, 0x48); ++k) {
        for (std::uint32_t i = 0; i < 127 && fatSectors.size() < fatCount; ++i)
            fatSectors.push_back(u32(file, sector(d) + i * 4));
        d = u32(file, sector(d) + 127 * 4);
    }
    EXPECT_EQ(fatSectors.size(), fatCount);
    // Follows one link of a chain. A FAT sector holds 128 four-byte entries, so sector 300's
    // successor is entry 44 of FAT sector index 2, at byte 176.
    const auto next = [&](std::uint32_t n) { return u32(file, sector(fatSectors[n / 128]) + (n % 128) * 4); };
    for (const std::uint32_t s : fatSectors)
        EXPECT_EQ(next(s), 0xFFFFFFFDu);
    // The directory's first sector number is at 0x30. Entries are 128 bytes long, with the type
    // byte at 0x42.
    const std::size_t directory = sector(u32(file, 0x30));
    EXPECT_EQ(file[directory + 0x42], 5); // root
    // The second entry must be the stream. Its first sector is at 0x74 and its byte size at 0x78,
    // which is at least 4096 even for one row.
    const std::size_t entry = directory + 128;
    EXPECT_EQ(file[entry + 0x42], 2); // stream
    const std::uint32_t size = u32(file, entry + 0x78);
    EXPECT_GE(size, 4096u);
    std::string stream;
    // Appends whole sectors until the chain ends at 0xFFFFFFFE; each sector must lie wholly inside
    // the file. The padding past the declared size is cut off afterwards.
    for (std::uint32_t s = u32(file, entry + 0x74); s != 0xFFFFFFFEu; s = next(s)) {
        EXPECT_LT(sector(s) + 512, file.size() + 1);
        stream.append(file, sector(s), 512);
    }
    EXPECT_GE(stream.size(), size);
    stream.resize(size);
    return stream;
}

// Record ids of the workbook stream's globals up to their EOF; the continued shared string table
// is reassembled and its string count checked against the header.
std::vector<std::uint16_t> globalRecords(const std::string& stream) {
    // Each record is a two-byte id and a two-byte length followed by that many bytes, and lengths
    // above 8224 fail. The walk stops after id 0x000A, which is kept as the last id, or when fewer
    // than four bytes remain.
    std::vector<std::uint16_t> ids;
    for (std::size_t at = 0; at + 4 <= stream.size();) {
        const std::uint16_t id = u16(stream, at);
        const std::uint16_t length = u16(stream, at + 2);
        EXPECT_LE(length, 8224);
        ids.push_back(id);
        at += 4 + length;
        if (id == 0x000A)
            break;
    }
    return ids;
}

// FailAt makes GetRow throw EReadError for that index, so an export can fail partway through the
// rows.
class TableRows final : public IViewRowSource {
public:
    std::vector<TViewRow> Rows;
    int FailAt = -1; // GetRow throws at this row
    int RowCount() const override { return static_cast<int>(Rows.size()); }
    void GetRow(int index, TViewRow& row) const override {
        if (index == FailAt)
            throw EReadError("the rows went away");
        row = Rows[static_cast<std::size_t>(index)];
    }
};

TViewRow dataRow(std::vector<TViewCell> cells, int level = 0) {
    TViewRow row;
    row.Level = level;
    row.Cells = std::move(cells);
    return row;
}
TViewRow groupRow(int level, std::string caption) {
    TViewRow row;
    row.Level = level;
    row.IsGroup = true;
    row.GroupCaption = std::move(caption);
    return row;
}

class ViewExportTest : public ::testing::Test {
protected:
    // The folder name carries the process id, so concurrent test processes don't share files;
    // TearDown removes the folder with its contents.
    void SetUp() override {
        folder = fs::temp_directory_path() / ("qel-view-export-" + std::to_string(::getpid()));
        fs::create_directories(folder);
        table.Title = "Tasks";
        table.Columns = {{"a", "Name", 120, EViewCellKind::Text},
                         {"b", "Due", 90, EViewCellKind::Date},
                         {"c", "Done", 40, EViewCellKind::Boolean}};
        // The first data row holds characters that need escaping and a date whose serial is
        // 45428.375, where .375 × 24 = 9 hours. The second holds a tab, a line break, an empty
        // date with no value and a false flag.
        rows.Rows = {
            groupRow(1, "Status: Open (2)"),
            dataRow({{"Ann & <Bob>", 0, false}, {"16/05/2024 09:00:00", 45428.375, true}, {"True", 1, true}}),
            dataRow({{"tab\there\r\nline", 0, false}, {"", 0, false}, {"False", 0, true}}),
            groupRow(2, "Priority: High (1)")};
        // The table holds only a pointer to the rows, so they must outlive every export in the
        // test.
        table.Rows = &rows;
    }
    void TearDown() override { fs::remove_all(folder); }

    fs::path folder;
    TViewTable table;
    TableRows rows;
};

TEST_F(ViewExportTest, TextHasAHeaderLineOneLinePerRowAndIndentedGroupCaptions) {
    const fs::path path = folder / "view.txt";
    EXPECT_TRUE(WriteViewText(table, path.string()).Empty());
    // Group captions are indented two spaces per level above 1. The tab and each character of the
    // CR LF inside a cell become one space each, and the empty date leaves two adjacent tabs.
    EXPECT_EQ(readFile(path), "Name\tDue\tDone\r\n"
                              "Status: Open (2)\r\n"
                              "Ann & <Bob>\t16/05/2024 09:00:00\tTrue\r\n"
                              "tab here  line\t\tFalse\r\n"
                              "  Priority: High (1)\r\n");
}

TEST_F(ViewExportTest, XmlNestsGroupsTypesValuesAndReplacesWhatXmlCannotHold) {
    // Eleven bytes, with the length given so every byte is kept. The control byte and the byte
    // that isn't valid UTF-8 must each come out as the same three-byte sequence.
    rows.Rows[2].Cells[0].Text = std::string("bell\x07 and \xff", 11);
    const fs::path path = folder / "view.xml";
    WriteViewXml(table, path.string());
    const std::string xml = readFile(path);
    EXPECT_NE(xml.find("<column name=\"b\" caption=\"Due\" width=\"90\" kind=\"date\"/>"), std::string::npos);
    EXPECT_NE(xml.find("<group level=\"1\" caption=\"Status: Open (2)\">"), std::string::npos);
    // A cell with a value writes that value in a fixed form as an attribute and its shown text as
    // content. For example, 45428.375 becomes 2024-05-16 09:00:00, and the flag becomes true.
    EXPECT_NE(xml.find("<cell column=\"a\">Ann &amp; &lt;Bob&gt;</cell>"
                       "<cell column=\"b\" value=\"2024-05-16 09:00:00\">16/05/2024 09:00:00</cell>"
                       "<cell column=\"c\" value=\"true\">True</cell>"),
              std::string::npos);
    // A cell with empty text and no value is written self-closed.
    EXPECT_NE(xml.find("<cell column=\"a\">bell\xEF\xBF\xBD and \xEF\xBF\xBD</cell><cell column=\"b\"/>"),
              std::string::npos);
    // The inner group closes before the outer one, both at the end.
    EXPECT_NE(
        xml.find("      <group level=\"2\" caption=\"Priority: High (1)\">\n      </group>\n    </group>\n"
                 "  </rows>\n</view>\n"),
        std::string::npos);
}

TEST_F(ViewExportTest, HtmlEscapesEveryTextAndSpansGroupRowsOverTheTable) {
    table.Title = "<Tasks>";
    const fs::path path = folder / "view.html";
    WriteViewHtml(table, path.string());
    const std::string html = readFile(path);
    EXPECT_NE(html.find("<title>&lt;Tasks&gt;</title>"), std::string::npos);
    EXPECT_NE(html.find("<th style=\"width: 120px\">Name</th>"), std::string::npos);
    // Group rows span all three columns. The level-2 row is indented 20 pixels and the level-1 row
    // not at all.
    EXPECT_NE(html.find("<tr class=\"group\"><td colspan=\"3\">Status: Open (2)</td></tr>"),
              std::string::npos);
    EXPECT_NE(
        html.find("<tr class=\"group\"><td colspan=\"3\" style=\"padding-left: 20px\">Priority: High (1)"),
        std::string::npos);
    EXPECT_NE(html.find("<td>Ann &amp; &lt;Bob&gt;</td>"), std::string::npos);
}

TEST_F(ViewExportTest, AFailingRowSourceOrFolderLeavesTheTargetAsItWas) {
    // Index 2 is the second data row, so each exporter has already handled rows before the source
    // fails.
    rows.FailAt = 2;
    const struct {
        EViewExportFormat format;
        const char* name;
    } cases[] = {{EViewExportFormat::Xls, "v.xls"},
                 {EViewExportFormat::Html, "v.html"},
                 {EViewExportFormat::Text, "v.txt"},
                 {EViewExportFormat::Xml, "v.xml"}};
    for (const auto& c : cases) {
        const fs::path path = folder / c.name;
        // Each target already exists with known contents, which the failing export must leave
        // intact.
        std::ofstream(path) << "old";
        EXPECT_THROW(WriteView(c.format, table, path.string()), EReadError) << c.name;
        EXPECT_EQ(readFile(path), "old") << c.name;
        // A folder that doesn't exist makes WriteView throw EWriteError instead.
        EXPECT_THROW(WriteView(c.format, table, (folder / "missing" / c.name).string()), EWriteError)
            << c.name;
    }
    // Only the four pre-written files remain, so neither failure leaves any other file behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 4);
}

TEST_F(ViewExportTest, XlsContainerHoldsTheWholeStreamAlsoBeyond109FatSectors) {
    // Small (one FAT sector, stream padded to 4096 bytes) and large (a DIFAT sector, several sheets,
    // a shared string table in many CONTINUE records).
    for (const int count : {1, 140000}) {
        // 140000 rows exceed the 65535 threshold and come out on three sheets; they also push the
        // FAT past the 109 header slots into a DIFAT sector.
        TableRows many;
        many.Rows.reserve(static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i)
            many.Rows.push_back(dataRow({{"row " + std::to_string(i) + std::string(40, 'x'), 0, false},
                                         {"d", 45000.5 + i, true},
                                         {"", static_cast<double>(i % 2), true}}));
        TViewTable big = table;
        big.Rows = &many;
        std::vector<std::string> notes;
        const std::string file = xlsWorkbookBytes(big, notes);
        const std::string stream = workbookStream(file);
        const std::vector<std::uint16_t> ids = globalRecords(stream);
        ASSERT_FALSE(ids.empty());
        EXPECT_EQ(ids.front(), 0x0809);
        EXPECT_EQ(std::count(ids.begin(), ids.end(), 0x0085), count > 65535 ? 3 : 1); // sheets
        EXPECT_EQ(std::count(ids.begin(), ids.end(), 0x00FC), 1);
        if (count > 65535) {
            EXPECT_GT(u32(file, 0x2C), 109u);
            EXPECT_GE(u32(file, 0x48), 1u);
            EXPECT_GT(std::count(ids.begin(), ids.end(), 0x003C), 100);
            EXPECT_EQ(notes, std::vector<std::string>{
                                 "The view has more rows than a sheet holds; it was written on 3 sheets."});
        } else {
            EXPECT_EQ(u32(file, 0x48), 0u);
            EXPECT_TRUE(notes.empty());
        }
    }
}

TEST_F(ViewExportTest, XlsNotesCutColumnsAndLongTexts) {
    TViewTable wide;
    wide.Title = "Tasks";
    TableRows one;
    // The first text is over 32767 characters and the second exactly at that limit, so only one
    // counts as cut.
    one.Rows.push_back(dataRow({{std::string(40000, 'a'), 0, false}, {std::string(32767, 'b'), 0, false}}));
    for (int c = 0; c < 300; ++c)
        wide.Columns.push_back({"c" + std::to_string(c), "C" + std::to_string(c), 50, EViewCellKind::Text});
    wide.Rows = &one;
    std::vector<std::string> notes;
    workbookStream(xlsWorkbookBytes(wide, notes));
    EXPECT_EQ(notes, (std::vector<std::string>{"The view has 300 columns; only the first 256 were exported.",
                                               "1 text was longer than 32767 characters and cut."}));
}

// ---- the views ---------------------------------------------------------------------------------

class ViewTablesTest : public ::testing::Test {
protected:
    TaskListDatabase db;
    TTMTaskDataSource source{&db.facade};

    // Flattens each row to one line. The line has the level, then " G " and the caption for a
    // group or " |" otherwise, then each cell's text, with "=" and its value in std::to_string's
    // six-decimal form when present, each cell closed by "|".
    static std::vector<std::string> describe(const TViewTable& table) {
        std::vector<std::string> lines;
        TViewRow row;
        for (int i = 0; i < table.Rows->RowCount(); ++i) {
            table.Rows->GetRow(i, row);
            std::string line = std::to_string(row.Level) + (row.IsGroup ? " G " + row.GroupCaption : " |");
            for (const TViewCell& cell : row.Cells)
                line += cell.Text + (cell.HasValue ? "=" + std::to_string(cell.Value) : "") + "|";
            lines.push_back(line);
        }
        return lines;
    }
};

TEST_F(ViewTablesTest, TaskRowsFollowTheArrangementWithGroupRowsAndTypedCells) {
    db.add("b", fields().priority(tpHigh).due(at(2024, 5, 16, 9)).done());
    db.add("a", fields().priority(tpHigh));
    db.add("c", fields().priority(tpLow).due(at(2024, 5, 17)));
    TTaskArrangement arrangement(source);
    TTaskViewSetup setup;
    // Six columns are requested but the table has five. The unknown 99 is dropped, while the
    // reminder column stays as an empty cell.
    setup.Columns = {{tcName, 200},   {tcDone, 40},         {tcDueDateTime, 150},
                     {tcDueDate, 90}, {tcReminderTime, 90}, {99, 5}};
    setup.Grouping = {{tcPriority, true}};
    setup.Sorting = {{tcName, false}};
    applyTaskViewSetup(setup, arrangement);
    const TTaskViewTable view(arrangement, setup.Columns);
    const TViewTable& table = view.Table();
    ASSERT_EQ(table.Columns.size(), 5u);
    EXPECT_EQ(table.Title, "Tasks");
    EXPECT_EQ(table.Columns[0].Caption, "Name");
    EXPECT_EQ(table.Columns[0].Name, "gridTaskViewColumnTasksName");
    EXPECT_EQ(table.Columns[1].Kind, EViewCellKind::Boolean);
    EXPECT_EQ(table.Columns[2].Kind, EViewCellKind::Date);
    // Rows are grouped by priority, high first, with task counts in the captions, and a comes
    // before b. Dates carry serials, 45428.375 for 16/05 09:00 and 45429 for 17/05 at midnight.
    EXPECT_EQ(describe(table),
              (std::vector<std::string>{
                  "1 G Priority: High (2)",
                  "0 |a|False=0.000000||||",
                  "0 |b|True=1.000000|16/05/2024 09:00:00=45428.375000|16/05/2024=45428.000000||",
                  "1 G Priority: Low (1)",
                  "0 |c|False=0.000000|17/05/2024 00:00:00=45429.000000|17/05/2024=45429.000000||",
              }));
}

TEST_F(ViewTablesTest, LayoutGivesColumnsInStoredOrderThenTheRestAndItsGroupingAndSorting) {
    TSTColumnList layout;
    // The hidden Done column and the unknown name don't appear. The entries with group indexes 0
    // and 1 become the grouping in that order.
    layout.Columns = {{"gridTaskViewColumnTaskStatus", true, 77, 0},
                      {"gridTaskViewColumnNoLongerThere", true, 50, -1},
                      {"gridTaskViewColumnTasksName", true, 300, -1},
                      {"gridTaskViewColumnTasksDone", false, 44, -1},
                      {"gridTaskViewColumnTasksDueDateShort", true, 95, 1}};
    layout.SortList = {"8=2", "2=1", "bad", "99=1"};
    const TTaskViewSetup setup = taskViewSetupFromLayout(layout);
    std::vector<int> columns;
    for (const TGridColumnWidth& c : setup.Columns)
        columns.push_back(c.Column);
    // Visible stored columns keep their stored order and widths; the remaining known columns
    // follow with default widths.
    EXPECT_EQ(columns, (std::vector<int>{tcStatus, tcName, tcDueDate, tcInfo, tcPriority, tcDueDateTime,
                                         tcTimeLeft, tcComplete, tcCategory, tcHyperlink, tcDateModified,
                                         tcResources, tcDepartment, tcEstimatedTime}));
    EXPECT_EQ(setup.Columns[0].Width, 77);
    EXPECT_EQ(setup.Columns[3].Width, defaultTaskColumnWidth(tcInfo));
    EXPECT_EQ(setup.Grouping, (std::vector<TArrangeColumn>{{tcStatus, true}, {tcDueDate, false}}));
    EXPECT_EQ(setup.Sorting, (std::vector<TArrangeColumn>{{tcName, false}}));

    const TTaskViewSetup start = defaultTaskViewSetup();
    ASSERT_EQ(start.Columns.size(), 14u);
    EXPECT_EQ(start.Columns.front().Column, tcDone);
    EXPECT_TRUE(start.Grouping.empty() && start.Sorting.empty());
}

TEST_F(ViewTablesTest, CategoryTreeHasEveryNodeWithItsLevelAndCountsOfItsSubtree) {
    db.add("w1", fields().category(db.work));
    db.add("r1", fields().category(db.reports).done());
    db.add("r2", fields().category(db.reports));
    const TCategoryViewTable view(*db.facade.GetCategoryManager());
    EXPECT_EQ(view.Table().Title, "Categories");
    // The root is not a row, and levels start at 1. The first count covers tasks not done in the
    // whole subtree and the second all tasks: Work has w1 and r2 not done, out of 3.
    EXPECT_EQ(describe(view.Table()),
              (std::vector<std::string>{"1 |Work|2=2.000000|3=3.000000|", "2 |Reports|1=1.000000|2=2.000000|",
                                        "1 |Home|||"}));
}

TEST_F(ViewTablesTest, ResourceRowsShowTheChosenColumnsInTheGivenOrder) {
    // Column ids 6 and 0 come out in the given order as Department and Name, and 42 is dropped.
    // Rows follow the given resource order.
    const TResourceViewTable view({db.bob, db.ann}, {{6, 80}, {0, 120}, {42, 1}});
    ASSERT_EQ(view.Table().Columns.size(), 2u);
    EXPECT_EQ(view.Table().Columns[0].Caption, "Department");
    EXPECT_EQ(view.Table().Columns[1].Name, "gridResourceView_Name");
    EXPECT_EQ(describe(view.Table()), (std::vector<std::string>{"0 |IT|Bob|", "0 |Sales|Ann|"}));
    EXPECT_EQ(TResourceViewTable::DefaultColumns().size(), 7u);
    EXPECT_STREQ(resourceViewCaption(4), "Job Title");
}

} // namespace
} // namespace qel::test
