// How long the main dialog takes to show, against a minimal Qt dialog: from the start of the
// start-up path to the end of the dialog's first paint, each sample in a fresh process (the
// program runs itself once per sample), offscreen.
//
// The program's sample does what main does for the dialog on the default board. Its board
// runs on the virtual clock, so the waits the start-up prescribes (settle times, the clock
// measurement's timer window) pass on the board's clock and cost no real time. A third sample
// runs as the program does by default, on the real clock: the difference to the first is what
// the waits take in real time. The board's clock at the first paint is printed as well (the
// waits, and a microsecond for every hardware access).
//
//   bench_dialog_start [--samples=N]     (QT_QPA_PLATFORM is set to offscreen)
#include <unistd.h>

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "app/launcher.h"
#include "platform/os.h"
#include "ui/ui_launch.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr const char* kSampleSwitch = "--sample=";
constexpr const char* kResultTag = "dialog-start-sample";

int64_t NsSince(Clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - start).count();
}

// Notes when the first dialog gets its first paint and, once that frame is done (the
// children paint within it), ends the dialog as its close box would.
class CFirstPaint : public QObject {
public:
    explicit CFirstPaint(Clock::time_point s) : start(s) {}
    int64_t paintedNs = -1;
    int64_t boardNs = -1;  // the board's clock when the frame was done (-1: no board)
    bool readBoardClock = false;

protected:
    bool eventFilter(QObject* target, QEvent* event) override {
        if (event->type() != QEvent::Paint || seen) return false;
        auto* dialog = qobject_cast<QDialog*>(target);
        if (!dialog || !dialog->isWindow()) return false;
        seen = true;
        QTimer::singleShot(0, dialog, [this, dialog] {
            paintedNs = NsSince(start);
            if (readBoardClock) boardNs = BoardNs();
            dialog->reject();
        });
        return false;
    }

private:
    static int64_t BoardNs() {
        int64_t count = 0, frequency = 0;
        if (!Os().QueryPerformanceCounter(&count) || !Os().QueryPerformanceFrequency(&frequency) || frequency <= 0)
            return -1;
        return static_cast<int64_t>(static_cast<long double>(count) * 1e9L / frequency);
    }
    Clock::time_point start;
    bool seen = false;
};

void PrintResult(const char* kind, int64_t paintedNs, int64_t boardNs) {
    std::printf("%s %s %lld %lld\n", kResultTag, kind, static_cast<long long>(paintedNs),
                static_cast<long long>(boardNs));
    std::fflush(stdout);
}

// What main does, with the board's state and the single-instance lock in directories of
// the bench's own.
int PulsmarkSample(int argc, char** argv, const std::string& scratch, bool realClock) {
    const Clock::time_point start = Clock::now();
    LaunchHooks hooks;
    InstallUiHooks(argc, argv, &hooks);
    if (!hooks.runMainDialog) {
        std::fprintf(stderr, "bench_dialog_start: no display (%s)\n", hooks.displayProblem.c_str());
        return 1;
    }
    hooks.lockDirectory = scratch;
    hooks.virtualClock = realClock ? 0 : 1;
    CFirstPaint watch(start);
    watch.readBoardClock = !realClock;
    qApp->installEventFilter(&watch);
    const int status = RunPulsmark({}, hooks);
    qApp->removeEventFilter(&watch);
    ReleaseUi();
    if (status != 0 || watch.paintedNs < 0) {
        std::fprintf(stderr, "bench_dialog_start: the program ended with %d before its dialog painted\n", status);
        return 1;
    }
    PrintResult(realClock ? "real-clock" : "pulsmark", watch.paintedNs, watch.boardNs);
    return 0;
}

// A plain QDialog with about as many controls as the main dialog has kinds: a group box with
// labels, a row of buttons.
int MinimalSample(int argc, char** argv) {
    const Clock::time_point start = Clock::now();
    int qtArgc = argc > 0 ? 1 : 0;
    QApplication application(qtArgc, argv);
    QDialog dialog;
    dialog.setWindowTitle("Minimal");
    auto* layout = new QVBoxLayout(&dialog);
    auto* group = new QGroupBox("Clocks", &dialog);
    auto* values = new QHBoxLayout(group);
    for (const char* text : {"CPU", "FSB", "Memory", "AGP", "PCI"}) values->addWidget(new QLabel(text, group));
    layout->addWidget(group);
    auto* buttons = new QHBoxLayout;
    for (const char* text : {"Get Values", "Set Values", "About", "Quit"}) buttons->addWidget(new QPushButton(text, &dialog));
    layout->addLayout(buttons);
    CFirstPaint watch(start);
    application.installEventFilter(&watch);
    dialog.exec();
    application.removeEventFilter(&watch);
    if (watch.paintedNs < 0) return 1;
    PrintResult("minimal", watch.paintedNs, -1);
    return 0;
}

struct Sample {
    int64_t paintedNs = -1;
    int64_t boardNs = -1;
};

// Runs this program once for one sample of kind; false when it failed.
bool RunSample(const std::string& kind, Sample* sample) {
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    const std::string command = "exec '" + self + "' " + kSampleSwitch + kind;
    FILE* child = ::popen(command.c_str(), "r");
    if (!child) return false;
    char line[256];
    bool found = false;
    while (std::fgets(line, sizeof(line), child)) {
        char tag[32], got[32];
        long long painted = 0, board = 0;
        if (std::sscanf(line, "%31s %31s %lld %lld", tag, got, &painted, &board) == 4 && kResultTag == std::string(tag) &&
            kind == got) {
            sample->paintedNs = painted;
            sample->boardNs = board;
            found = true;
        }
    }
    return ::pclose(child) == 0 && found;
}

double MedianMs(std::vector<int64_t> values) {
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    const double middle = n % 2 ? static_cast<double>(values[n / 2])
                                : (static_cast<double>(values[n / 2 - 1]) + static_cast<double>(values[n / 2])) / 2.0;
    return middle / 1e6;
}

double SpreadMs(const std::vector<int64_t>& values, bool high) {
    const auto [low, top] = std::minmax_element(values.begin(), values.end());
    return static_cast<double>(high ? *top : *low) / 1e6;
}

int Measure(int samples) {
    const char* kinds[] = {"pulsmark", "minimal", "real-clock"};
    std::vector<int64_t> painted[3], waited;
    // The first run of each kind fills the caches (fonts, the board's state file) and is not counted.
    for (int round = 0; round <= samples; ++round) {
        for (int k = 0; k < 3; ++k) {
            Sample sample;
            if (!RunSample(kinds[k], &sample)) {
                std::fprintf(stderr, "bench_dialog_start: the %s sample failed\n", kinds[k]);
                return 1;
            }
            if (round == 0) continue;
            painted[k].push_back(sample.paintedNs);
            if (k == 0) waited.push_back(sample.boardNs);
        }
    }
    const double program = MedianMs(painted[0]), minimal = MedianMs(painted[1]);
    std::printf("samples: %d of each, a fresh process each, offscreen\n", samples);
    std::printf("main dialog, waits on the board's clock: %7.1f ms to the first paint (%.1f-%.1f)\n", program,
                SpreadMs(painted[0], false), SpreadMs(painted[0], true));
    std::printf("  time the board's clock passed meanwhile: %7.1f ms (the prescribed waits and the accesses)\n",
                MedianMs(waited));
    std::printf("minimal Qt dialog:                       %7.1f ms to the first paint (%.1f-%.1f)\n", minimal,
                SpreadMs(painted[1], false), SpreadMs(painted[1], true));
    std::printf("ratio:                                   %7.2f (goal: 1.5 or less)\n", program / minimal);
    // On a busy machine the fastest samples are the least disturbed ones.
    std::printf("ratio of the fastest samples:            %7.2f\n",
                SpreadMs(painted[0], false) / SpreadMs(painted[1], false));
    const double byDefault = MedianMs(painted[2]);
    std::printf("main dialog as run by default, on the real clock: %.1f ms, so the prescribed waits take %.1f ms\n",
                byDefault, byDefault - program);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    int samples = 15;
    std::string kind;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], kSampleSwitch, std::strlen(kSampleSwitch)) == 0) kind = argv[i] + std::strlen(kSampleSwitch);
        else if (std::strncmp(argv[i], "--samples=", 10) == 0) samples = std::max(1, std::atoi(argv[i] + 10));
        else {
            std::fprintf(stderr, "usage: bench_dialog_start [--samples=N]\n");
            return 2;
        }
    }
    if (kind.empty()) {
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        // The board's state and the lock live in a directory of the bench's own.
        char scratch[] = "/tmp/bench-dialog-start-XXXXXX";
        if (!::mkdtemp(scratch)) return 1;
        ::setenv("XDG_STATE_HOME", scratch, 1);
        ::setenv("XDG_RUNTIME_DIR", scratch, 1);
        ::setenv("BENCH_DIALOG_START_DIR", scratch, 1);
        const int status = Measure(samples);
        std::filesystem::remove_all(scratch);
        return status;
    }
    const char* scratch = std::getenv("BENCH_DIALOG_START_DIR");
    if (!scratch) return 2;
    if (kind == "minimal") return MinimalSample(argc, argv);
    return PulsmarkSample(argc, argv, scratch, kind == "real-clock");
}
