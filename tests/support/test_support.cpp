#include "support/test_support.h"

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "app/launcher.h"
#include "driver/driver_stand_in.h"

std::string MakeTempDir() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/pulsmark-test-XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back(0);
    if (!::mkdtemp(buffer.data())) throw std::runtime_error("mkdtemp failed");
    return buffer.data();
}

std::string WriteTextFile(const std::string& dir, const std::string& name, const std::string& text) {
    std::string path = dir + "/" + name;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    return path;
}

std::string ReadWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string BoardsDirectory() { return std::string(PULSMARK_SOURCE_DIR) + "/boards"; }

nlohmann::json LoadBuiltInBoard(const std::string& name) {
    nlohmann::json document;
    std::string error;
    if (!ReadBoardDocument(BoardsDirectory() + "/" + name + ".json", &document, &error)) throw std::runtime_error(error);
    return document;
}

CSimRig::CSimRig(const nlohmann::json& board, const std::string& directory) {
    loaded = BuildBoard(board, directory, CSimClock::Mode::Virtual);
    if (!loaded.board) throw std::runtime_error("board: " + loaded.error);
    CSimBoard& b = *loaded.board;
    os = std::make_unique<CSimOs>(b, ProgramDirectory(), [&b](const std::string&, DriverFlavor flavor) {
        return std::make_shared<CDriverStandIn>(b, flavor);
    });
    os->SetModulePath(ProgramDirectory() + "/pulsmark");
    os->SetMessagePresenter([](const char*, const char*, unsigned) { return IDOK; });
    scope = std::make_unique<COsScope>(*os);
}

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

AppRun RunApp(const nlohmann::json& board, std::vector<std::string> args, AppRunOptions options) {
    AppRun run;
    run.directory = MakeTempDir();
    nlohmann::json document = board;
    AbsolutizeBoardPaths(document, BoardsDirectory());
    run.boardPath = WriteTextFile(run.directory, "board.json", document.dump(2));
    args.push_back("-sim=" + run.boardPath);

    LaunchHooks hooks;
    hooks.lockDirectory = options.lockDirectory.empty() ? run.directory : options.lockDirectory;
    hooks.virtualClock = 1;
    hooks.runMainDialog = std::move(options.dialog);
    hooks.presenter = [&run](const char* text, const char* caption, unsigned) {
        run.messages.push_back({caption ? caption : "", text ? text : ""});
        return IDOK;
    };
    hooks.prepareOs = std::move(options.prepare);
    hooks.finishedOs = std::move(options.finished);
    run.status = RunPulsmark(args, hooks);
    std::string error;
    ReadBoardDocument(run.boardPath, &run.boardAfter, &error);
    return run;
}
