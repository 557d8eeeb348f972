#include "support/sim_rig.h"

#include <map>
#include <mutex>
#include <stdexcept>

#include "app/launcher.h"
#include "driver/driver_stand_in.h"

std::string BoardsDirectory() { return std::string(PULSMARK_SOURCE_DIR) + "/boards"; }

nlohmann::json LoadBuiltInBoard(const std::string& name) {
    // Each file is parsed once a process; every caller gets a copy of its own to change.
    static std::mutex guard;
    static std::map<std::string, nlohmann::json> parsed;
    const std::lock_guard<std::mutex> lock(guard);
    auto found = parsed.find(name);
    if (found == parsed.end()) {
        nlohmann::json document;
        std::string error;
        // A failed read throws before anything is stored, so the next call with this name tries
        // the file again.
        if (!ReadBoardDocument(BoardsDirectory() + "/" + name + ".json", &document, &error))
            throw std::runtime_error(error);
        found = parsed.emplace(name, std::move(document)).first;
    }
    return found->second;
}

nlohmann::json ForeignChipsetBoard() {
    nlohmann::json board = LoadBuiltInBoard("default");
    // Replaces the entry's whole set. Ids are stored low byte first, so 86 80 80 35 is vendor
    // 0x8086, device 0x3580.
    for (auto& f : board["pci"]["functions"])
        if (f["address"] == "00:00.0") f["set"] = {{"0x00", "86 80 80 35"}};
    return board;
}

// Two-byte values go in low byte first: class 0x0604 puts 04 at 0x0A and 06 at 0x0B. The byte at
// 0x09 is left as it was.
void SetPciHeader(nlohmann::json& config, int vendor, int device, int classCode, int revision, int headerType) {
    config[0x00] = vendor & 0xFF;
    config[0x01] = (vendor >> 8) & 0xFF;
    config[0x02] = device & 0xFF;
    config[0x03] = (device >> 8) & 0xFF;
    if (revision >= 0) config[0x08] = revision & 0xFF;
    config[0x0A] = classCode & 0xFF;
    config[0x0B] = (classCode >> 8) & 0xFF;
    config[0x0E] = headerType & 0xFF;
}

nlohmann::json PciFunction(const std::string& address, int vendor, int device, int classCode, int revision,
                           int headerType, nlohmann::json set, const std::string& model) {
    nlohmann::json bytes = nlohmann::json::array();
    for (int i = 0; i < 64; ++i) bytes.push_back(0);
    SetPciHeader(bytes, vendor, device, classCode, revision, headerType);
    nlohmann::json entry = {{"address", address}, {"config", bytes}};
    if (!model.empty()) entry["model"] = model;
    if (!set.empty()) entry["set"] = std::move(set);
    return entry;
}

CSimRig::CSimRig(const nlohmann::json& board, const std::string& directory) {
    loaded = BuildBoard(board, directory, CSimClock::Mode::Virtual);
    if (!loaded.board) throw std::runtime_error("board: " + loaded.error);
    CSimBoard& b = *loaded.board;
    // The loader keeps a reference to the board, so loaded has to outlive os; the member order
    // sees to that.
    os = std::make_unique<CSimOs>(b, ProgramDirectory(), [this, &b](const std::string&, DriverFlavor flavor) {
        standIn = std::make_shared<CDriverStandIn>(b, flavor);
        return standIn;
    });
    os->SetModulePath(ProgramDirectory() + "/pulsmark");
    os->SetMessagePresenter([](const char*, const char*, unsigned) { return IDOK; });
    scope = std::make_unique<COsScope>(*os);
}

// Closes the connection while the OS scope, the OS layer and the board still exist; the members
// are destroyed only after this body.
CSimRig::~CSimRig() {
    if (driver) {
        driver->Close();
        driver->Unload();
    }
}

CDriver& CSimRig::Driver() {
    if (!driver) {
        driver = std::make_unique<CDriver>();
        if (!driver->Load(nullptr, "pm", "pm", 0)) throw std::runtime_error("driver did not load");
        int error = 0;
        if (!driver->Open(&error)) throw std::runtime_error("driver did not open: " + std::to_string(error));
    }
    return *driver;
}

uint64_t CSimRig::Requests() const { return standIn ? standIn->RequestCount() : 0; }
