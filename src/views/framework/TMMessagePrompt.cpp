/*
 * Shows the core's questions and messages as Qt message boxes. Each box is parented to the active
 * window and titled with the product name. Texts arrive as UTF-8, and their line endings are
 * normalised to line breaks.
 */
#include "views/framework/TMMessagePrompt.h"

#include "shell/AppFolders.h"

#include <QApplication>
#include <QMessageBox>

namespace qel {

QString TTMMessagePrompt::MessageText(std::string_view text) {
    QString message = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    // The pair is replaced first so that it gives one break; then lone carriage returns follow, so
    // "a\r\nb\rc" becomes "a\nb\nc".
    message.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    message.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return message;
}

QString TTMMessagePrompt::Title() {
    return QLatin1String(kProductName);
}

bool TTMMessagePrompt::Ask(std::string_view question) {
    const auto answer = QMessageBox::question(QApplication::activeWindow(), Title(), MessageText(question),
                                              QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes);
    return answer == QMessageBox::Yes;
}

void TTMMessagePrompt::Tell(EMessageKind kind, std::string_view text) {
    TellDetailed(kind, text, {});
}

void TTMMessagePrompt::TellDetailed(EMessageKind kind, std::string_view text, std::string_view detail) {
    // Information is the starting icon, so the Information kind keeps it.
    QMessageBox::Icon icon = QMessageBox::Information;
    switch (kind) {
    case EMessageKind::Error:
        icon = QMessageBox::Critical;
        break;
    case EMessageKind::Warning:
        icon = QMessageBox::Warning;
        break;
    case EMessageKind::Information:
        break;
    }
    QMessageBox box(icon, Title(), MessageText(text), QMessageBox::Ok, QApplication::activeWindow());
    // The detail appears as informative text only when it is not empty.
    if (!detail.empty())
        box.setInformativeText(MessageText(detail));
    // exec is modal: the call returns only after the user closes the box.
    box.exec();
}

void TTMMessagePrompt::ProcessPendingEvents() {
    QApplication::processEvents();
}

} // namespace qel
