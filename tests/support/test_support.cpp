#include "support/test_support.h"

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "app/launcher.h"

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
