#include "app/program_paths.h"

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "app/build_info.h"

namespace fs = std::filesystem;

namespace {

// A directory relative to the program's own, when it is there: the installed layout.
std::string Installed(const char* relative) {
    std::error_code error;
    fs::path path = fs::path(ProgramDirectory()) / relative;
    if (!fs::is_directory(path, error)) return "";
    return fs::weakly_canonical(path, error).string();
}

// Folders of the boards directory that hold recorded data, not boards.
bool IsDataFolder(const fs::path& folder) { return folder.filename() == "data"; }

// Every board file: the boards directory itself, then its folders in name order.
std::vector<fs::path> BoardFiles() {
    std::error_code error;
    std::vector<fs::path> folders{BuiltInBoardsDirectory()};
    std::vector<fs::path> subfolders;
    for (const fs::directory_entry& entry : fs::directory_iterator(folders[0], error))
        if (entry.is_directory(error) && !IsDataFolder(entry.path())) subfolders.push_back(entry.path());
    std::sort(subfolders.begin(), subfolders.end());
    folders.insert(folders.end(), subfolders.begin(), subfolders.end());

    std::vector<fs::path> files;
    for (const fs::path& folder : folders) {
        std::vector<fs::path> here;
        for (const fs::directory_entry& entry : fs::directory_iterator(folder, error))
            if (entry.path().extension() == ".json" && entry.is_regular_file(error)) here.push_back(entry.path());
        std::sort(here.begin(), here.end());
        files.insert(files.end(), here.begin(), here.end());
    }
    return files;
}

}  // namespace

std::string ProgramDirectory() {
    char self[4096];
    ssize_t n = ::readlink("/proc/self/exe", self, sizeof(self) - 1);
    if (n <= 0) return ".";
    self[n] = 0;
    std::string path = self;
    return path.substr(0, path.rfind('/'));
}

std::string DriverDirectory() {
    std::string installed = Installed(kDriverDirFromProgram);
    return installed.empty() ? ProgramDirectory() : installed;
}

std::string BuiltInBoardsDirectory() {
    std::string installed = Installed(kBoardsDirFromProgram);
    return installed.empty() ? ProgramDirectory() + "/boards" : installed;
}

std::string BuiltInBoardPath(const std::string& name) {
    // The boards directory itself comes first: a board file there is found without listing
    // every folder (the default board is, at each start).
    if (!name.empty() && name.find('/') == std::string::npos) {
        std::error_code error;
        const fs::path direct = fs::path(BuiltInBoardsDirectory()) / (name + ".json");
        if (direct.stem() == name && fs::is_regular_file(direct, error) && ::access(direct.c_str(), R_OK) == 0)
            return direct.string();
    }
    for (const fs::path& file : BoardFiles())
        if (file.stem() == name && ::access(file.c_str(), R_OK) == 0) return file.string();
    return "";
}

std::vector<std::string> BuiltInBoardNames() {
    std::vector<std::string> names;
    for (const fs::path& file : BoardFiles()) names.push_back(file.stem().string());
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        if ((a == "default") != (b == "default")) return a == "default";
        return a < b;
    });
    names.erase(std::unique(names.begin(), names.end()), names.end());
    return names;
}
