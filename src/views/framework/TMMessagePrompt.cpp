#include "views/framework/TMMessagePrompt.h"

#include <QApplication>
#include <QMessageBox>

namespace qel {

QString TTMMessagePrompt::MessageText(std::string_view text) {
    QString message = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    message.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    message.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return message;
}

bool TTMMessagePrompt::Ask(std::string_view question) {
    const auto answer =
        QMessageBox::question(QApplication::activeWindow(), QApplication::applicationDisplayName(),
                              MessageText(question), QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes);
    return answer == QMessageBox::Yes;
}

void TTMMessagePrompt::Tell(EMessageKind kind, std::string_view text) {
    QWidget* parent = QApplication::activeWindow();
    const QString title = QApplication::applicationDisplayName();
    const QString message = MessageText(text);
    switch (kind) {
    case EMessageKind::Error:
        QMessageBox::critical(parent, title, message);
        break;
    case EMessageKind::Warning:
        QMessageBox::warning(parent, title, message);
        break;
    case EMessageKind::Information:
        QMessageBox::information(parent, title, message);
        break;
    }
}

void TTMMessagePrompt::ProcessPendingEvents() {
    QApplication::processEvents();
}

} // namespace qel
