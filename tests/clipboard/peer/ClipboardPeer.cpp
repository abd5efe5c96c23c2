// clipboard_peer DATABASE: the other running copy in the clipboard tests. It opens the database and
// then takes one command per line on standard input, answering each with one line on standard
// output ("ready" once the clipboard holds what was asked for, "error ..." otherwise):
//
//   copy ID...   copies the tasks with these identifiers, in this order, as the program does
//   copy-all     copies every task of the database, in list order
//   text WORDS   puts the plain text on the clipboard
//   block HEX    puts these bytes on the clipboard under the copied tasks' format
//   quit         ends the program, as does the end of standard input
//
// Between commands it keeps its event loop running, so it answers the other program's requests
// for the clipboard it owns.

#include "database/TMFacade.h"
#include "storage/DatabaseFileStream.h"
#include "views/framework/TMSystemClipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QSocketNotifier>
#include <cerrno>
#include <exception>
#include <iostream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <unistd.h>

namespace {

using namespace qel;

class TPrintingPrompt final : public ITMPrompt {
public:
    bool Ask(std::string_view) override { return false; }
    void Tell(EMessageKind, std::string_view text) override { std::cerr << text << '\n'; }
};

std::vector<std::uint8_t> fromHex(const std::string& hex) {
    if (hex.size() % 2 != 0)
        throw std::invalid_argument("odd number of hex digits");
    std::vector<std::uint8_t> bytes;
    bytes.reserve(hex.size() / 2);
    for (std::size_t i = 0; i < hex.size(); i += 2)
        bytes.push_back(static_cast<std::uint8_t>(std::stoul(hex.substr(i, 2), nullptr, 16)));
    return bytes;
}

class TPeer {
public:
    explicit TPeer(TTMFacade& facade) : m_facade(facade) { m_facade.SetClipboard(&m_clipboard); }
    ~TPeer() { m_facade.SetClipboard(nullptr); }
    TPeer(const TPeer&) = delete;
    TPeer& operator=(const TPeer&) = delete;

    // Runs one command line; false for quit.
    bool Run(const std::string& line) {
        std::istringstream words(line);
        std::string command;
        words >> command;
        if (command == "quit")
            return false;
        try {
            if (command == "copy" || command == "copy-all") {
                ITMTaskManager& tasks = *m_facade.GetTaskManager();
                TTaskRefList chosen;
                if (command == "copy-all") {
                    for (int i = 0; i < tasks.GetCount(); ++i)
                        chosen.push_back(&tasks.GetTask(i));
                }
                for (std::string id; words >> id;) {
                    ITMTask* task = tasks.FindTask(id);
                    if (!task)
                        return answer("error no task " + id);
                    chosen.push_back(task);
                }
                m_facade.CopyTasksToClipboard(chosen);
            } else if (command == "text") {
                std::string text;
                std::getline(words >> std::ws, text);
                QGuiApplication::clipboard()->setText(QString::fromStdString(text));
            } else if (command == "block") {
                std::string hex;
                words >> hex;
                m_clipboard.SetData(kTaskClipboardFormat, fromHex(hex));
            } else {
                return answer("error unknown command " + command);
            }
        } catch (const std::exception& e) {
            return answer(std::string("error ") + e.what());
        }
        // The clipboard is ours on the X server before the other side is told.
        return answer(QGuiApplication::clipboard()->ownsClipboard() ? "ready" : "error clipboard not owned");
    }

private:
    static bool answer(const std::string& text) {
        std::cout << text << std::endl;
        return true;
    }

    TTMFacade& m_facade;
    TTMSystemClipboard m_clipboard;
};

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: clipboard_peer DATABASE\n";
        return 2;
    }
    QGuiApplication application(argc, argv);
    TPrintingPrompt prompt;
    TTMFacade facade;
    facade.SetPrompt(&prompt);
    try {
        facade.SetStream(std::make_unique<TDatabaseFileStream>(argv[1]));
    } catch (const std::exception& e) {
        std::cerr << "Error while reading file.\n" << e.what() << '\n';
        return 3;
    }
    if (!facade.Load(false))
        return 3;
    TPeer peer(facade);

    // Commands arrive on standard input while the event loop runs.
    std::string pending;
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char buffer[65536];
        const ssize_t got = read(STDIN_FILENO, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            return;
        if (got <= 0) {
            input.setEnabled(false);
            QGuiApplication::quit();
            return;
        }
        pending.append(buffer, static_cast<std::size_t>(got));
        for (std::size_t end; (end = pending.find('\n')) != std::string::npos;) {
            const std::string line = pending.substr(0, end);
            pending.erase(0, end + 1);
            if (!peer.Run(line)) {
                input.setEnabled(false);
                QGuiApplication::quit();
                return;
            }
        }
    });
    return QGuiApplication::exec();
}
