/*
 * Sends the text of unexpected errors to a replaceable sink, or to a critical message box when no
 * sink is set. The exception_ptr overload rethrows the held exception to get its text, and every
 * path swallows its own failures.
 */
#include "views/framework/TMErrorReport.h"

#include "views/framework/TMMessagePrompt.h"

#include <QApplication>
#include <QMessageBox>
#include <QString>
#include <stdexcept>
#include <string>

namespace qel {

namespace {

TUnexpectedErrorSink& sink() {
    // A function-local static that stays empty until a sink is installed.
    static TUnexpectedErrorSink current;
    return current;
}

void showMessageBox(std::string_view text) {
    QString message = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    // Each carriage return becomes a line break, so a "\r\n" pair gives two line breaks.
    message.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QMessageBox::critical(QApplication::activeWindow(), TTMMessagePrompt::Title(), message);
}

} // namespace

TUnexpectedErrorSink SetUnexpectedErrorSink(TUnexpectedErrorSink newSink) {
    // The old sink is moved out before the new one is stored; it may be empty.
    TUnexpectedErrorSink previous = std::move(sink());
    sink() = std::move(newSink);
    return previous;
}

void ReportUnexpectedError(std::string_view text) {
    // A report must never raise again: it is the last stop of an error.
    try {
        if (sink())
            sink()(text);
        else
            showMessageBox(text);
    } catch (...) {
    }
}

void ReportUnexpectedError(const std::exception_ptr& error) {
    try {
        // Rethrowing is the way to inspect the held exception's type; anything that is not a
        // std::exception gets a fixed text.
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        ReportUnexpectedError(std::string_view(e.what()));
    } catch (...) {
        ReportUnexpectedError(std::string_view("Unknown error."));
    }
}

} // namespace qel
