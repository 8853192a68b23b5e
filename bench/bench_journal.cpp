// The journal writer against the least a program can do to append the same lines: for every line
// open the file with O_APPEND, write it once, close it.
//
// bench_journal DIR [--lines N] [--rounds R]   (journal files are written in DIR and removed)
#include "benchstats.h"

#include "journal/clock.h"
#include "journal/journal.h"
#include "journal/runlog.h"
#include "platform/fileappend.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QStringList>

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

namespace {

// The lines of a lesson as the trainer writes them, repeated.
const QStringList kMessages = {
    QString(39, QLatin1Char('*')),
    QStringLiteral("Программа запущена."),
    QStringLiteral("Фамилия: Примеров"),
    kJournalSeparator,
    QStringLiteral("Уровень: Средний"),
    QStringLiteral("Вариант: 3"),
    QStringLiteral("Оценка: 4"),
    kJournalSeparator,
    QStringLiteral("Уровень: Сложный"),
    QStringLiteral("Вариант: 8"),
    QStringLiteral("Задание не выполнено."),
    kJournalSeparator,
};

template <typename F> double timed(F&& work)
{
    QElapsedTimer timer;
    timer.start();
    work();
    return static_cast<double>(timer.nsecsElapsed()) / 1e6;
}

double writeWithToLog(const QString& dir, int lines)
{
    const SystemClock clock;
    Journal journal([&dir] { return dir; }, clock);
    QFile::remove(journal.path());
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < lines; ++i)
        journal.ToLog(kMessages.at(i % kMessages.size()));
    return static_cast<double>(timer.nsecsElapsed()) / 1e6;
}

// The run record's events of a lesson, each with the journal lines it wrote: a sign-in with its
// four lines, then exercises of a start with two and a check or a not-done with two.
double writeRecord(const QString& path, const std::vector<QByteArray>& journalLines, int events)
{
    QFile::remove(path);
    RunLog log([&path] { return path; });
    QElapsedTimer timer;
    timer.start();
    size_t line = 0;
    for (int i = 0; i < events; ++i) {
        RunEvent event;
        const int step = i % 5;
        event.kind = step == 0   ? RunEventKind::SignIn
                     : step == 2 ? RunEventKind::Check
                     : step == 4 ? RunEventKind::NotDone
                                 : RunEventKind::Start;
        event.surname = QStringLiteral("Примеров");
        event.level = Level::Medium;
        event.variant = 3;
        event.grade = 4;
        event.answers = QStringLiteral("00001110");
        event.wrong = {5};
        for (int n = 0; n < (step == 0 ? 4 : 2); ++n)
            log.noteJournalLine(journalLines[line++ % journalLines.size()]);
        log.write(std::move(event));
    }
    return static_cast<double>(timer.nsecsElapsed()) / 1e6;
}

double writePlain(const QByteArray& path, const std::vector<QByteArray>& lines)
{
    ::unlink(path.constData());
    QElapsedTimer timer;
    timer.start();
    for (const QByteArray& line : lines) {
        const int fd = ::open(path.constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
        if (fd < 0 ||
            ::write(fd, line.constData(), static_cast<size_t>(line.size())) != line.size() ||
            ::close(fd) != 0) {
            std::perror("bench_journal");
            std::exit(1);
        }
    }
    return static_cast<double>(timer.nsecsElapsed()) / 1e6;
}

} // namespace

int main(int argc, char* argv[])
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_journal DIR [--lines N] [--rounds R]\n");
        return 1;
    }
    const QString dir = QDir(QString::fromLocal8Bit(argv[1])).absolutePath();
    int lines = 10000;
    int rounds = 9;
    for (int i = 2; i + 1 < argc; i += 2) {
        if (std::string(argv[i]) == "--lines")
            lines = std::atoi(argv[i + 1]);
        else if (std::string(argv[i]) == "--rounds")
            rounds = std::atoi(argv[i + 1]);
    }
    QDir().mkpath(dir);

    // The same bytes the writer produces, built beforehand so that the floor only does the I/O.
    const SystemClock clock;
    const Journal journal([&dir] { return dir; }, clock);
    std::vector<QByteArray> plainLines;
    plainLines.reserve(static_cast<size_t>(lines));
    for (int i = 0; i < lines; ++i)
        plainLines.push_back(
            journal.lineBytes(kMessages.at(i % kMessages.size()), clock.currentTime()));
    const QByteArray plainPath = QFile::encodeName(dir + QStringLiteral("/plain.log"));

    // A round of each first, not counted, so that neither pays for creating the directory entries.
    writeWithToLog(dir, lines);
    writePlain(plainPath, plainLines);

    std::vector<double> toLogMs, plainMs;
    for (int i = 0; i < rounds; ++i) {
        if (i % 2 == 0) {
            toLogMs.push_back(writeWithToLog(dir, lines));
            plainMs.push_back(writePlain(plainPath, plainLines));
        } else {
            plainMs.push_back(writePlain(plainPath, plainLines));
            toLogMs.push_back(writeWithToLog(dir, lines));
        }
    }
    QFile::remove(journal.path());
    ::unlink(plainPath.constData());

    const std::string linesText = std::to_string(lines) + " lines";
    printRow({"ToLog, " + linesText + " (" + std::to_string(rounds) + " rounds)", "ms",
              summarize(toLogMs), "open(O_APPEND)+write+close", summarize(plainMs), "ratio <= 1.70",
              1.70});

    // Where the time goes: the parts of ToLog on their own, against the same floor.
    std::vector<double> clockMs, bytesMs, appendMs;
    volatile int sink = 0;
    for (int i = 0; i < rounds; ++i) {
        clockMs.push_back(timed([&] {
            for (int j = 0; j < lines; ++j)
                sink = sink + clock.currentTime().second();
        }));
        const QTime now = clock.currentTime();
        bytesMs.push_back(timed([&] {
            for (int j = 0; j < lines; ++j)
                sink =
                    sink + static_cast<int>(
                               journal.lineBytes(kMessages.at(j % kMessages.size()), now).size());
        }));
        QFile::remove(journal.path());
        appendMs.push_back(timed([&] {
            for (const QByteArray& line : plainLines) {
                if (!appendToFile(journal.path(), line).ok)
                    std::exit(1);
            }
        }));
    }
    QFile::remove(journal.path());
    const Summary plain = summarize(plainMs);

    // The run record's append, per event, against ToLog per line: each event the trainer records
    // costs one record line beside its journal lines.
    const QString recordPath = dir + QStringLiteral("/brelion-runs.jsonl");
    std::vector<double> recordMs, lineMs;
    writeRecord(recordPath, plainLines, lines);
    for (int i = 0; i < rounds; ++i) {
        recordMs.push_back(writeRecord(recordPath, plainLines, lines));
        lineMs.push_back(writeWithToLog(dir, lines));
    }
    QFile::remove(recordPath);
    QFile::remove(journal.path());
    printRow({"RunLog::write, " + std::to_string(lines) + " events", "ms", summarize(recordMs),
              "ToLog, " + linesText, summarize(lineMs), "ratio <= 1.50", 1.50});

    printRow({"  part of ToLog: the local time, " + linesText, "ms", summarize(clockMs),
              "open(O_APPEND)+write+close", plain, "", 0});
    printRow({"  part of ToLog: the line's bytes, " + linesText, "ms", summarize(bytesMs),
              "open(O_APPEND)+write+close", plain, "", 0});
    printRow({"  part of ToLog: path and appendToFile, " + linesText, "ms", summarize(appendMs),
              "open(O_APPEND)+write+close", plain, "", 0});
    return 0;
}
