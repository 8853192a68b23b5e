// Start-up figures: process start to the first paint of the first window, and the peak resident
// memory until then, for the trainer and for the minimal window, launched in turns. With
// --callgrind it also counts the instructions of that start under valgrind.
//
// bench_startup --probe LIB --runs N [--callgrind M] PROGRAM WINDOW FLOOR_PROGRAM FLOOR_WINDOW
// WINDOW is the objectName of the window whose paint ends the start; another window painted first
// (an error box, say) makes the run fail.
#include "benchstats.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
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

Sample runOnce(const Program& program, bool underCallgrind)
{
    int pipeFds[2];
    if (pipe2(pipeFds, O_CLOEXEC) != 0)
        fail(std::strerror(errno));

    const std::string log = g_scratch + "/startup.log";
    const std::string callgrindOut = g_scratch + "/callgrind.out";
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
    if (underCallgrind)
        sample.instructions = callgrindTotal(callgrindOut) / 1e6;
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

    // One start of each first, not counted: it brings the libraries and fonts into the page cache.
    runOnce(trainer, false);
    runOnce(floor, false);

    std::vector<double> trainerMs, floorMs, trainerMib, floorMib;
    for (int i = 0; i < runs; ++i) {
        // Alternate which goes first so that neither always follows the other's caching.
        const bool trainerFirst = i % 2 == 0;
        const Sample a = runOnce(trainerFirst ? trainer : floor, false);
        const Sample b = runOnce(trainerFirst ? floor : trainer, false);
        const Sample& t = trainerFirst ? a : b;
        const Sample& f = trainerFirst ? b : a;
        trainerMs.push_back(t.ms);
        floorMs.push_back(f.ms);
        trainerMib.push_back(t.mib);
        floorMib.push_back(f.mib);
    }

    const std::string runsText = " (" + std::to_string(runs) + " starts)";
    printRow({"Start-up to first paint of the sign-in window" + runsText, "ms",
              summarize(trainerMs), "minimal Qt window", summarize(floorMs), "ratio <= 1.10",
              1.10});
    printRow({"Peak RSS of the start" + runsText, "MiB", summarize(trainerMib), "minimal Qt window",
              summarize(floorMib), "ratio <= 1.10", 1.10});

    if (callgrindRuns > 0) {
        std::vector<double> trainerInstr, floorInstr;
        for (int i = 0; i < callgrindRuns; ++i) {
            trainerInstr.push_back(runOnce(trainer, true).instructions);
            floorInstr.push_back(runOnce(floor, true).instructions);
        }
        printRow({"Start-up instructions, callgrind (" + std::to_string(callgrindRuns) + " starts)",
                  "M instr", summarize(trainerInstr), "minimal Qt window", summarize(floorInstr),
                  "ratio <= 1.10", 1.10});
    }

    std::remove((g_scratch + "/startup.log").c_str());
    std::remove((g_scratch + "/callgrind.out").c_str());
    rmdir(g_scratch.c_str());
    return 0;
}
