// The teacher's reader on large journals: `brelion-teacher --summary` run as a program on
// journals of a school year's size, its wall time and its peak resident memory.
//
//   bench_reader TEACHER FOLDER [--runs N] [--lines N...] [--key PATH]
//
// Beside it: the window's own first read of each journal (bench_window_read, built with it).
#include "bench/termjournal.h"
#include "benchstats.h"
#include "journal/journal.h"
#include "journal/runlog.h"
#include "procstatus.h"
#include "teacher/journalreader.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QString>
#include <QStringList>
#include <QTime>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

struct Sample
{
    double ms = 0;
    double mib = 0;
    bool ok = false;
};

// Runs the program with its output to /dev/null; its time and the most memory it held. The
// memory is taken by GNU time, a small program between the two: a child started by this process
// directly would count this process's own pages, which it shares until its program starts, in
// its peak.
Sample runOnce(const std::string& program, const std::vector<std::string>& arguments,
               const std::string& peakFile)
{
    std::vector<std::string> words{"/usr/bin/time", "-f", "%M", "-o", peakFile, program};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& w : words)
        argv.push_back(w.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    Sample sample;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
        posix_spawn_file_actions_destroy(&actions);
        return sample;
    }
    int status = 0;
    waitpid(pid, &status, 0);
    const auto end = std::chrono::steady_clock::now();
    posix_spawn_file_actions_destroy(&actions);
    sample.ms = std::chrono::duration<double, std::milli>(end - start).count();
    QFile peak(QString::fromStdString(peakFile));
    bool read = false;
    if (peak.open(QIODevice::ReadOnly))
        sample.mib = peak.readAll().trimmed().toDouble(&read) / 1024.0; // %M is in KiB
    sample.ok = read && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return sample;
}

// The window's look after a pupil's line, once the file has been read: update() and report(),
// twenty times, each after one more line appended. Milliseconds.
// The window's look after a pupil's line, once the file has been read: update() and report(),
// twenty times, each after one more line appended, the report kept as the window keeps it.
// Milliseconds; the process's resident memory after the first read and after the looks, MiB.
struct Looks
{
    std::vector<double> ms;
    double firstMib = 0;
    double afterMib = 0;
};

Looks updateAfterALine(const QString& path)
{
    Looks looks;
    JournalReader reader(path);
    QString error;
    if (!reader.update(error))
        return looks;
    JournalReport held = reader.report();
    looks.firstMib = static_cast<double>(procStatusKib("VmRSS:")) / 1024.0;
    for (int round = 0; round < 20; ++round) {
        QFile file(path);
        if (!file.open(QIODevice::Append))
            return {};
        file.write(encodeJournalText(kJournalSeparator + QStringLiteral(" //9:00:00")) + "\r\n");
        file.close();
        const auto start = std::chrono::steady_clock::now();
        if (!reader.update(error))
            return {};
        held = reader.report();
        looks.ms.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count());
        if (held.lineCount == 0)
            return {};
    }
    looks.afterMib = static_cast<double>(procStatusKib("VmRSS:")) / 1024.0;
    return looks;
}

// The floor of any reader: a plain line splitter, the file read in chunks and its line ends
// counted. Milliseconds, in a process of its own as the reader runs.
int splitLines(const char* path)
{
    QFile file(QString::fromLocal8Bit(path));
    if (!file.open(QIODevice::ReadOnly))
        return 1;
    std::vector<char> buffer(std::size_t(1) << 20);
    qint64 lines = 0;
    while (true) {
        const qint64 n = file.read(buffer.data(), static_cast<qint64>(buffer.size()));
        if (n <= 0)
            break;
        const char* p = buffer.data();
        const char* end = p + n;
        while ((p = static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(end - p))))) {
            ++lines;
            ++p;
        }
    }
    std::printf("%lld\n", static_cast<long long>(lines));
    return lines > 0 ? 0 : 1;
}

// Whether the reader checks every run's seal of the journal's record, and finds it whole: else a
// figure for a sealed record would be one of seals left unchecked.
bool everySealChecked(const QString& path)
{
    JournalReader reader(path);
    QString error;
    if (!reader.update(error))
        return false;
    const JournalReport report = reader.report();
    return !report.runs.isEmpty() &&
           std::all_of(report.runs.cbegin(), report.runs.cend(),
                       [](const RunRecord& run) { return run.seal == RunRecord::Seal::Verified; });
}

Summary of(const std::vector<Sample>& samples, bool memory)
{
    std::vector<double> values;
    for (const Sample& s : samples)
        values.push_back(memory ? s.mib : s.ms);
    return summarize(values);
}

} // namespace

int main(int argc, char* argv[])
{
    // What the window holds: the whole report of a journal, read as the window reads it.
    if (argc == 3 && std::strcmp(argv[1], "--read-as-window") == 0) {
        JournalReader reader(QString::fromLocal8Bit(argv[2]));
        QString error;
        if (!reader.update(error))
            return 1;
        const JournalReport report = reader.report();
        return report.runs.isEmpty() ? 1 : 0;
    }
    if (argc == 3 && std::strcmp(argv[1], "--split") == 0)
        return splitLines(argv[2]);
    if (argc < 3) {
        std::fprintf(stderr,
                     "usage: bench_reader TEACHER FOLDER [--runs N] [--lines N...] [--key PATH]\n");
        return 2;
    }
    const std::string teacher = argv[1];
    const std::string self = argv[0];
    const QString folder = QString::fromLocal8Bit(argv[2]);
    int runs = 5;
    bool keep = false; // leave the journals in FOLDER
    // The record key the teacher's program was built to read (BRELION_RECORD_KEY): with it the
    // records are read sealed too, as the privileged writer writes them.
    QString keyPath;
    std::vector<qint64> sizes{200000, 2000000};
    for (int i = 3; i < argc; ++i) {
        if (std::strcmp(argv[i], "--runs") == 0 && i + 1 < argc) {
            runs = std::atoi(argv[++i]);
        } else if (std::strcmp(argv[i], "--keep") == 0) {
            keep = true;
        } else if (std::strcmp(argv[i], "--key") == 0 && i + 1 < argc) {
            keyPath = QString::fromLocal8Bit(argv[++i]);
        } else if (std::strcmp(argv[i], "--lines") == 0) {
            sizes.clear();
            while (i + 1 < argc && argv[i + 1][0] != '-')
                sizes.push_back(std::atoll(argv[++i]));
        }
    }
    QDir().mkpath(folder);
    const std::string peakFile = (folder + QStringLiteral("/peak.txt")).toStdString();
    const std::string shownFile = (folder + QStringLiteral("/shown.txt")).toStdString();
    // The window's reader is built beside this program.
    const std::string windowReader = (QFileInfo(QString::fromLocal8Bit(argv[0])).absolutePath() +
                                      QStringLiteral("/bench_window_read"))
                                         .toStdString();

    std::optional<QByteArray> key;
    if (!keyPath.isEmpty()) {
        key = QByteArray(32, '\0');
        for (char& byte : *key)
            byte = static_cast<char>(QRandomGenerator::system()->bounded(256));
        QFile file(keyPath);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(*key) != 32) {
            std::fprintf(stderr, "bench_reader: could not write %s\n", qPrintable(keyPath));
            return 1;
        }
    }
    enum class Record
    {
        None,
        Plain,
        Sealed
    };
    std::vector<Record> kinds{Record::None, Record::Plain};
    if (key)
        kinds.push_back(Record::Sealed);
    for (const Record kind : kinds) {
        const bool record = kind != Record::None;
        const bool sealed = kind == Record::Sealed;
        for (const qint64 size : sizes) {
            const QString path = folder + QStringLiteral("/journal-%1%2.log")
                                              .arg(size)
                                              .arg(sealed   ? QStringLiteral("-sealed")
                                                   : record ? QStringLiteral("-record")
                                                            : QString());
            const qint64 lines =
                writeJournal(path, size, record, nullptr, sealed ? key : std::nullopt);
            if (lines != size) {
                std::fprintf(stderr, "bench_reader: could not write %s\n", qPrintable(path));
                return 1;
            }
            const qint64 bytes = QFileInfo(path).size();
            if (sealed && !everySealChecked(path)) {
                std::fprintf(stderr, "bench_reader: the seals of %s are not checked with %s\n",
                             qPrintable(path), qPrintable(keyPath));
                return 1;
            }
            std::vector<Sample> samples;
            for (int r = 0; r < runs; ++r) {
                const Sample s = runOnce(teacher, {"--summary", path.toStdString()}, peakFile);
                if (!s.ok) {
                    std::fprintf(stderr, "bench_reader: brelion-teacher failed on %s\n",
                                 qPrintable(path));
                    return 1;
                }
                samples.push_back(s);
            }
            std::vector<Sample> window;
            for (int r = 0; r < runs; ++r) {
                const Sample s = runOnce(self, {"--read-as-window", path.toStdString()}, peakFile);
                if (!s.ok) {
                    std::fprintf(stderr, "bench_reader: reading %s failed\n", qPrintable(path));
                    return 1;
                }
                window.push_back(s);
            }
            // The window itself, timed inside from the read's start to its tables filled; its
            // peak memory from GNU time as above.
            std::vector<Sample> shown;
            for (int r = 0; r < runs; ++r) {
                Sample s = runOnce(windowReader, {path.toStdString(), shownFile}, peakFile);
                QFile figure(QString::fromStdString(shownFile));
                bool read = false;
                if (figure.open(QIODevice::ReadOnly))
                    s.ms = figure.readAll().toDouble(&read);
                if (!s.ok || !read) {
                    std::fprintf(stderr, "bench_reader: the window could not read %s\n",
                                 qPrintable(path));
                    return 1;
                }
                QFile::remove(QString::fromStdString(shownFile));
                shown.push_back(s);
            }
            // The floor: plain splitters of the same files, the journal's and the record's.
            std::vector<Sample> split;
            for (int r = 0; r < runs; ++r) {
                Sample s = runOnce(self, {"--split", path.toStdString()}, peakFile);
                if (record) {
                    const Sample second =
                        runOnce(self, {"--split", runRecordPathFor(path).toStdString()}, peakFile);
                    s.ms += second.ms;
                    s.ok = s.ok && second.ok;
                }
                if (!s.ok) {
                    std::fprintf(stderr, "bench_reader: splitting %s failed\n", qPrintable(path));
                    return 1;
                }
                split.push_back(s);
            }
            // The goals are set for the record as the trainer writes it; a sealed one is
            // measured beside it, with none.
            const bool big = size == 2000000 && !sealed;
            const std::string what =
                "--summary, " + std::to_string(size) + " lines, " + std::to_string(bytes >> 20) +
                " MiB" +
                (record
                     ? std::string(sealed ? " with its sealed run record ("
                                          : " with its run record (") +
                           std::to_string(QFileInfo(runRecordPathFor(path)).size() >> 20) + " MiB)"
                     : std::string()) +
                " (" + std::to_string(runs) + " runs)";
            printRow({what,
                      "ms",
                      of(samples, false),
                      "",
                      {},
                      big ? "<= 1000 ms" : "",
                      big ? 1000.0 : 0.0});
            printRow({"  the same against plain line splitters of its files", "ms",
                      of(samples, false), record ? "two splitters" : "one splitter",
                      of(split, false), big ? (record ? "<= 10" : "<= 8") : "",
                      big ? (record ? 10.0 : 8.0) : 0.0});
            printRow({"  peak RSS of the same",
                      "MiB",
                      of(samples, true),
                      "",
                      {},
                      big ? (record ? "<= 64 MiB" : "<= 100 MiB") : "",
                      big ? (record ? 64.0 : 100.0) : 0.0});
            printRow({"  the window's reader alone on the same, every run kept",
                      "ms",
                      of(window, false),
                      "",
                      {},
                      "",
                      0});
            printRow({"  peak RSS of that read", "MiB", of(window, true), "", {}, "", 0});
            printRow({"  the window's first read of the same, to its tables filled",
                      "ms",
                      of(shown, false),
                      "",
                      {},
                      big ? "<= 1500 ms" : "",
                      big ? 1500.0 : 0.0});
            printRow({"  peak RSS of the window", "MiB", of(shown, true), "", {}, "", 0});
            const Looks looks = updateAfterALine(path);
            if (looks.ms.empty()) {
                std::fprintf(stderr, "bench_reader: following %s failed\n", qPrintable(path));
                return 1;
            }
            printRow({"  the window's look after one more line (20 looks)",
                      "ms",
                      summarize(looks.ms),
                      "",
                      {},
                      "",
                      0});
            printRow({"  the window's memory after those looks", "MiB", summarize({looks.afterMib}),
                      "its first read", summarize({looks.firstMib}), big ? "<= 1.2" : "",
                      big ? 1.2 : 0.0});
            if (!keep) {
                QFile::remove(path);
                QFile::remove(runRecordPathFor(path));
            }
        }
    }
    if (key)
        QFile::remove(keyPath);
    return 0;
}
