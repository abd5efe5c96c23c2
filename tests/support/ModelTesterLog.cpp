/*
 * Routes Qt messages through a handler that keeps every non-debug message containing FAIL in a
 * process-wide list and passes all others to the handler installed before it. A ModelTesterLog
 * clears the list and installs the handler when made, and restores the earlier handler when
 * destroyed.
 */
#include "support/ModelTesterLog.h"

#include <QString>
#include <QtGlobal>

namespace qel::test {

namespace {

std::vector<std::string>& testerFailures() {
    static std::vector<std::string> failures;
    return failures;
}

QtMessageHandler previousHandler = nullptr;

void collectTesterFailures(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    // Kept messages are not forwarded, so they never reach the earlier handler's log.
    if (type != QtDebugMsg && message.contains(QLatin1String("FAIL")))
        testerFailures().push_back(message.toStdString());
    else if (previousHandler)
        previousHandler(type, context, message);
}

} // namespace

ModelTesterLog::ModelTesterLog() {
    testerFailures().clear();
    previousHandler = qInstallMessageHandler(collectTesterFailures);
}

ModelTesterLog::~ModelTesterLog() {
    qInstallMessageHandler(previousHandler);
}

const std::vector<std::string>& ModelTesterLog::failures() const {
    return testerFailures();
}

} // namespace qel::test
