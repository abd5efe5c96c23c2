/*
 * Reads CSV as a state machine and converts dates and numbers to and from field text. TCSVParser
 * owns one handler per state. Run feeds each character of the stream to the current handler, which
 * may switch the state or change the buffer through the parser and returns a signal. Run turns
 * that signal into consumer calls: RecordStarted at the opening quote of a record's first field,
 * and FieldRead with the buffer at the end of each field. Only text between double quotes becomes
 * field content; other characters outside quotes are skipped. The value functions use "yyyy-mm-dd
 * hh:nn:ss" dates and the installed decimal separator.
 */
#include "exchange/CSVEngine.h"

#include "base/FormatSettings.h"
#include "base/Text.h"
#include "storage/ByteStream.h"

#include <charconv>
#include <cmath>
#include <system_error>
#include <vector>

namespace qel {

// Every character other than an opening quote is skipped here, including commas and line ends.
ECSVSignal TCSVStateWaitBeginField::Handle(char c) {
    if (c == '"') {
        m_parser.ClearBuffer();
        m_parser.SetState(csiWaitEndField);
    }
    return csNothing;
}

// Inside quotes, commas and line breaks are field content. A quote only ends the field
// tentatively; the next character decides.
ECSVSignal TCSVStateWaitEndField::Handle(char c) {
    if (c == '"')
        m_parser.SetState(csiWaitDelimetr);
    else
        m_parser.Append(c);
    return csNothing;
}

// Example: the input "a""b" appends a, leaves the field at the second quote, and comes back at the
// third quote with a quote appended, so the field reads a"b.
ECSVSignal TCSVStateWaitDelimetr::Handle(char c) {
    switch (c) {
    case '"':
        m_parser.Append('"');
        m_parser.SetState(csiWaitEndField);
        return csNothing;
    case ',':
        m_parser.SetState(csiWaitBeginField);
        return csFieldEndedByComma;
    // CR and LF each end the record. The LF of a CRLF pair then arrives in WaitBeginRecord and is
    // skipped.
    case '\r':
    case '\n':
        m_parser.SetState(csiWaitBeginRecord);
        return csFieldEndedByLineEnd;
    default:
        return csNothing;
    }
}

// The record start is signalled only at the first field's opening quote, and the buffer is cleared
// there.
ECSVSignal TCSVStateWaitBeginRecord::Handle(char c) {
    if (c != '"')
        return csNothing;
    m_parser.ClearBuffer();
    m_parser.SetState(csiWaitEndField);
    return csRecordStarted;
}

// Each state handler keeps a reference to this parser, so it can set m_state and change m_buffer
// from inside Handle.
TCSVParser::TCSVParser(IByteStream* stream, ICSVConsumer* consumer) : m_stream(stream), m_consumer(consumer) {
    m_states[csiWaitBeginField] = std::make_unique<TCSVStateWaitBeginField>(*this);
    m_states[csiWaitEndField] = std::make_unique<TCSVStateWaitEndField>(*this);
    m_states[csiWaitDelimetr] = std::make_unique<TCSVStateWaitDelimetr>(*this);
    m_states[csiWaitBeginRecord] = std::make_unique<TCSVStateWaitBeginRecord>(*this);
}

TCSVParser::~TCSVParser() = default;

// The state, buffer and line counters are reset at the start, so the same parser can run again.
// With no stream or no consumer, Run returns false and reads nothing.
bool TCSVParser::Run() {
    if (!m_stream || !m_consumer)
        return false;
    m_state = csiWaitBeginRecord;
    m_buffer.clear();
    m_line = 1;
    m_fieldLine = 1;
    bool lastWasCR = false;
    // The characters are handled one at a time; the stream is read in blocks.
    std::vector<char> block(64 * 1024);
    for (;;) {
        const std::size_t count = m_stream->Read(block.data(), block.size());
        if (count == 0)
            break;
        for (std::size_t i = 0; i < count; ++i) {
            const char c = block[i];
            const ECSVStateIndex before = m_state;
            switch (m_states[m_state]->Handle(c)) {
            case csFieldEndedByComma:
            case csFieldEndedByLineEnd:
                m_consumer->FieldRead(m_buffer);
                break;
            case csRecordStarted:
                m_consumer->RecordStarted();
                break;
            case csNothing:
                break;
            }
            // The line is recorded only at a field's opening quote. Returning from WaitDelimetr
            // after an escaped "" does not move it, so an error reports where the field began.
            if (m_state == csiWaitEndField && before != csiWaitEndField && before != csiWaitDelimetr)
                m_fieldLine = m_line;
            if (c == '\n') {
                if (!lastWasCR)
                    ++m_line;
            } else if (c == '\r') {
                ++m_line;
            }
            lastWasCR = c == '\r';
        }
    }
    // A field still open at the end of input throws. After a trailing comma (WaitBeginField),
    // nothing more is reported.
    switch (m_state) {
    case csiWaitDelimetr:
        // The last field was closed but no line end followed.
        m_consumer->FieldRead(m_buffer);
        m_state = csiWaitBeginRecord;
        break;
    case csiWaitEndField:
        throw ECSVError(formatText("The quoted field that starts on line %d is not closed.", {m_fieldLine}));
    default:
        break;
    }
    return true;
}

// Values ------------------------------------------------------------------------------------------

namespace {

// Only spaces and tabs are trimmed.
std::string_view trimBlanks(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// Reads minDigits..maxDigits digits at pos.
std::optional<int> readDigits(std::string_view text, std::size_t& pos, std::size_t minDigits,
                              std::size_t maxDigits) {
    int value = 0;
    std::size_t n = 0;
    while (pos < text.size() && n < maxDigits && isDigit(text[pos])) {
        value = value * 10 + (text[pos] - '0');
        ++pos;
        ++n;
    }
    // A digit left after maxDigits fails the whole read. For example, a month of "123" is refused
    // instead of being read as 12 with a 3 left over.
    if (n < minDigits || (pos < text.size() && isDigit(text[pos])))
        return std::nullopt;
    return value;
}

// The position moves only when the character matches.
bool expect(std::string_view text, std::size_t& pos, char c) {
    if (pos >= text.size() || text[pos] != c)
        return false;
    ++pos;
    return true;
}

} // namespace

std::string csvDateTimeText(TDateTime value) {
    // The value is held within kMinSerial..kMaxSerial before formatting.
    value = clampSerial(value);
    if (value < kMinSerial)
        value = kMinSerial;
    if (value > kMaxSerial)
        value = kMaxSerial;
    // The separators are quoted so that the installed ones do not replace them.
    return formatDateTime("yyyy'-'mm'-'dd hh':'nn':'ss", value);
}

// Accepts a four-digit year followed by a one- or two-digit month and day. It may go on with a
// single space, hour and minute, and optionally seconds. Fields are range-checked at the end, so
// the 30th of February or an hour of 24 gives nullopt.
std::optional<TDateTime> parseCSVDateTime(std::string_view text) {
    text = trimBlanks(text);
    std::size_t pos = 0;
    const auto year = readDigits(text, pos, 4, 4);
    if (!year || !expect(text, pos, '-'))
        return std::nullopt;
    const auto month = readDigits(text, pos, 1, 2);
    if (!month || !expect(text, pos, '-'))
        return std::nullopt;
    const auto day = readDigits(text, pos, 1, 2);
    if (!day)
        return std::nullopt;
    int hour = 0, minute = 0, second = 0;
    if (pos < text.size()) {
        if (!expect(text, pos, ' '))
            return std::nullopt;
        const auto h = readDigits(text, pos, 1, 2);
        if (!h || !expect(text, pos, ':'))
            return std::nullopt;
        const auto n = readDigits(text, pos, 1, 2);
        if (!n)
            return std::nullopt;
        hour = *h;
        minute = *n;
        if (pos < text.size()) {
            if (!expect(text, pos, ':'))
                return std::nullopt;
            const auto s = readDigits(text, pos, 1, 2);
            if (!s)
                return std::nullopt;
            second = *s;
        }
        // Text left after the minute or second is refused.
        if (pos != text.size())
            return std::nullopt;
    }
    if (*year < 1 || *month < 1 || *month > 12 || *day < 1 || *day > daysInMonth(*year, *month) ||
        hour > 23 || minute > 59 || second > 59)
        return std::nullopt;
    return encodeDateTime(*year, *month, *day, hour, minute, second);
}

// Tries precisions 1 to 15 and keeps the first text that parses back to the same double. For 0.1,
// precision 1 already gives "0.1". For 1/3, nothing round-trips, and the 15-digit
// "0.333333333333333" is kept. The "." is then replaced by the installed separator, so with a
// comma 0.1 is written as "0,1".
std::string csvNumberText(double value) {
    if (!std::isfinite(value))
        value = 0.0;
    char buffer[64];
    std::string text;
    for (int precision = 1; precision <= 15; ++precision) {
        const auto written =
            std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, precision);
        text.assign(buffer, written.ptr);
        double back = 0.0;
        std::from_chars(text.data(), text.data() + text.size(), back);
        if (back == value)
            break;
    }
    const char separator = formatSettings().DecimalSeparator;
    for (char& c : text)
        if (c == '.')
            c = separator;
    return text;
}

std::optional<double> parseCSVNumber(std::string_view text) {
    text = trimBlanks(text);
    // The leading "+" is removed because std::from_chars does not accept it.
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    if (text.empty() || text.size() > 64)
        return std::nullopt;
    std::string plain(text);
    const char separator = formatSettings().DecimalSeparator;
    // Only the installed separator is mapped to "."; a "." already in the text stays, so "1.5" is
    // also read when the separator is a comma.
    for (char& c : plain)
        if (c == separator)
            c = '.';
    double value = 0.0;
    const auto [end, error] = std::from_chars(plain.data(), plain.data() + plain.size(), value);
    // Text that is not fully consumed, "inf" or "nan", and values beyond ±1e9 all give nullopt.
    if (error != std::errc() || end != plain.data() + plain.size() || !std::isfinite(value) ||
        std::fabs(value) > 1e9)
        return std::nullopt;
    return value;
}

std::optional<std::int64_t> parseCSVInteger(std::string_view text) {
    text = trimBlanks(text);
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Values outside the std::int64_t range make from_chars report an error, which gives nullopt.
    if (text.empty() || error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

// Every value is quoted and each embedded quote is doubled, so a"b becomes "a""b", which
// TCSVStateWaitDelimetr reads back as a"b. An empty value becomes "".
std::string csvQuote(std::string_view value) {
    std::string quoted;
    quoted.reserve(value.size() + 2);
    quoted.push_back('"');
    for (const char c : value) {
        if (c == '"')
            quoted.push_back('"');
        quoted.push_back(c);
    }
    quoted.push_back('"');
    return quoted;
}

} // namespace qel
