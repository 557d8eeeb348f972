#include "app/board_session.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include "app/launcher.h"
#include "app/main_app.h"
#include "app/program_paths.h"
#include "platform/file_replace.h"

namespace {

void MakeDirectories(const std::string& path) {
    for (size_t i = 1; i <= path.size(); ++i) {
        if (i == path.size() || path[i] == '/') ::mkdir(path.substr(0, i).c_str(), 0700);
    }
}

}  // namespace

CBoardSession::CBoardSession(std::string boardArgument, const std::string& lockDirectory, CSimClock::Mode mode)
    : argument(std::move(boardArgument)), lock(lockDirectory, "Pulsmark"), mode(mode) {}

bool CBoardSession::Open(int* status) {
    *status = CMainApp::kFailed;
    if (lock.Status() == CNamedLock::kTaken) {
        // The running copy owns the board: not even its file is read.
        std::fprintf(stderr, "%s\n", kAlreadyRunningNotice);
        *status = CMainApp::kAlreadyRunning;
        return false;
    }
    if (!Locate() || !Build()) return false;
    *status = CMainApp::kOk;
    return true;
}

// A built-in board (the default one, or one named without a path) keeps its state in the
// user's state directory; a board file given by its path keeps it in itself.
bool CBoardSession::Locate() {
    std::string builtInName = argument.empty() ? "default" : "";
    if (!argument.empty() && argument.find('/') == std::string::npos && argument.find('.') == std::string::npos)
        builtInName = argument;
    builtIn = !builtInName.empty();
    boardPath = builtIn ? BuiltInBoardPath(builtInName) : argument;
    if (boardPath.empty()) {
        std::fprintf(stderr, "pulsmark: there is no built-in board named \"%s\"\n", builtInName.c_str());
        return false;
    }
    statePath = builtIn ? BuiltInStatePath(builtInName) : boardPath;
    // Refused before the run: a run whose chip writes could not be kept would lose them.
    std::string error;
    if (!CanReplaceFile(statePath, &error)) {
        std::fprintf(stderr, "pulsmark: %s: the board's state could not be kept\n", error.c_str());
        return false;
    }
    return true;
}

bool CBoardSession::Build() {
    nlohmann::json document;
    std::string error;
    if (!ReadBoardDocument(boardPath, &document, &error)) {
        std::fprintf(stderr, "pulsmark: %s\n", error.c_str());
        return false;
    }
    if (builtIn) TakeSavedState(document);
    if (!loaded.board) loaded = BuildBoard(document, BoardDirectory(boardPath), mode);
    if (!loaded.board) {
        std::fprintf(stderr, "pulsmark: %s: %s%s\n", boardPath.c_str(), loaded.error.c_str(),
                     StateIsTheFault(document) ? " (delete its \"state\" member to power the board off and on)" : "");
        return false;
    }
    // A file without a state (or with one set aside) gets it at the first save.
    keptState = document.is_object() && document.contains("state") ? document["state"] : nlohmann::json();
    return true;
}

bool CBoardSession::StateIsTheFault(nlohmann::json document) const {
    if (!document.is_object() || !document.contains("state")) return false;
    document.erase("state");
    return BuildBoard(document, BoardDirectory(boardPath), mode).board != nullptr;
}

// A built-in board's saved state that cannot be read or does not fit the board is set aside
// with a notice: the board starts from power-on, and the file is written afresh.
void CBoardSession::TakeSavedState(nlohmann::json& document) {
    if (::access(statePath.c_str(), F_OK) != 0 || !document.is_object()) return;
    nlohmann::json saved;
    std::string error;
    if (ReadBoardDocument(statePath, &saved, &error)) {
        if (saved.is_object() && saved.contains("state")) {
            document["state"] = saved["state"];
            loaded = BuildBoard(document, BoardDirectory(boardPath), mode);
            if (loaded.board) return;
            error = loaded.error;
            document.erase("state");
        } else {
            error = "no \"state\" member";
        }
    }
    std::fprintf(stderr,
                 "pulsmark: ignoring the saved board state in %s (%s); the board starts from power-on "
                 "(deleting the file resets the board)\n",
                 statePath.c_str(), error.c_str());
}

bool CBoardSession::KeepState() {
    const nlohmann::json state = loaded.board->SaveState();
    if (state == keptState) return true;
    std::string error;
    bool kept;
    if (builtIn) {
        MakeDirectories(statePath.substr(0, statePath.rfind('/')));
        kept = SaveStateFile(*loaded.board, statePath, &error);
    } else {
        kept = SaveBoardState(*loaded.board, statePath, &error);
    }
    if (!kept) {
        std::fprintf(stderr, "pulsmark: the board's state was not kept: %s\n", error.c_str());
        return false;
    }
    keptState = state;
    return true;
}
