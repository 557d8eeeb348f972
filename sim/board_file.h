// Board files: a JSON description of a board (format in docs/board-file.md) turned into a
// CSimBoard. Sections are built by their subsystems' models, looked up by name here.
#pragma once

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "sim/lspci_text.h"
#include "sim/sim_board.h"

struct BoardContext {
    CSimBoard& board;
    std::string directory;  // paths in the file are relative to it
    // The lspci files read so far, by path: a board takes several functions out of one file.
    mutable std::map<std::string, std::map<PciAddress, LspciFunction>> lspciFiles;
};

// Builds a PCI function of a model from its configuration bytes and its board-file entry.
using PciModelFactory = std::function<std::unique_ptr<CSimPciFunction>(
    PciAddress address, const std::array<uint8_t, 256>& bytes, const nlohmann::json& entry, const BoardContext& context)>;
// Builds an SMBus device of a model and attaches it to the board's segment at address.
using SmbusModelFactory = std::function<void(uint8_t address, const nlohmann::json& entry, const BoardContext& context)>;

class CModelRegistry {
public:
    static CModelRegistry& Instance();
    std::map<std::string, PciModelFactory> pci;
    std::map<std::string, SmbusModelFactory> smbus;
};

// The generic function: the bytes as given, the usual writable bits of a header.
std::unique_ptr<CSimPciFunction> MakeGenericFunction(PciAddress address, const std::array<uint8_t, 256>& bytes);

// Each subsystem's simulated parts register their models here.
void RegisterChipsetModels(CModelRegistry& registry);
void RegisterSmbusControllerModels(CModelRegistry& registry);
void RegisterSmbusDeviceModels(CModelRegistry& registry);
void RegisterClockChipModels(CModelRegistry& registry);
void RegisterClockChipFamilies(CModelRegistry& registry);
void RegisterNforcePllModels(CModelRegistry& registry);

// Sections built outside the generic loader.
void BuildProcessorSection(const nlohmann::json& section, const BoardContext& context);
void BuildFirmwareSection(const nlohmann::json& section, const BoardContext& context);

struct LoadedBoard {
    std::unique_ptr<CSimBoard> board;
    nlohmann::json document;  // the file as read, its base unmerged
    std::string error;        // set when board is null
};

// Paths inside a board document (files, dumps, a base board) made absolute from directory,
// so that the document can be written anywhere.
void AbsolutizeBoardPaths(nlohmann::json& document, const std::string& directory);

// Reads a board file's JSON; false with a message when it cannot.
bool ReadBoardDocument(const std::string& path, nlohmann::json* document, std::string* error);
// The directory relative paths in a board file start from.
std::string BoardDirectory(const std::string& path);

// Reads and builds a board. directory resolves relative paths inside the document.
LoadedBoard LoadBoardFile(const std::string& path, CSimClock::Mode mode);
LoadedBoard BuildBoard(const nlohmann::json& document, const std::string& directory, CSimClock::Mode mode);

// Keeps the board's state in the "state" member of the board file at path. Only that member's
// text is replaced (the rest stays as its author wrote it), atomically. false with a message.
bool SaveBoardState(const CSimBoard& board, const std::string& path, std::string* error);
// Writes a state file of its own ({"board": name, "state": ...}) for a board whose file stays
// as shipped. false with a message.
bool SaveStateFile(const CSimBoard& board, const std::string& path, std::string* error);
