// The teacher's reader on large journals: `brelion-teacher --summary` run as a program on
// journals of a school year's size, its wall time and its peak resident memory.
//
//   bench_reader TEACHER FOLDER [--runs N] [--lines N...]
#include "benchstats.h"
#include "journal/journal.h"
#include "journal/level.h"
#include "journal/runlog.h"
#include "teacher/journalreader.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QStringList>
#include <QTime>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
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

// A journal as a school's shared installation collects it: lessons of 25 pupils from a school's
// 300 surnames, each run a header and six exercises, some graded, some not done; with its run
// record when record is set. Returns the number of lines written.
qint64 writeJournal(const QString& path, qint64 lines, bool record)
{
    QFile journal(path);
    QFile runs(runRecordPathFor(path));
    if (!journal.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return -1;
    if (record && !runs.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return -1;
    if (!record)
        QFile::remove(runRecordPathFor(path));

    const QStringList surnames = [] {
        const QStringList stems{"Иванов",  "Петров",   "Сидоров", "Смирнов",  "Кузнецов",
                                "Попов",   "Васильев", "Соколов", "Михайлов", "Новиков",
                                "Фёдоров", "Морозов",  "Волков",  "Алексеев", "Лебедев"};
        QStringList all;
        for (int i = 0; i < 300; ++i)
            all << stems[i % stems.size()] + (i % 2 ? QStringLiteral("а") : QString()) +
                       QString::number(i / stems.size() + 1);
        return all;
    }();
    QByteArray journalBuffer;
    QByteArray recordBuffer;
    qint64 written = 0;
    int second = 8 * 3600;
    qint64 run = 0;
    const auto time = [&second] {
        return QStringLiteral(" //") + QTime(0, 0).addSecs(second % 86400).toString("H:mm:ss");
    };
    QStringList eventLines;
    const auto line = [&](const QString& message) {
        const QString text = message + time();
        journalBuffer += encodeJournalText(text) + "\r\n";
        eventLines << text;
        ++written;
    };
    RunEvent event;
    const auto recordEvent = [&](RunEventKind kind) {
        if (record) {
            event.kind = kind;
            ++event.sequence;
            event.journal = eventLines;
            recordBuffer += runEventLine(event);
        }
        eventLines.clear();
    };
    while (written < lines) {
        event = RunEvent();
        event.runId = QStringLiteral("%1").arg(run, 32, 16, QLatin1Char('0'));
        event.computer = QStringLiteral("pc-%1").arg(run % 25 + 1);
        event.account = QStringLiteral("pupil");
        event.surname = surnames[static_cast<int>((run * 7) % surnames.size())];
        event.at =
            QDateTime(QDate(2026, 9, 1).addDays(run / 100), QTime(0, 0).addSecs(second % 86400));
        for (const QString& header : journalHeaderLines(event.surname))
            line(header);
        recordEvent(RunEventKind::SignIn);
        for (int e = 0; e < 6 && written < lines; ++e) {
            const Level level = kLevels[static_cast<size_t>((run + e) % kLevelCount)];
            event.level = level;
            event.variant = static_cast<int>((run + e) % 8) + 1;
            second += 20;
            line(journalLevelLine(level));
            line(journalVariantLine(event.variant));
            recordEvent(RunEventKind::Start);
            second += 150;
            event.answers = QString(cellCount(level), QLatin1Char('1'));
            if ((run + e) % 5 == 0) {
                line(kJournalNotDone);
                line(kJournalSeparator);
                recordEvent(RunEventKind::NotDone);
            } else {
                event.grade = static_cast<int>((run + e) % 4) + 2;
                event.wrong = {0};
                line(journalGradeLine(event.grade));
                line(kJournalSeparator);
                recordEvent(RunEventKind::Check);
            }
        }
        ++run;
        if (journalBuffer.size() > (1 << 22)) {
            journal.write(journalBuffer);
            journalBuffer.clear();
            if (record) {
                runs.write(recordBuffer);
                recordBuffer.clear();
            }
        }
    }
    journal.write(journalBuffer);
    if (record)
        runs.write(recordBuffer);
    return written;
}

// The window's look after a pupil's line, once the file has been read: update() and report(),
// twenty times, each after one more line appended. Milliseconds.
std::vector<double> updateAfterALine(const QString& path)
{
    std::vector<double> samples;
    JournalReader reader(path);
    QString error;
    if (!reader.update(error))
        return samples;
    for (int round = 0; round < 20; ++round) {
        QFile file(path);
        if (!file.open(QIODevice::Append))
            return {};
        file.write(encodeJournalText(kJournalSeparator + QStringLiteral(" //9:00:00")) + "\r\n");
        file.close();
        const auto start = std::chrono::steady_clock::now();
        if (!reader.update(error))
            return {};
        const JournalReport report = reader.report();
        samples.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count());
        if (report.lineCount == 0)
            return {};
    }
    return samples;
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
    if (argc < 3) {
        std::fprintf(stderr, "usage: bench_reader TEACHER FOLDER [--runs N] [--lines N...]\n");
        return 2;
    }
    const std::string teacher = argv[1];
    const std::string self = argv[0];
    const QString folder = QString::fromLocal8Bit(argv[2]);
    int runs = 5;
    bool keep = false; // leave the journals in FOLDER
    std::vector<qint64> sizes{200000, 2000000};
    for (int i = 3; i < argc; ++i) {
        if (std::strcmp(argv[i], "--runs") == 0 && i + 1 < argc) {
            runs = std::atoi(argv[++i]);
        } else if (std::strcmp(argv[i], "--keep") == 0) {
            keep = true;
        } else if (std::strcmp(argv[i], "--lines") == 0) {
            sizes.clear();
            while (i + 1 < argc && argv[i + 1][0] != '-')
                sizes.push_back(std::atoll(argv[++i]));
        }
    }
    QDir().mkpath(folder);
    const std::string peakFile = (folder + QStringLiteral("/peak.txt")).toStdString();

    for (const bool record : {false, true}) {
        for (const qint64 size : sizes) {
            const QString path = folder + QStringLiteral("/journal-%1%2.log")
                                              .arg(size)
                                              .arg(record ? QStringLiteral("-record") : QString());
            const qint64 lines = writeJournal(path, size, record);
            if (lines != size) {
                std::fprintf(stderr, "bench_reader: could not write %s\n", qPrintable(path));
                return 1;
            }
            const qint64 bytes = QFileInfo(path).size();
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
            const bool goal = size == 2000000 && !record;
            const std::string what =
                "--summary, " + std::to_string(size) + " lines, " + std::to_string(bytes >> 20) +
                " MiB" +
                (record
                     ? " with its run record (" +
                           std::to_string(QFileInfo(runRecordPathFor(path)).size() >> 20) + " MiB)"
                     : std::string()) +
                " (" + std::to_string(runs) + " runs)";
            printRow({what,
                      "ms",
                      of(samples, false),
                      "",
                      {},
                      goal ? "<= 1000 ms" : "",
                      goal ? 1000.0 : 0.0});
            printRow({"  peak RSS of the same",
                      "MiB",
                      of(samples, true),
                      "",
                      {},
                      goal ? "<= 100 MiB" : "",
                      goal ? 100.0 : 0.0});
            printRow({"  the window's first read of the same, every run kept",
                      "ms",
                      of(window, false),
                      "",
                      {},
                      "",
                      0});
            printRow({"  peak RSS of that read", "MiB", of(window, true), "", {}, "", 0});
            const std::vector<double> looks = updateAfterALine(path);
            if (looks.empty()) {
                std::fprintf(stderr, "bench_reader: following %s failed\n", qPrintable(path));
                return 1;
            }
            printRow({"  the window's look after one more line (20 looks)",
                      "ms",
                      summarize(looks),
                      "",
                      {},
                      "",
                      0});
            if (!keep) {
                QFile::remove(path);
                QFile::remove(runRecordPathFor(path));
            }
        }
    }
    return 0;
}
