// Start-up figures: process start to the first paint of the first window, and the peak resident
// memory until then, for the trainer and for the minimal window, launched in turns. With
// --callgrind it also counts the instructions of that start under valgrind.
//
// bench_startup --probe LIB --runs N [--callgrind M] PROGRAM WINDOW FLOOR_PROGRAM FLOOR_WINDOW
// WINDOW is the objectName of the window whose paint ends the start; another window painted first
// (an error box, say) makes the run fail. The floor program is also started with --controls,
// which shows the sign-in window's three controls in the trainer's font and nothing of the
// trainer: the start-up goal is judged against it, on the median of three interleaved sets of
// starts. With --text (one label) and bare, it tells the font stack's share from the controls'.
#include "benchstats.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

struct Program
{
    std::string path;
    std::string window;
    std::vector<std::string> args = {};
};

struct Sample
{
    double ms = 0;
    double mib = 0;
    double instructions = 0;
};

std::string g_probe;
std::string g_scratch;

long long monotonicNs()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<long long>(ts.tv_sec) * 1000000000LL + ts.tv_nsec;
}

[[noreturn]] void fail(const std::string& what)
{
    std::fprintf(stderr, "bench_startup: %s\n", what.c_str());
    std::exit(1);
}

std::string readFile(const std::string& path)
{
    std::string text;
    if (FILE* f = std::fopen(path.c_str(), "r")) {
        char buf[4096];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
            text.append(buf, n);
        std::fclose(f);
    }
    return text;
}

std::string field(const std::string& report, const std::string& name)
{
    const std::string key = name + "=";
    size_t at = report.find(key);
    if (at == std::string::npos)
        return {};
    at += key.size();
    return report.substr(at, report.find_first_of(" \n", at) - at);
}

// "totals:" (or "summary:") of a callgrind output file: the instructions executed.
double callgrindTotal(const std::string& path)
{
    const std::string text = readFile(path);
    for (const char* key : {"\ntotals: ", "\nsummary: "}) {
        const size_t at = text.find(key);
        if (at != std::string::npos)
            return std::strtod(text.c_str() + at + std::strlen(key), nullptr);
    }
    fail("no instruction total in " + path);
}

void removeCallgrindFiles()
{
    if (DIR* dir = opendir(g_scratch.c_str())) {
        while (const dirent* entry = readdir(dir)) {
            if (std::strncmp(entry->d_name, "callgrind.out.", 14) == 0)
                std::remove((g_scratch + "/" + entry->d_name).c_str());
        }
        closedir(dir);
    }
}

Sample runOnce(const Program& program, bool underCallgrind)
{
    int pipeFds[2];
    if (pipe2(pipeFds, O_CLOEXEC) != 0)
        fail(std::strerror(errno));

    const std::string log = g_scratch + "/startup.log";
    // %p: a process may fork (D-Bus autolaunch does) and each copy writes its own counts; only the
    // spawned process, whose pid valgrind keeps, is the start being measured.
    const std::string callgrindOut = g_scratch + "/callgrind.out.%p";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 3);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, log.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);

    std::vector<std::string> args;
    if (underCallgrind) {
        args = {"valgrind", "--tool=callgrind", "--callgrind-out-file=" + callgrindOut,
                "--dump-instr=no", "--compress-strings=no"};
    }
    args.push_back(program.path);
    args.insert(args.end(), program.args.begin(), program.args.end());

    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        if (std::strncmp(*e, "LD_PRELOAD=", 11) != 0 && std::strncmp(*e, "BRELION_BENCH_", 14) != 0)
            env.emplace_back(*e);
    }
    env.push_back("LD_PRELOAD=" + g_probe);
    env.push_back("BRELION_BENCH_FD=3");
    const long long t0 = monotonicNs();
    env.push_back("BRELION_BENCH_T0=" + std::to_string(t0));

    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (std::string& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);

    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    close(pipeFds[1]);
    if (spawned != 0)
        fail(std::string("cannot start ") + argv[0] + ": " + std::strerror(spawned));

    std::string report;
    const int timeoutMs = underCallgrind ? 180000 : 30000;
    pollfd pfd{pipeFds[0], POLLIN, 0};
    while (poll(&pfd, 1, timeoutMs) > 0) {
        char buf[512];
        const ssize_t n = read(pipeFds[0], buf, sizeof buf);
        if (n <= 0)
            break;
        report.append(buf, static_cast<size_t>(n));
    }
    close(pipeFds[0]);
    if (report.empty())
        kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);

    if (report.empty())
        fail(program.path + " painted no window; its output:\n" + readFile(log));
    if (field(report, "window") != program.window) {
        fail(program.path + " painted " + field(report, "window") + " (" + field(report, "class") +
             ") first, not " + program.window + "; its output:\n" + readFile(log));
    }
    Sample sample;
    sample.ms = std::strtod(field(report, "ns").c_str(), nullptr) / 1e6;
    sample.mib = std::strtod(field(report, "hwm_kib").c_str(), nullptr) / 1024.0;
    if (underCallgrind) {
        const std::string out = g_scratch + "/callgrind.out." + std::to_string(pid);
        sample.instructions = callgrindTotal(out) / 1e6;
        removeCallgrindFiles();
    }
    return sample;
}

} // namespace

int main(int argc, char* argv[])
{
    int runs = 15;
    int callgrindRuns = 0;
    std::vector<std::string> positional;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--probe" && i + 1 < argc)
            g_probe = argv[++i];
        else if (arg == "--runs" && i + 1 < argc)
            runs = std::atoi(argv[++i]);
        else if (arg == "--callgrind" && i + 1 < argc)
            callgrindRuns = std::atoi(argv[++i]);
        else
            positional.push_back(arg);
    }
    if (g_probe.empty() || positional.size() != 4 || runs < 1)
        fail("usage: bench_startup --probe LIB --runs N [--callgrind M] PROGRAM WINDOW "
             "FLOOR_PROGRAM FLOOR_WINDOW");

    char scratch[] = "/tmp/bench_startup.XXXXXX";
    if (!mkdtemp(scratch))
        fail(std::strerror(errno));
    g_scratch = scratch;

    const Program trainer{positional[0], positional[1]};
    const Program floor{positional[2], positional[3]};
    const Program textFloor{positional[2], "MinimalTextWindow", {"--text"}};
    const Program controlsFloor{positional[2], "MinimalControlsWindow", {"--controls"}};
    const std::vector<const Program*> programs{&trainer, &floor, &textFloor, &controlsFloor};

    // One start of each first, not counted: it brings the libraries and fonts into the page cache.
    for (const Program* program : programs)
        runOnce(*program, false);

    // Each round starts every program once, in an order that rotates so that none always
    // follows the same one. Rounds are dealt to the sets in turn, so that each set spans the
    // whole measurement and a noisy stretch of it touches every set alike.
    constexpr size_t kSets = 3;
    std::vector<std::vector<double>> ms(programs.size()), mib(programs.size());
    std::vector<std::vector<std::vector<double>>> setMs(
        kSets, std::vector<std::vector<double>>(programs.size()));
    for (int i = 0; i < runs; ++i) {
        for (size_t k = 0; k < programs.size(); ++k) {
            const size_t p = (k + static_cast<size_t>(i)) % programs.size();
            const Sample sample = runOnce(*programs[p], false);
            ms[p].push_back(sample.ms);
            mib[p].push_back(sample.mib);
            setMs[static_cast<size_t>(i) % kSets][p].push_back(sample.ms);
        }
    }
    constexpr size_t kTrainer = 0, kEmpty = 1, kLabel = 2, kControls = 3;
    std::vector<double> setRatios;
    for (const auto& set : setMs)
        setRatios.push_back(summarize(set[kTrainer]).median / summarize(set[kControls]).median);

    const std::string runsText = " (" + std::to_string(runs) + " starts)";
    const std::string floorName = "minimal Qt window";
    const std::string textFloorName = "minimal window + 1 label";
    const std::string controlsFloorName = "minimal window + 3 controls";
    // Judged against the sign-in window's three controls shown by a bare Qt program in the
    // trainer's font: what Qt alone needs for that window. The goal is taken on the median of the
    // sets' ratios, since one set's ratio moves by a few per cent on a shared machine.
    Row startup{"Start-up to first paint of the sign-in window" + runsText,
                "ms",
                summarize(ms[kTrainer]),
                controlsFloorName,
                summarize(ms[kControls]),
                "median of " + std::to_string(kSets) + " sets' ratios <= 1.00",
                1.00};
    startup.judgedOverride = summarize(setRatios).median;
    printRow(startup);
    for (size_t set = 0; set < kSets; ++set) {
        printRow({"  set " + std::to_string(set + 1) + " of " + std::to_string(kSets), "ms",
                  summarize(setMs[set][kTrainer]), controlsFloorName,
                  summarize(setMs[set][kControls]), "", 0});
    }
    printRow({"  the same against the window with one label", "ms", summarize(ms[kTrainer]),
              textFloorName, summarize(ms[kLabel]), "", 0});
    printRow({"  the same against an empty window", "ms", summarize(ms[kTrainer]), floorName,
              summarize(ms[kEmpty]), "", 0});
    printRow({"  the window with one label against the empty one", "ms", summarize(ms[kLabel]),
              floorName, summarize(ms[kEmpty]), "", 0});
    printRow({"  those three controls against the window with one label", "ms",
              summarize(ms[kControls]), textFloorName, summarize(ms[kLabel]), "", 0});
    printRow({"Peak RSS of the start" + runsText, "MiB", summarize(mib[kTrainer]),
              controlsFloorName, summarize(mib[kControls]), "ratio <= 1.03", 1.03});
    printRow({"  the same against an empty window", "MiB", summarize(mib[kTrainer]), floorName,
              summarize(mib[kEmpty]), "", 0});

    if (callgrindRuns > 0) {
        std::vector<std::vector<double>> instructions(programs.size());
        for (int i = 0; i < callgrindRuns; ++i) {
            for (size_t p = 0; p < programs.size(); ++p)
                instructions[p].push_back(runOnce(*programs[p], true).instructions);
        }
        printRow({"Start-up instructions, callgrind (" + std::to_string(callgrindRuns) + " starts)",
                  "M instr", summarize(instructions[kTrainer]), controlsFloorName,
                  summarize(instructions[kControls]), "ratio <= 1.10", 1.10});
        printRow({"  the same against the window with one label", "M instr",
                  summarize(instructions[kTrainer]), textFloorName, summarize(instructions[kLabel]),
                  "", 0});
        printRow({"  the same against an empty window", "M instr",
                  summarize(instructions[kTrainer]), floorName, summarize(instructions[kEmpty]), "",
                  0});
    }

    std::remove((g_scratch + "/startup.log").c_str());
    removeCallgrindFiles();
    rmdir(g_scratch.c_str());
    return 0;
}
