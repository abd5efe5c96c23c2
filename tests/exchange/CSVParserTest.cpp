/*
 * Tests TCSVParser, which reads a byte stream and reports records and fields to an ICSVConsumer,
 * and the helpers that write and read date and number values. Recorder collects what the parser
 * reports, and parse runs the parser over text in memory. The state-table test drives each state
 * object by hand with one character and checks the signal, the next state and the buffer. The
 * other tests cover line ends, quotes, unquoted text, errors, and the strict reading of dates and
 * numbers.
 */
#include "exchange/CSVEngine.h"
#include "storage/ByteStream.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace qel {
namespace {

using Records = std::vector<std::vector<std::string>>;

// Collects the records the parser reports.
struct Recorder final : ICSVConsumer {
    Records records;
    // Each record start opens a new row, and later fields are added to that row.
    void RecordStarted() override { records.emplace_back(); }
    void FieldRead(const std::string& text) override {
        if (records.empty())
            records.emplace_back(); // a field before any record start would show as its own record
        records.back().push_back(text);
    }
};

// Run must report success. A thrown ECSVError leaves this helper and fails the calling test.
Records parse(const std::string& text) {
    TMemoryStream stream(text.data(), text.size());
    Recorder recorder;
    TCSVParser parser(&stream, &recorder);
    EXPECT_TRUE(parser.Run());
    return recorder.records;
}

// Every row of the reader's state table: state, character -> next state, signal, buffer afterwards
// (the buffer holds "x" before the character).
struct StateRow {
    ECSVStateIndex state;
    char c;
    ECSVStateIndex next;
    ECSVSignal signal;
    const char* buffer;
};

TEST(CSVParser, EveryStateHandlesItsCharactersAsTheTableSays) {
    // Notable rows: a quote at record start clears the buffer and signals RecordStarted. Outside
    // quotes, any other character is skipped with the buffer kept. A quote while waiting for a
    // delimiter appends one literal quote and re-enters the field, which is how a doubled quote is
    // read.
    const StateRow rows[] = {
        {csiWaitBeginRecord, '"', csiWaitEndField, csRecordStarted, ""},
        {csiWaitBeginRecord, 'a', csiWaitBeginRecord, csNothing, "x"},
        {csiWaitBeginRecord, '\r', csiWaitBeginRecord, csNothing, "x"},
        {csiWaitBeginField, '"', csiWaitEndField, csNothing, ""},
        {csiWaitBeginField, '\n', csiWaitBeginField, csNothing, "x"},
        {csiWaitBeginField, ',', csiWaitBeginField, csNothing, "x"},
        {csiWaitEndField, '"', csiWaitDelimetr, csNothing, "x"},
        {csiWaitEndField, ',', csiWaitEndField, csNothing, "x,"},
        {csiWaitEndField, '\r', csiWaitEndField, csNothing, "x\r"},
        {csiWaitDelimetr, '"', csiWaitEndField, csNothing, "x\""},
        {csiWaitDelimetr, ',', csiWaitBeginField, csFieldEndedByComma, "x"},
        {csiWaitDelimetr, '\r', csiWaitBeginRecord, csFieldEndedByLineEnd, "x"},
        {csiWaitDelimetr, '\n', csiWaitBeginRecord, csFieldEndedByLineEnd, "x"},
        {csiWaitDelimetr, ' ', csiWaitDelimetr, csNothing, "x"},
    };
    // Each row gets a fresh parser with x already buffered, so the buffer column shows whether the
    // character was appended, kept or cleared.
    for (const StateRow& row : rows) {
        // No stream or consumer is needed, because only Handle is called here and Run never is.
        TCSVParser parser(nullptr, nullptr);
        parser.Append('x');
        TCSVStateWaitBeginField waitBeginField(parser);
        TCSVStateWaitEndField waitEndField(parser);
        TCSVStateWaitDelimetr waitDelimetr(parser);
        TCSVStateWaitBeginRecord waitBeginRecord(parser);
        // Indexed by ECSVStateIndex through states[row.state], so this order must match the enum
        // values.
        TCSVState* states[] = {&waitBeginField, &waitEndField, &waitDelimetr, &waitBeginRecord};
        parser.SetState(row.state);
        SCOPED_TRACE(testing::Message() << "state " << row.state << " char " << int(row.c));
        EXPECT_EQ(states[row.state]->Handle(row.c), row.signal);
        EXPECT_EQ(parser.GetState(), row.next);
        EXPECT_EQ(parser.GetBuffer(), row.buffer);
    }
}

TEST(CSVParser, ReadsQuotedFieldsIntoRecords) {
    // Text with no quotes produces no records at all. A line end right after a comma does not
    // close the record. A final field with no line end is still reported.
    const struct {
        const char* name;
        std::string text;
        Records expected;
    } cases[] = {
        {"empty input", "", {}},
        {"no quote at all", "a,b\r\nc,d\r\n", {}},
        {"records ended by CR", "\"a\",\"b\"\r\"c\",\"\"\r", {{"a", "b"}, {"c", ""}}},
        {"records ended by CR LF", "\"a\",\"b\"\r\n\"c\",\"\"\r\n", {{"a", "b"}, {"c", ""}}},
        {"records ended by LF", "\"a\",\"b\"\n\"c\",\"\"\n", {{"a", "b"}, {"c", ""}}},
        {"mixed line ends", "\"a\"\r\n\"b\"\n\"c\"\r\"d\"", {{"a"}, {"b"}, {"c"}, {"d"}}},
        {"doubled quote", "\"say \"\"hi\"\"\"\r", {{"say \"hi\""}}},
        {"comma and line ends inside a value", "\"a,b\r\nc\nd\rx\"\r", {{"a,b\r\nc\nd\rx"}}},
        {"unquoted field skipped", "\"a\",skip,\"b\"\r", {{"a", "b"}}},
        {"text after a closing quote ignored", "\"a\" junk ,\"b\"\r", {{"a", "b"}}},
        {"line end after a comma does not end the record", "\"a\",\r\n\"b\"\r", {{"a", "b"}}},
        {"last field without line end", "\"a\",\"b\"", {{"a", "b"}}},
        {"blank lines between records", "\"a\"\r\n\r\n\r\n\"b\"\r\n", {{"a"}, {"b"}}},
        {"NUL bytes are ordinary characters", std::string("\"a\0b\"\r", 6), {{std::string("a\0b", 3)}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(parse(c.text), c.expected);
    }
}

TEST(CSVParser, AnUnterminatedQuoteIsAnErrorNamingItsLine) {
    const std::string text = "\"a\"\r\n\"b\",\"never closed\r\nmore\r\n";
    TMemoryStream stream(text.data(), text.size());
    Recorder recorder;
    TCSVParser parser(&stream, &recorder);
    try {
        parser.Run();
        FAIL() << "no error";
    } catch (const ECSVError& e) {
        EXPECT_STREQ(e.what(), "The quoted field that starts on line 2 is not closed.");
    }
}

TEST(CSVParser, RunFailsWithoutStreamOrConsumer) {
    TMemoryStream stream;
    Recorder recorder;
    // Without a stream or a consumer, Run returns false rather than throwing.
    EXPECT_FALSE(TCSVParser(nullptr, &recorder).Run());
    EXPECT_FALSE(TCSVParser(&stream, nullptr).Run());
}

TEST(CSVParser, AMegabyteFieldIsReadWhole) {
    const std::string big(1 << 20, 'x');
    // The quoted field must be read whole, and the following record must still be found after it.
    const Records records = parse("\"" + big + "\"\r\"next\"\r");
    ASSERT_EQ(records.size(), 2U);
    EXPECT_EQ(records[0][0], big);
    EXPECT_EQ(records[1][0], "next");
}

// Value forms -------------------------------------------------------------------------------------

TEST(CSVValues, DateTimesUseTheFixedPatternWhateverTheInstalledSeparators) {
    TFormatSettings settings;
    settings.DateSeparator = '.';
    settings.TimeSeparator = '-';
    settings.ShortDateFormat = "dd/mm/yyyy";
    // Non-default separators and date order must not affect the fixed year-month-day text.
    test::ScopedFormatSettings scoped(settings);
    EXPECT_EQ(csvDateTimeText(test::at(2026, 3, 2, 9, 5, 7)), "2026-03-02 09:05:07");
    // 0.0 is 1899-12-30 midnight.
    EXPECT_EQ(csvDateTimeText(0.0), "1899-12-30 00:00:00");
    // An out-of-range value comes out as the last representable minute.
    EXPECT_EQ(csvDateTimeText(1e300), "9999-12-31 23:59:00");
    EXPECT_EQ(parseCSVDateTime("2026-03-02 09:05:07"), test::at(2026, 3, 2, 9, 5, 7));
}

TEST(CSVValues, DateTimeTextsAreReadStrictly) {
    const struct {
        // Surrounding spaces, single-digit parts and missing seconds are accepted. Impossible
        // dates and times, other separators, a year 0 or a five-digit year, AM/PM and empty text
        // are rejected.
        const char* text;
        std::optional<TDateTime> expected;
    } cases[] = {
        {"2026-03-02 09:05:07", test::at(2026, 3, 2, 9, 5, 7)},
        {"  2026-3-2 9:05  ", test::at(2026, 3, 2, 9, 5)},
        {"2026-03-02", test::at(2026, 3, 2)},
        {"1899-12-30 00:00:00", 0.0},
        {"2024-02-29 23:59:59", test::at(2024, 2, 29, 23, 59, 59)},
        {"2023-02-29 00:00:00", std::nullopt},
        {"2026-13-01 00:00:00", std::nullopt},
        {"2026-01-01 24:00:00", std::nullopt},
        {"2026-01-01 10:60", std::nullopt},
        {"02.03.2026 09:05", std::nullopt},
        {"2026/03/02", std::nullopt},
        {"0000-01-01", std::nullopt},
        {"20260-01-01", std::nullopt},
        {"2026-01-01 10:00:00 PM", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto value = parseCSVDateTime(c.text);
        ASSERT_EQ(value.has_value(), c.expected.has_value());
        if (value) {
            // Compared to the minute, so seconds that round differently do not fail the check.
            EXPECT_EQ(CompareMinutes(*value, *c.expected), 0);
        }
    }
}

TEST(CSVValues, NumbersAreTheShortestExactTextWithTheInstalledSeparator) {
    TFormatSettings settings;
    settings.DecimalSeparator = ',';
    test::ScopedFormatSettings scoped(settings);
    // Infinity formats as 0.
    EXPECT_EQ(csvNumberText(0.0), "0");
    EXPECT_EQ(csvNumberText(1.5), "1,5");
    EXPECT_EQ(csvNumberText(0.1), "0,1");
    EXPECT_EQ(csvNumberText(1.0 / 3.0), "0,333333333333333");
    EXPECT_EQ(csvNumberText(1.0 / 0.0), "0");
    // Reading accepts either the installed comma or a dot, with surrounding spaces trimmed.
    EXPECT_EQ(parseCSVNumber("1,5"), 1.5);
    EXPECT_EQ(parseCSVNumber(" 1.5 "), 1.5);
    EXPECT_EQ(parseCSVNumber("2,5e-3"), 0.0025);
    // Rejects trailing junk, inf, nan, 1e300 and a second decimal separator.
    for (const char* unreadable : {"", "abc", "1,5x", "inf", "nan", "1e300", "1,2,3"})
        EXPECT_FALSE(parseCSVNumber(unreadable).has_value()) << unreadable;
    EXPECT_EQ(parseCSVInteger(" 42 "), 42);
    EXPECT_FALSE(parseCSVInteger("4.2").has_value());
    // An integer text that overflows is rejected instead of wrapping.
    EXPECT_FALSE(parseCSVInteger("99999999999999999999").has_value());
}

} // namespace
} // namespace qel
