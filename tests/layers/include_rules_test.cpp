// The layers of the house, checked on the source tree: which folder may include which. Above
// the border nothing includes the simulated board or the driver stand-in (only the launcher,
// which puts a run together); below it nothing includes the program.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Holds the include rules as a table and applies them to the .h and .cpp files of the checked
// source folders. The quoted includes of a file are read line by line, each is reduced to a layer
// name, and that name is looked up in the kRules row that fits the file's path; a layer the row
// does not list becomes a message. The table test feeds Violations invented paths, while the last
// test walks the tree at PULSMARK_SOURCE_DIR. Only the text of an include counts: it is not
// resolved to a file.
struct LayerRule {
    const char* folder;      // a folder, or one file pair without its extension
    const char* mayInclude;  // the layers its files may include, blank-separated
};

// The most specific row holding a file decides. Test, benchmark, fuzz and tool code may
// include anything and is not listed.
constexpr LayerRule kRules[] = {
    {"platform", "platform"},
    {"hw", "platform hw"},
    {"driver", "platform driver"},
    {"sim", "platform driver sim"},
    {"cpu", "platform hw cpu"},
    {"pci", "platform hw cpu pci"},
    {"smbus", "platform hw cpu pci smbus"},
    {"pll", "platform hw cpu pci smbus pll"},
    {"dmi", "platform hw cpu pci dmi"},
    {"app", "platform hw cpu pci smbus pll dmi app"},
    {"app/launcher", "platform hw cpu pci smbus pll dmi app driver sim"},
    {"app/board_session", "platform hw cpu pci smbus pll dmi app driver sim"},  // the launcher's board
    {"app/main", "platform app ui"},
    {"ui/framework", "platform ui/framework"},
    {"ui", "platform app ui ui/framework"},
};

// Top-level folders the walk does not enter. A new top-level folder with sources needs an entry
// here or a row in kRules, or the tree test fails.
constexpr const char* kNotChecked[] = {"tests", "bench", "fuzz", "tools", "docs", "boards", "cmake"};

// The layer a quoted include names: its first folder, ui/framework on its own.
std::string LayerOf(const std::string& include) {
    // Has to come before the cut at the first slash, which would turn ui/framework/dialog.h into
    // plain ui.
    if (include.rfind("ui/framework/", 0) == 0) return "ui/framework";
    const size_t slash = include.find('/');
    // For pll/pll.h this gives pll. A name without a folder, such as cstdint, gives an empty
    // layer, which Violations lets pass.
    return slash == std::string::npos ? "" : include.substr(0, slash);
}

bool Holds(const std::string& folder, const std::string& path) {
    return path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 &&
           (path[folder.size()] == '/' || path[folder.size()] == '.');
}

// The longest matching row wins, so the order of kRules does not matter: app/launcher.cpp fits
// both app and app/launcher, and 12 characters beat 3. Returns null if no row fits.
const LayerRule* RuleFor(const std::string& path) {
    const LayerRule* best = nullptr;
    for (const LayerRule& rule : kRules)
        if (Holds(rule.folder, path) && (!best || std::string(rule.folder).size() > std::string(best->folder).size()))
            best = &rule;
    return best;
}

// Compares whole words, so ui/framework in a row does not permit ui, nor the other way round; the
// ui row therefore lists both.
bool Allows(const LayerRule& rule, const std::string& layer) {
    std::istringstream words(rule.mayInclude);
    for (std::string word; words >> word;)
        if (word == layer) return true;
    return false;
}

// What is wrong with one file (path relative to the source tree) and its quoted includes.
std::vector<std::string> Violations(const std::string& path, const std::vector<std::string>& includes) {
    const LayerRule* rule = RuleFor(path);
    // A file without a row is a violation in itself, even if it includes nothing.
    if (!rule) return {path + ": a source folder without a row in the include rules"};
    std::vector<std::string> found;
    for (const std::string& include : includes) {
        const std::string layer = LayerOf(include);
        if (layer.empty() || Allows(*rule, layer)) continue;
        found.push_back(path + " includes " + include + " (" + rule->folder + " may include " + rule->mayInclude + ")");
    }
    return found;
}

// The path of a line's #include "...", or empty.
std::string QuotedInclude(const std::string& line) {
    // Steps over blanks, the hash sign, blanks again and the word include, then demands a quote,
    // so an include in angle brackets gives an empty result. Each npos check must precede the use
    // of the position, as compare throws when it starts past the end of the line.
    size_t at = line.find_first_not_of(" \t");
    if (at == std::string::npos || line[at] != '#') return "";
    at = line.find_first_not_of(" \t", at + 1);
    if (at == std::string::npos || line.compare(at, 7, "include") != 0) return "";
    const size_t open = line.find_first_not_of(" \t", at + 7);
    if (open == std::string::npos || line[open] != '"') return "";
    const size_t close = line.find('"', open + 1);
    // Takes the text between the quotes: with the quotes at 9 and 15 it is 15 - 9 - 1 = 5
    // characters, as in a/b.h.
    return close == std::string::npos ? "" : line.substr(open + 1, close - open - 1);
}

// Reads plain text without preprocessing, so an include inside an #if branch counts whatever the
// condition.
std::vector<std::string> QuotedIncludes(const fs::path& file) {
    std::ifstream in(file);
    std::vector<std::string> includes;
    for (std::string line; std::getline(in, line);)
        if (std::string include = QuotedInclude(line); !include.empty()) includes.push_back(include);
    return includes;
}

bool Skipped(const std::string& top) {
    // The build test is a prefix match, so build-debug is skipped as well as build.
    if (top.empty() || top[0] == '.' || top.rfind("build", 0) == 0) return true;
    for (const char* folder : kNotChecked)
        if (top == folder) return true;
    return false;
}

// The path and the include are only text for Violations; neither has to exist on disk.
struct RuleCase {
    const char* name;
    const char* path;
    const char* include;
    bool allowed;
};
// GoogleTest finds this by argument type and prints the case name in messages instead of the raw
// bytes of the struct.
void PrintTo(const RuleCase& c, std::ostream* os) { *os << c.name; }

class IncludeRule : public ::testing::TestWithParam<RuleCase> {};

TEST_P(IncludeRule, DecidesOneInclude) {
    const RuleCase& c = GetParam();
    EXPECT_EQ(Violations(c.path, {c.include}).empty(), c.allowed);
}

// FolderWithoutARule is refused for its missing row, not for what it includes.
// MainAppIsNotTheProgramEntry falls to the app row, which lacks ui, although the app/main row
// would allow it.
INSTANTIATE_TEST_SUITE_P(
    Layers, IncludeRule,
    ::testing::Values(RuleCase{"SubsystemIncludesTheSimulatedBoard", "pll/pll_x.cpp", "sim/sim_board.h", false},
                      RuleCase{"SubsystemIncludesTheDriverStandIn", "smbus/smbus.cpp", "driver/hardware.h", false},
                      RuleCase{"SubsystemIncludesTheClient", "pci/pci_bus.h", "hw/driver.h", true},
                      RuleCase{"LowerSubsystemIncludesAHigherOne", "pci/chipset.cpp", "smbus/smbus.h", false},
                      RuleCase{"ClientIncludesTheStandIn", "hw/driver.cpp", "driver/driver_stand_in.h", false},
                      RuleCase{"SimulatedBoardIncludesTheClient", "sim/pit.cpp", "hw/driver.h", false},
                      RuleCase{"SimulatedBoardIncludesTheBackendInterface", "sim/sim_board.h", "driver/hardware.h", true},
                      RuleCase{"DriverIncludesAProgramFolder", "driver/native/native_hardware.cpp", "pll/pll.h", false},
                      RuleCase{"LauncherPutsTheBackendsTogether", "app/launcher.cpp", "sim/board_file.h", true},
                      RuleCase{"SystemObjectStaysAboveTheBorder", "app/system.cpp", "sim/sim_board.h", false},
                      RuleCase{"MainAppIsNotTheProgramEntry", "app/main_app.cpp", "ui/main_dlg.h", false},
                      RuleCase{"DialogLayerIncludesADialog", "ui/framework/dialog.cpp", "ui/main_dlg.h", false},
                      RuleCase{"DialogIncludesTheDialogLayer", "ui/main_dlg.cpp", "ui/framework/dialog.h", true},
                      RuleCase{"FolderWithoutARule", "newfolder/x.cpp", "platform/os.h", false},
                      RuleCase{"SystemHeader", "platform/os.h", "cstdint", true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(IncludeRules, HoldForEverySourceFile) {
    const fs::path root = PULSMARK_SOURCE_DIR;
    int files = 0;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
        // generic_string gives forward slashes on every platform, which Holds and the table rely
        // on.
        const std::string relative = fs::relative(it->path(), root).generic_string();
        if (it->is_directory()) {
            // Folder names are tested at depth 0 only, so a folder called tests further down is
            // still walked.
            if (it.depth() == 0 && Skipped(relative)) it.disable_recursion_pending();
            continue;
        }
        const std::string extension = it->path().extension().string();
        // Files directly in the root belong to no folder and so to no layer.
        if (it.depth() == 0 || (extension != ".h" && extension != ".cpp")) continue;
        ++files;
        // ADD_FAILURE does not end the test, so one run reports the violations of the whole tree.
        for (const std::string& violation : Violations(relative, QuotedIncludes(it->path()))) ADD_FAILURE() << violation;
    }
    // Without this, a root that holds no sources would pass with nothing checked.
    EXPECT_GT(files, 100) << "the source tree was not found at " << root;
}

}  // namespace
