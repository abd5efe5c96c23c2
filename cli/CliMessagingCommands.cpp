#include "CliMessagingCommands.h"

#include "CliCommands.h"
#include "CliDatabase.h"
#include "base/Errors.h"
#include "messaging/TaskMails.h"
#include "messaging/UploadQueue.h"
#include "model/Task.h"
#include "shell/IniFile.h"
#include "shell/TMApplicationPropManager.h"

#include <filesystem>
#include <iostream>
#include <nlohmann/json.hpp>

namespace qel::cli {

namespace {

using json = nlohmann::ordered_json;

// One compact JSON object per line; endl flushes after each.
void printLine(const json& value) {
    std::cout << value.dump() << std::endl; // flushed: status lines appear as they happen
}

const char* kindName(EMessageKind kind) {
    switch (kind) {
    case EMessageKind::Error:
        return "error";
    case EMessageKind::Warning:
        return "warning";
    case EMessageKind::Information:
        return "information";
    }
    // Reached only for a value outside the listed kinds.
    return "information";
}

// The user interface of the companion: status lines and message boxes become JSON lines.
class TPrintingHost final : public IMessagingHost {
public:
    // Empty progress texts are dropped rather than printed as empty lines.
    void ShowProgress(std::string_view text) override {
        if (!text.empty())
            printLine({{"progress", text}});
    }
    // A console run has no event loop to pump, so this does nothing.
    void ProcessPendingEvents() override {}
    void Tell(EMessageKind kind, std::string_view text) override {
        printLine({{"message", text}, {"kind", kindName(kind)}});
    }
    void ShowError(std::string_view text) override { printLine({{"message", text}, {"kind", "error"}}); }
};

// The settings file of --settings, read as the program reads its own.
struct TSettingsFile {
    TTMApplicationPropManager manager;
};

void loadSettings(TSettingsFile& settings, const TMessagingArgs& args) {
    const auto found = args.values.find("--settings");
    // A missing --settings is a usage error (2); a path that is not a regular file is exit code 3.
    if (found == args.values.end())
        throw TCliError(kExitUsage, "--settings INI is required");
    const std::string& path = found->second;
    if (!std::filesystem::is_regular_file(path))
        throw TCliError(kExitUnreadable, path + ": no such settings file");
    try {
        // The parsed result is discarded; this call only makes an unreadable file fail with exit
        // code 3.
        TIniFile::Load(path); // reports an unreadable file, which the settings manager would take as empty
    } catch (const EQelError& e) {
        throw TCliError(kExitUnreadable, e.what());
    }
    settings.manager.SetFileName(path);
    settings.manager.Load();
    const int roundEA = settings.manager.GetRoundEA();
    // RoundEA values 0 to 2 map directly onto EDurationMode; anything else, e.g. -1 or 5, uses the
    // default mode.
    setEstimatedTimeDurationMode(roundEA >= 0 && roundEA <= 2 ? static_cast<EDurationMode>(roundEA)
                                                              : EDurationMode::Default);
}

std::string caFile(const TMessagingArgs& args) {
    const auto found = args.values.find("--ca-file");
    // An empty string when --ca-file is absent.
    return found == args.values.end() ? std::string() : found->second;
}

TSmtpSettings smtpSettingsOf(const TTMApplicationPropManager& s, const TMessagingArgs& args) {
    TSmtpSettings smtp = SmtpSettingsOf(s);
    // The command-line CA file always replaces the one from the settings, with an empty string
    // when --ca-file is not given.
    smtp.CAFile = caFile(args);
    return smtp;
}

// The resources named on the command line (by identifier or by exact name), in that order.
TResourceRefList resourcesOf(TTMFacade& facade, const std::vector<std::string>& names) {
    TTMResourceManager& resources = *facade.GetResourceManager();
    TResourceRefList list;
    for (const std::string& name : names) {
        ITMResource* found = nullptr;
        // An identifier match is tried first; only then are names compared, exact and first match.
        const int byId = resources.IndexOfResource(name);
        if (byId >= 0)
            found = &resources.GetResource(byId);
        for (int i = 0; !found && i < resources.GetCount(); ++i)
            if (resources.GetResource(i).GetName() == name)
                found = &resources.GetResource(i);
        // An unknown resource stops the command before anything is sent; duplicates on the command
        // line are kept, each in its place.
        if (!found)
            throw TCliError(kExitFailure, "no resource '" + name + "'");
        list.push_back(found);
    }
    return list;
}

const char* resultName(ESendResult result) {
    switch (result) {
    case ESendResult::Sent:
        return "sent";
    case ESendResult::NothingToSend:
        return "nothing to send";
    case ESendResult::Busy:
        return "busy";
    case ESendResult::NotConfigured:
        return "not configured";
    case ESendResult::Failed:
        return "failed";
    }
    // Reached only for a value outside the listed results.
    return "failed";
}

const char* resultName(EUploadResult result) {
    switch (result) {
    case EUploadResult::Uploaded:
        return "uploaded";
    case EUploadResult::NothingToUpload:
        return "nothing to upload";
    case EUploadResult::Busy:
        return "busy";
    case EUploadResult::Failed:
        return "failed";
    }
    return "failed";
}

bool succeeded(ESendResult result) {
    // "Nothing to send" counts as success; busy, not configured and failed give exit code 1.
    return result == ESendResult::Sent || result == ESendResult::NothingToSend;
}

} // namespace

int commandSendTodo(const TMessagingArgs& args) {
    // Thrown directly with exit code 2, without the --help hint that usage() adds in the exchange
    // commands.
    if (args.positional.size() < 2)
        throw TCliError(kExitUsage, "send-todo needs FILE and at least one RESOURCE");
    TSettingsFile settings;
    loadSettings(settings, args);
    TOpenDatabase db;
    openDatabase(db, args.positional[0], args.password);
    const TResourceRefList resources =
        resourcesOf(db.facade, std::vector<std::string>(args.positional.begin() + 1, args.positional.end()));

    TPrintingHost host;
    TMailQueue mails(host);
    // Mail goes out with the SMTP settings of the file, apart from the CA file taken from the
    // command line.
    mails.ApplySettings(smtpSettingsOf(settings.manager, args));
    TEMailOptions options;
    options.SubjectTask = settings.manager.GetEMailSubjectTask();
    options.SubjectTaskList = settings.manager.GetEMailSubjectTaskList();
    options.AttachCSV = settings.manager.GetAttachCSV();
    // The subjects and the CSV attachment come from the settings file, as do the task columns of
    // the list.
    const ESendResult result = SendToDoList(mails, *db.facade.GetAssignmentManager(),
                                            settings.manager.GetTaskColumnList(), resources, options);
    printLine({{"result", resultName(result)}});
    return succeeded(result) ? kExitSuccess : kExitFailure;
}

int commandPublish(const TMessagingArgs& args) {
    if (args.positional.size() < 2)
        throw TCliError(kExitUsage, "publish needs FILE and at least one RESOURCE");
    TSettingsFile settings;
    loadSettings(settings, args);
    TOpenDatabase db;
    openDatabase(db, args.positional[0], args.password);
    const TResourceRefList resources =
        resourcesOf(db.facade, std::vector<std::string>(args.positional.begin() + 1, args.positional.end()));

    TPrintingHost host;
    TMailQueue mails(host);
    mails.ApplySettings(smtpSettingsOf(settings.manager, args));
    TUploadQueue uploads(host);
    uploads.ApplySettings(FtpSettingsOf(settings.manager));
    const TPublishResult result = PublishToDoLists(uploads, mails, *db.facade.GetAssignmentManager(),
                                                   settings.manager.GetTaskColumnList(), resources);
    // Both results are printed before the exit code is chosen, so a failure still leaves a final
    // JSON line.
    printLine({{"result", resultName(result.Upload)}, {"notices", resultName(result.Notices)}});
    // Success needs both parts: an upload that was done or had nothing to do, and notices that
    // were sent or had nothing to send.
    const bool uploaded =
        result.Upload == EUploadResult::Uploaded || result.Upload == EUploadResult::NothingToUpload;
    return uploaded && succeeded(result.Notices) ? kExitSuccess : kExitFailure;
}

} // namespace qel::cli
