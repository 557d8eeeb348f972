/*
 * Turns a JSON board description into a simulated board and writes the board's state back.
 * LoadBoardFile reads and parses the file, and BuildBoard merges in any base boards, then runs one
 * builder per section against a shared BoardContext. PCI functions and SMBus devices are made by
 * factories that the builders look up by model name in the registry. Builders report bad input by
 * throwing, and BuildBoard turns that into an error text in LoadedBoard. Saved state is loaded
 * last, onto the finished board.
 */
#include "sim/board_file.h"

#include <unistd.h>

#include <cstdio>

#include "platform/file_replace.h"
#include "sim/json_member_text.h"
#include "sim/json_util.h"
#include "sim/lspci_text.h"

using nlohmann::json;

// The first call runs the Register functions and later calls return the same filled registry. A
// new group of models needs its call here, or boards naming those models fail with a "no model
// named" error.
CModelRegistry& CModelRegistry::Instance() {
    static CModelRegistry registry = [] {
        CModelRegistry r;
        RegisterChipsetModels(r);
        RegisterSmbusControllerModels(r);
        RegisterSmbusDeviceModels(r);
        RegisterClockChipModels(r);
        RegisterClockChipFamilies(r);
        RegisterNforcePllModels(r);
        return r;
    }();
    return registry;
}

std::unique_ptr<CSimPciFunction> MakeGenericFunction(PciAddress address, const std::array<uint8_t, 256>& bytes) {
    auto function = std::make_unique<CSimPciFunction>(address);
    function->config = bytes;
    function->SetDefaultMasks();
    return function;
}

namespace {

// The configuration space and its visibility persist between runs.
class CPciState : public CSimStateful {
public:
    explicit CPciState(CPciHost& host) : host(host) {}
    json SaveState() const override {
        json state = json::object();
        // Keyed by the address text, which LoadState parses back to find the function, so the two
        // must stay in step.
        for (const auto& [address, function] : host.Functions())
            state[address.Text()] = {{"config", HexBytes(function->config.data(), 256)}, {"visible", function->Visible()}};
        return state;
    }
    void LoadState(const json& state) override {
        for (const auto& [key, value] : state.items()) {
            PciAddress address;
            CSimPciFunction* function = PciAddress::Parse(key, &address) ? host.Find(address) : nullptr;
            // Entries whose address does not parse or has no function on this board are skipped,
            // so a state saved with a different set of functions still loads.
            if (!function || !value.is_object()) continue;
            std::vector<uint8_t> bytes = JsonBytes(value.value("config", json("")), "state.pci." + key);
            // The block is taken whole or not at all: with any size but 256 the registers stay as
            // the board was built.
            if (bytes.size() == 256) std::copy(bytes.begin(), bytes.end(), function->config.begin());
            function->SetVisible(value.value("visible", true));
            // Let the model follow its registers (mapped blocks, hidden functions).
            for (int reg = 0; reg < 256; reg += 4) function->AfterWrite(static_cast<uint8_t>(reg));
        }
    }

private:
    CPciHost& host;
};

void BuildOsSection(const json& s, CSimBoard& board) {
    const std::string where = "os";
    SimOsSettings& os = board.os;
    std::string platform = JsonStringOr(s, "platform", "nt", where);
    if (platform == "nt") os.platformId = 2;
    else if (platform == "9x") os.platformId = 1;
    else if (platform == "wow64") os.platformId = 2, os.wow64 = true;
    else if (platform == "unsupported") os.platformId = 3;
    else throw CBoardError("os.platform: one of nt, 9x, wow64, unsupported");
    os.versionQueryFails = JsonBoolOr(s, "versionQueryFails", false, where);
    os.nativeInfoMissing = JsonBoolOr(s, "nativeInfoMissing", false, where);
    os.wow64QueryMissing = JsonBoolOr(s, "wow64QueryMissing", false, where);
    os.affinityEntryMissing = JsonBoolOr(s, "affinityEntryMissing", false, where);
    os.service = JsonStringOr(s, "service", "absent", where);
    if (os.service != "absent" && os.service != "exists" && os.service != "markedForDelete" && os.service != "running")
        throw CBoardError("os.service: one of absent, exists, markedForDelete, running");
    os.driverFileMissing = JsonBoolOr(s, "driverFileMissing", false, where);
    os.deviceOpenFails = JsonBoolOr(s, "deviceOpenFails", false, where);
}

// Builds the 256 bytes in layers, each over the one before: zeros, a function from an lspci dump,
// "config" from offset 0, then the "set" patches. A 64-byte "config" over a dump thus replaces
// bytes 0 to 63 and keeps 64 to 255 from the dump.
std::array<uint8_t, 256> FunctionBytes(const json& entry, const PciAddress& address, const BoardContext& context,
                                       const std::string& where) {
    std::array<uint8_t, 256> bytes{};
    bytes.fill(0);
    if (auto it = entry.find("lspci"); it != entry.end()) {
        std::string file = ResolveBoardPath(context.directory, JsonStringOr(*it, "file", "", where + ".lspci"));
        // The dump's function defaults to the entry's own address; "function" lets an entry take
        // the bytes of a device that sat elsewhere.
        std::string from = JsonStringOr(*it, "function", address.Text(), where + ".lspci");
        // Parsed dumps are kept in the context by resolved path, so a board taking many functions
        // from one dump reads it once.
        auto cached = context.lspciFiles.find(file);
        if (cached == context.lspciFiles.end()) {
            std::map<PciAddress, LspciFunction> read;
            std::string error;
            if (!ParseLspciText(ReadTextFile(file), &read, &error)) throw CBoardError(file + ": " + error);
            cached = context.lspciFiles.emplace(file, std::move(read)).first;
        }
        std::map<PciAddress, LspciFunction>& functions = cached->second;
        PciAddress source;
        if (!PciAddress::Parse(from, &source) || !functions.count(source))
            throw CBoardError(where + ".lspci: " + file + " has no function " + from);
        bytes = functions[source].bytes;
    }
    if (auto it = entry.find("config"); it != entry.end()) {
        std::vector<uint8_t> given = JsonBytes(*it, where + ".config");
        if (given.size() > 256) throw CBoardError(where + ".config: more than 256 bytes");
        std::copy(given.begin(), given.end(), bytes.begin());
    }
    // "set": {"0xf2": "08 00"} puts bytes at an offset over what came before.
    if (auto it = entry.find("set"); it != entry.end()) {
        for (const auto& [key, value] : it->items()) {
            // JSON keys are strings, so the key is wrapped as a JSON value to go through the same
            // number reader as other members.
            uint64_t offset = JsonUnsigned(json(key), where + ".set");
            std::vector<uint8_t> given = JsonBytes(value, where + ".set." + key);
            // Must stand before the copy, which writes to a fixed array and has no bound of its
            // own.
            if (!FitsWithin(offset, given.size(), 256)) throw CBoardError(where + ".set." + key + ": past the 256-byte space");
            std::copy(given.begin(), given.end(), bytes.begin() + offset);
        }
    }
    return bytes;
}

void BuildPciSection(const json& s, const BoardContext& context) {
    CSimBoard& board = context.board;
    board.Pci().SetMechanism2Probe(JsonUnsignedOr(s, "mechanism", 1, "pci") == 2);
    const json functions = s.value("functions", json::array());
    if (!functions.is_array()) throw CBoardError("pci.functions: expected a list");
    for (size_t i = 0; i < functions.size(); ++i) {
        const json& entry = functions[i];
        const std::string where = "pci.functions[" + std::to_string(i) + "]";
        PciAddress address;
        if (!PciAddress::Parse(JsonStringOr(entry, "address", "", where), &address))
            throw CBoardError(where + ".address: expected bus:device.function such as \"00:1f.3\"");
        auto bytes = FunctionBytes(entry, address, context, where);
        std::string model = JsonStringOr(entry, "model", "generic", where);
        std::unique_ptr<CSimPciFunction> function;
        // "generic" is handled before the registry lookup, so a model registered under that name
        // would not be reached from here.
        if (model == "generic") {
            function = MakeGenericFunction(address, bytes);
        } else {
            auto& models = CModelRegistry::Instance().pci;
            auto it = models.find(model);
            if (it == models.end()) throw CBoardError(where + ".model: no PCI model named \"" + model + "\"");
            function = it->second(address, bytes, entry, context);
        }
        // Acts only on true: "hidden": false does not force a function visible that its model has
        // hidden.
        if (JsonBoolOr(entry, "hidden", false, where)) function->SetVisible(false);
        board.Pci().Add(std::move(function));
    }
    // The board owns the state object, which in turn refers to the board's PCI host. The name
    // "pci" is the one it is registered under for saving and loading.
    board.AddStateful("pci", &board.Own(std::make_unique<CPciState>(board.Pci())));
}

void BuildSmbusSection(const json& s, const BoardContext& context) {
    const json devices = s.value("devices", json::array());
    if (!devices.is_array()) throw CBoardError("smbus.devices: expected a list");
    for (size_t i = 0; i < devices.size(); ++i) {
        const json& entry = devices[i];
        const std::string where = "smbus.devices[" + std::to_string(i) + "]";
        // The default 0x100 lies outside the 7-bit range on purpose of the next check: a missing
        // address ends in the same error as one that is too large.
        uint64_t address = JsonUnsignedOr(entry, "address", 0x100, where);
        if (address > 0x7F) throw CBoardError(where + ".address: a 7-bit SMBus address is needed");
        std::string model = JsonStringOr(entry, "model", "", where);
        auto& models = CModelRegistry::Instance().smbus;
        auto it = models.find(model);
        if (it == models.end()) throw CBoardError(where + ".model: no SMBus device model named \"" + model + "\"");
        // The factory gets the context and its result is not used, so attaching the device to the
        // board is its own job.
        it->second(static_cast<uint8_t>(address), entry, context);
    }
}

void BuildMemorySection(const json& s, const BoardContext& context) {
    if (!s.is_array()) throw CBoardError("memory: expected a list of regions");
    for (size_t i = 0; i < s.size(); ++i) {
        const std::string where = "memory[" + std::to_string(i) + "]";
        uint64_t base = JsonUnsigned(s[i].value("base", json()), where + ".base");
        std::vector<uint8_t> bytes = JsonBytes(s[i].value("bytes", json("")), where + ".bytes");
        context.board.Memory().AddRegion(base, std::move(bytes));
    }
}

// A board file may start from another one ("base"): the base's members, with its own
// paths made absolute, then this file's members over them. The base's saved state is not
// taken over.
json ResolveBase(const json& document, const std::string& directory, int depth) {
    if (!document.is_object() || !document.contains("base")) return document;
    // Stops endless recursion when boards name each other. The first document has depth 0, so a
    // chain of eight bases passes and a ninth throws.
    if (depth >= 8) throw CBoardError("base: more than 8 levels (does a board name itself?)");
    const std::string path = ResolveBoardPath(directory, JsonStringOr(document, "base", "", "base"));
    json base;
    std::string error;
    if (!ReadBoardDocument(path, &base, &error)) throw CBoardError("base: " + error);
    if (!base.is_object()) throw CBoardError("base: " + path + " holds no board");
    const std::string baseDirectory = BoardDirectory(path);
    // Has to come before the merge: afterwards the base's paths could not be told from those of
    // the document above it, which count from another directory.
    AbsolutizeBoardPaths(base, baseDirectory);
    json merged = ResolveBase(base, baseDirectory, depth + 1);
    // Erased before the loop below, so a "state" in this document still gets in.
    merged.erase("state");
    // Members are replaced whole, not merged deeper: a document with its own "pci" loses every
    // function listed in the base's "pci".
    for (const auto& [key, value] : document.items())
        if (key != "base") merged[key] = value;
    return merged;
}

}  // namespace

// Walks the whole tree and rewrites path members at any depth by their key alone, so a new kind of
// path member must be added to this test. With directory "boards", "file": "a.txt" becomes
// "boards/a.txt"; paths starting with a slash stay.
void AbsolutizeBoardPaths(json& document, const std::string& directory) {
    if (document.is_object()) {
        for (auto& [key, value] : document.items()) {
            if ((key == "file" || key == "dump" || key == "dumpBin" || key == "base") && value.is_string()) {
                std::string path = value.get<std::string>();
                if (!path.empty() && path[0] != '/') value = directory + "/" + path;
            } else {
                AbsolutizeBoardPaths(value, directory);
            }
        }
    } else if (document.is_array()) {
        for (auto& value : document) AbsolutizeBoardPaths(value, directory);
    }
}

// On success the result holds a board; on failure the board is null and error says why. The board
// is moved into the result only as the last step, so a half-built one is destroyed when a builder
// throws.
LoadedBoard BuildBoard(const json& original, const std::string& directory, CSimClock::Mode mode) {
    LoadedBoard loaded;
    // Keeps the document as given, before bases are merged in.
    loaded.document = original;
    try {
        const json document = ResolveBase(original, directory, 0);
        if (!document.is_object()) throw CBoardError("a board file holds one JSON object");
        auto board = std::make_unique<CSimBoard>(mode);
        BoardContext context{*board, directory, {}};
        board->name = JsonStringOr(document, "name", "unnamed board", "name");
        if (auto it = document.find("os"); it != document.end()) BuildOsSection(*it, *board);
        double fsb = JsonNumberOr(document, "fsbMhz", 200.0, "fsbMhz");
        // Zero is refused and 1000 accepted. The FSB is set ahead of the sections because clock
        // chip models may read it while they are built.
        if (fsb <= 0 || fsb > 1000) throw CBoardError("fsbMhz: expected a bus clock between 0 and 1000 MHz");
        board->SetFsbMhz(fsb);
        // Order matters: controllers sit on PCI functions, devices on the controllers' bus.
        if (auto it = document.find("processors"); it != document.end()) BuildProcessorSection(*it, context);
        if (auto it = document.find("memory"); it != document.end()) BuildMemorySection(*it, context);
        if (auto it = document.find("firmware"); it != document.end()) BuildFirmwareSection(*it, context);
        if (auto it = document.find("pci"); it != document.end()) BuildPciSection(*it, context);
        if (auto it = document.find("smbus"); it != document.end()) BuildSmbusSection(*it, context);
        board->Complete();
        // State comes after every section: CPciState looks functions up by address and would skip
        // entries for functions not yet added.
        if (auto it = document.find("state"); it != document.end()) board->LoadState(*it);
        loaded.board = std::move(board);
    } catch (const std::exception& e) {
        // CBoardError names the place; the library's errors (JSON, numbers) say what was wrong.
        loaded.error = e.what();
    }
    return loaded;
}

bool ReadBoardDocument(const std::string& path, json* document, std::string* error) {
    std::string text;
    if (!ReadWholeFile(path, &text, error)) return false;
    *document = json::parse(text, nullptr, false);
    // With exceptions switched off, a parse failure yields a discarded value, which is turned here
    // into an error naming the file.
    if (document->is_discarded()) {
        *error = path + ": not valid JSON";
        return false;
    }
    return true;
}

std::string BoardDirectory(const std::string& path) {
    // "boards/a.json" gives "boards"; a bare file name gives the current directory.
    return path.find('/') == std::string::npos ? "." : path.substr(0, path.rfind('/'));
}

LoadedBoard LoadBoardFile(const std::string& path, CSimClock::Mode mode) {
    LoadedBoard loaded;
    json document;
    if (!ReadBoardDocument(path, &document, &loaded.error)) return loaded;
    loaded = BuildBoard(document, BoardDirectory(path), mode);
    // BuildBoard knows only the directory, so the file's name is put before its error here.
    if (!loaded.board) loaded.error = path + ": " + loaded.error;
    return loaded;
}

namespace {

// The state as a member of a board file: indented one level, as "dump(2)" nests it.
std::string StateText(const json& state) {
    std::string text = state.dump(2);
    std::string indented;
    for (char c : text) {
        indented += c;
        // Line breaks inside JSON strings are escaped by dump, so only layout breaks are indented
        // and no value changes.
        if (c == '\n') indented += "  ";
    }
    return indented;
}

}  // namespace

// Reads the file again and replaces only the "state" member in its text, so a "base" member stays
// and its boards are not written into this file. Nothing is written until the last step; every
// earlier failure leaves the file as it was.
bool SaveBoardState(const CSimBoard& board, const std::string& path, std::string* error) {
    std::string text;
    if (!ReadWholeFile(path, &text, error)) return false;
    // A failed parse gives a discarded value, which is no object either, so one test covers broken
    // JSON and other JSON types.
    if (!json::parse(text, nullptr, false).is_object()) {
        *error = path + " no longer holds a board (not a JSON object); its state was not kept";
        return false;
    }
    std::string updated;
    if (!SetTopLevelMember(text, "state", StateText(board.SaveState()), &updated)) {
        *error = path + ": the \"state\" member cannot be replaced";
        return false;
    }
    return ReplaceFile(path, updated, error);
}

// Writes the state with the board's name to a file of its own, without the sections needed to
// build the board again.
bool SaveStateFile(const CSimBoard& board, const std::string& path, std::string* error) {
    const json file = {{"board", board.name}, {"state", board.SaveState()}};
    return ReplaceFile(path, file.dump(2) + "\n", error);
}
