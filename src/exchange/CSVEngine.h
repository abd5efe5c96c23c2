#pragma once

// Reading comma-separated text: a small state machine that takes quoted fields only, and the fixed
// value forms the task files use (date-times "yyyy-mm-dd hh:mm:ss", numbers in their shortest
// exact form with the installed decimal separator).

#include "base/DateTime.h"
#include "base/Errors.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace qel {

class IByteStream;

// A CSV text that cannot be read as a whole (unterminated quote, more fields than the header, a file
// too large); the text says what and where.
class ECSVError : public EReadError {
public:
    using EReadError::EReadError;
};

// Told by the parser about every field and every record it reads.
class ICSVConsumer {
public:
    virtual ~ICSVConsumer() = default;
    virtual void FieldRead(const std::string& text) = 0;
    virtual void RecordStarted() = 0;
};

// What a state tells the parser after one character.
enum ECSVSignal : int {
    csNothing = 0,
    csFieldEndedByComma = 1,
    csFieldEndedByLineEnd = 2,
    csRecordStarted = 3,
};

// The parser's states, by their index.
enum ECSVStateIndex : int {
    csiWaitBeginField = 0,
    csiWaitEndField = 1,
    csiWaitDelimetr = 2,
    csiWaitBeginRecord = 3,
};

class TCSVParser;

class TCSVState {
public:
    explicit TCSVState(TCSVParser& parser) : m_parser(parser) {}
    virtual ~TCSVState() = default;
    TCSVState(const TCSVState&) = delete;
    TCSVState& operator=(const TCSVState&) = delete;

    // Handles one character: may change the parser's buffer and state; returns the signal.
    virtual ECSVSignal Handle(char c) = 0;

protected:
    TCSVParser& m_parser;
};

// Outside a field, waiting for the quote that opens the next one.
class TCSVStateWaitBeginField final : public TCSVState {
public:
    using TCSVState::TCSVState;
    ECSVSignal Handle(char c) override;
};

// Inside a quoted field.
class TCSVStateWaitEndField final : public TCSVState {
public:
    using TCSVState::TCSVState;
    ECSVSignal Handle(char c) override;
};

// After a quote inside a field: a doubled quote, or the end of the field.
class TCSVStateWaitDelimetr final : public TCSVState {
public:
    using TCSVState::TCSVState;
    ECSVSignal Handle(char c) override;
};

// Between records, waiting for the quote that opens the first field of the next one.
class TCSVStateWaitBeginRecord final : public TCSVState {
public:
    using TCSVState::TCSVState;
    ECSVSignal Handle(char c) override;
};

class TCSVParser {
public:
    // Neither the stream nor the consumer is owned; either may be missing (Run then fails).
    TCSVParser(IByteStream* stream, ICSVConsumer* consumer);
    ~TCSVParser();
    TCSVParser(const TCSVParser&) = delete;
    TCSVParser& operator=(const TCSVParser&) = delete;

    // Reads the stream from its current position to its end, starting in WaitBeginRecord. False when
    // the stream or the consumer is missing. A last field closed by its quote but not followed by a
    // line end is delivered; a quoted field still open at the end raises ECSVError. Errors raised
    // by the consumer propagate.
    bool Run();

    // For the states.
    void ClearBuffer() { m_buffer.clear(); }
    void Append(char c) { m_buffer.push_back(c); }
    void SetState(ECSVStateIndex index) { m_state = index; }
    ECSVStateIndex GetState() const { return m_state; }
    const std::string& GetBuffer() const { return m_buffer; }

private:
    IByteStream* m_stream;
    ICSVConsumer* m_consumer;
    std::string m_buffer;
    ECSVStateIndex m_state = csiWaitBeginRecord;
    // For messages: the line being read (CR LF, CR or LF end a line) and the one the open field
    // started on.
    std::int64_t m_line = 1;
    std::int64_t m_fieldLine = 1;
    // Created once, in index order.
    std::unique_ptr<TCSVState> m_states[4];
};

// "yyyy-mm-dd hh:mm:ss", whatever the installed separators are; values outside the years 1 to 9999
// are written as the nearest of them.
std::string csvDateTimeText(TDateTime value);
// Reads "yyyy-mm-dd", optionally followed by a blank and "hh:mm" or "hh:mm:ss" (one or two digits for
// month, day, hour, minute and second; blanks around the value are ignored). Nothing for any other
// text or a date that does not exist.
std::optional<TDateTime> parseCSVDateTime(std::string_view text);

// The shortest decimal text (up to 15 significant digits) that gives back the value, with the
// installed decimal separator. Infinities and NaN are written as 0.
std::string csvNumberText(double value);
// Reads a decimal number written with the installed decimal separator or a point (blanks around it
// are ignored). Nothing for other text, infinities, NaN and magnitudes beyond 1e9.
std::optional<double> parseCSVNumber(std::string_view text);
// Reads a whole number (blanks around it are ignored). Nothing for other text.
std::optional<std::int64_t> parseCSVInteger(std::string_view text);

// The field quoted, inner quotes doubled.
std::string csvQuote(std::string_view value);

} // namespace qel
