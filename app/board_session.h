// CBoardSession: one run on a simulated board. The board (a file given by its path, or a
// built-in board with its state file) is read and its state written only while the
// single-instance lock is held, from before the read until after the last save.
#pragma once

#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/named_lock.h"
#include "sim/board_file.h"

class CBoardSession {
public:
    // boardArgument: what -sim= gave (empty for the default board).
    CBoardSession(std::string boardArgument, const std::string& lockDirectory, CSimClock::Mode mode);

    // Takes the lock and builds the board; false with the exit status to end with (a message
    // is on stderr, also when another copy runs).
    bool Open(int* status);

    CSimBoard& Board() { return *loaded.board; }
    const CNamedLock& Lock() const { return lock; }

    // Saves the board's state when it changed since it was read or last saved; false (with
    // a message on stderr) when it could not be saved.
    bool KeepState();

private:
    bool Locate();
    bool Build();
    void TakeSavedState(nlohmann::json& document);
    // Whether the board builds once its "state" member is left out.
    bool StateIsTheFault(nlohmann::json document) const;

    std::string argument;
    CNamedLock lock;
    CSimClock::Mode mode;
    bool builtIn = false;
    std::string boardPath;
    std::string statePath;  // where the state is kept: the board file itself, or a file of its own
    LoadedBoard loaded;
    nlohmann::json keptState;  // what the state file holds now (null: no state yet)
};
