// The teacher's program: the journal window, or with --csv / --summary a line for scripts that
// needs no display.
#include "journal/journal.h"
#include "journal/journaltext.h"
#include "platform/console.h"
#include "platform/display.h"
#include "platform/installkey.h"
#include "teacher/TeacherWindow.h"
#include "teacher/classroll.h"
#include "teacher/classsummary.h"
#include "teacher/filedialogs.h"
#include "teacher/journalreader.h"
#include "teacher/lessons.h"
#include "teacher/probedtable.h"
#include "ui/qtmessageboxes.h"
#include "ui/qttranslations.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFileInfo>
#include <QHash>
#include <QLocale>

#include <cstdio>
#include <cstring>
#include <optional>

namespace {

const char* const kUsage =
    "Использование:\n"
    "  brelion-teacher [ЖУРНАЛ...]            окно учителя с журналом (без имени: журнал "
    "установки;\n"
    "                                         несколько журналов читаются как один класс)\n"
    "  brelion-teacher --csv [ОТБОР] [ЖУРНАЛ...]      таблица учеников в CSV (UTF-8, ';') на "
    "стандартный вывод\n"
    "  brelion-teacher --summary [ОТБОР] [ЖУРНАЛ...]  сводка по журналу текстом на стандартный "
    "вывод\n"
    "ОТБОР:\n"
    "  --lesson ДД.ММ.ГГГГ:N  только N-й урок того дня (по расписанию звонков)\n"
    "  --from ДД.ММ.ГГГГ      только запуски с этого дня\n"
    "  --to ДД.ММ.ГГГГ        только запуски по этот день\n";

void print(std::FILE* stream, const QByteArray& bytes)
{
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stream);
    std::fflush(stream);
}

QString installDir()
{
    const InstallKeyValue key = createSystemInstallKeyStore()->read();
    return key.state == InstallKeyValue::State::Text ? key.text : QString();
}

QDate readDate(const QString& text)
{
    const QDate date = QDate::fromString(text, QStringLiteral("dd.MM.yyyy"));
    return date.isValid() ? date : QDate::fromString(text, Qt::ISODate);
}

struct CommandLine
{
    bool csv = false;
    QStringList files;
    RunFilter filter;
    std::optional<Lesson> lesson;
};

// The pupil table on the standard output; what the reader could not place, namesakes and guesses
// on the error stream.
void printCsv(const ClassSummary& summary, const JournalReport& report,
              const QStringList& shownPaths)
{
    print(stdout, classCsv(summary));
    // The table holds only pupils; what the reader could not place goes to the error stream.
    for (const JournalNote& note : report.notes) {
        const QString where = shownPaths.size() > 1
                                  ? shownPaths.value(note.journal) + QStringLiteral(": ")
                                  : QString();
        print(stderr,
              QStringLiteral("brelion-teacher: %1строка %2: %3: %4\n")
                  .arg(where, QString::number(note.line), noteKindText(note.kind), note.text)
                  .toUtf8());
    }
    for (const PupilSummary& pupil : summary.pupils) {
        if (!pupil.namesakeNote.isEmpty())
            print(stderr, QStringLiteral("brelion-teacher: %1: %2\n")
                              .arg(pupil.surname, pupil.namesakeNote)
                              .toUtf8());
    }
    if (summary.guessedExercises > 0) {
        print(stderr, QStringLiteral("brelion-teacher: восстановлено по журналу запусков: %1; "
                                     "заданий, чей ученик под вопросом: %2\n")
                          .arg(summary.rebuiltRuns)
                          .arg(summary.guessedExercises)
                          .toUtf8());
    }
}

// The summary as text, with the lesson or period chosen above it.
void printSummary(const CommandLine& command, const ClassSummary& summary,
                  const JournalReport& report, const QStringList& shownPaths)
{
    QString text = summaryText(shownPaths.join(QStringLiteral("; ")), report, summary);
    if (command.lesson)
        text.prepend(QStringLiteral("Урок: %1, урок %2\n")
                         .arg(command.lesson->date.toString(QStringLiteral("dd.MM.yyyy")))
                         .arg(command.lesson->number));
    if (command.filter.from.isValid() || command.filter.to.isValid())
        text.prepend(QStringLiteral("Период: %1 – %2\n")
                         .arg(command.filter.from.toString(QStringLiteral("dd.MM.yyyy")),
                              command.filter.to.toString(QStringLiteral("dd.MM.yyyy"))));
    print(stdout, text.toUtf8());
}

// The runs handed on so far, by id, each with a hash of its content: the stream keeps no runs. An
// id as the trainer makes it (32 lower-case hex digits) is kept as its 16 bytes, any other as its
// text.
class SeenRuns final
{
public:
    // Whether the run is one seen before, copied into another journal; a run whose id came
    // before with other content is marked.
    bool isCopy(RunRecord& run)
    {
        if (run.runId.isEmpty())
            return false;
        const size_t content = runContentHash(run, QHashSeed::globalSeed());
        const std::optional<reading::RunIdBits> bits =
            reading::runIdBitsOf(run.runId.utf16(), run.runId.size());
        const auto check = [&](auto& ids, const auto& key) {
            const auto found = ids.constFind(key);
            if (found == ids.cend()) {
                ids.insert(key, content);
                return false;
            }
            if (*found == content)
                return true;
            run.doubts |= DoubtIdElsewhere;
            return false;
        };
        return bits ? check(m_ids, std::pair(bits->high, bits->low)) : check(m_otherIds, run.runId);
    }

private:
    QHash<std::pair<quint64, quint64>, size_t> m_ids;
    QHash<QString, size_t> m_otherIds;
};

int runCommandLine(CommandLine& command)
{
    const QString dir = installDir();
    if (command.files.isEmpty()) {
        if (dir.isEmpty()) {
            print(stderr, "brelion-teacher: папка установки не найдена; укажите файл журнала.\n");
            return 1;
        }
        command.files << Journal::pathFor(dir);
    }
    if (command.lesson) {
        QString bellsError;
        command.filter.bells = loadBellSchedule(bellSchedulePaths(dir), bellsError);
        if (!bellsError.isEmpty())
            print(stderr, QStringLiteral("brelion-teacher: расписание звонков по умолчанию: %1\n")
                              .arg(withoutControls(bellsError))
                              .toUtf8());
        command.filter.lesson = &*command.lesson;
    }
    // One pass over each journal that keeps the counts and grades, not the runs: a journal of
    // any length fits. A run that two journals hold (a record copied twice) counts once; an id
    // reused for other content is counted and marked, as the window marks it. (The first run of
    // such an id has already been counted by then, and stays unmarked here.)
    SummaryBuilder builder(false);
    SeenRuns seen;
    RunSpans spans; // what telling namesakes apart needs, not the runs
    QList<JournalReport> reports;
    QStringList shownPaths;
    for (const QString& path : command.files) {
        const QString shownPath = withoutControls(path);
        shownPaths << shownPath;
        JournalReader reader(path);
        reader.setRunSink([&](RunRecord&& run) {
            if (!passesFilter(run, command.filter))
                return;
            if (seen.isCopy(run))
                return;
            builder.add(run);
            spans.add(run);
        });
        QString error;
        if (!reader.update(error)) {
            print(stderr,
                  QStringLiteral("brelion-teacher: %1: %2\n").arg(shownPath, error).toUtf8());
            return 1;
        }
        reports << reader.report();
        if (reports.last().notJournal) {
            print(stderr, QStringLiteral("brelion-teacher: %1: это не журнал тренажёра: ни одна "
                                         "строка не похожа на строку журнала\n")
                              .arg(shownPath)
                              .toUtf8());
            return 1;
        }
    }
    const JournalReport report = mergeReports(reports);
    ClassSummary summary = builder.finish();
    markNamesakes(summary, spans.simultaneousNamesakes());
    if (command.csv)
        printCsv(summary, report, shownPaths);
    else
        printSummary(command, summary, report, shownPaths);
    return 0;
}

// The teacher's window on the journals named, or on the installation's journal.
int runWindow(const CommandLine& command, int& argc, char* argv[])
{
    if (!windowSystemNamed()) {
        print(stderr, "brelion-teacher: нет дисплея, окно открыть нельзя; для работы без окна: "
                      "--csv или --summary\n");
        return 1;
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("brelion-teacher"));
    installQtTranslations(app, QLocale::system());
    QtMessageBoxes boxes;
    QtFileDialogs dialogs;
    const QString dir = installDir();
    TeacherWindow window(boxes, dialogs, dir);
    window.show();
    if (!command.files.isEmpty()) {
        QStringList paths;
        for (const QString& path : command.files)
            paths << QFileInfo(path).absoluteFilePath();
        window.openJournals(paths);
    } else if (!dir.isEmpty())
        window.openJournal(Journal::pathFor(dir));
    return QApplication::exec();
}

enum class Mode
{
    Window,
    Csv,
    Summary,
    Help,
    // The command line was wrong; the error says why.
    Wrong
};

struct Arguments
{
    Mode mode = Mode::Window;
    CommandLine command;
    QByteArray error;
};

Arguments wrongArguments(const QByteArray& what)
{
    return {Mode::Wrong, {}, "brelion-teacher: " + what};
}

Arguments readArguments(int argc, char* argv[])
{
    Arguments args;
    CommandLine& command = args.command;
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        const bool takesValue = std::strcmp(arg, "--lesson") == 0 ||
                                std::strcmp(arg, "--from") == 0 || std::strcmp(arg, "--to") == 0;
        if (takesValue && i + 1 >= argc)
            return wrongArguments(QByteArray("после ") + arg + " нужно значение");
        if (std::strcmp(arg, "--csv") == 0) {
            args.mode = Mode::Csv;
        } else if (std::strcmp(arg, "--summary") == 0) {
            args.mode = Mode::Summary;
        } else if (std::strcmp(arg, "--help") == 0 || std::strcmp(arg, "-h") == 0) {
            return {Mode::Help, {}, {}};
        } else if (std::strcmp(arg, "--lesson") == 0) {
            // "22.12.2026:2": the day and the lesson's number by the bells
            const QString value = QString::fromLocal8Bit(argv[++i]);
            Lesson lesson;
            lesson.date = readDate(value.section(QLatin1Char(':'), 0, 0));
            bool number = false;
            lesson.number = value.section(QLatin1Char(':'), 1).toInt(&number);
            if (!lesson.date.isValid() || !number || lesson.number < 0)
                return wrongArguments("урок указывается как ДД.ММ.ГГГГ:N, например 22.12.2026:2");
            command.lesson = lesson;
        } else if (std::strcmp(arg, "--from") == 0 || std::strcmp(arg, "--to") == 0) {
            const QDate date = readDate(QString::fromLocal8Bit(argv[i + 1]));
            if (!date.isValid())
                return wrongArguments(QByteArray("дата указывается как ДД.ММ.ГГГГ: ") +
                                      argv[i + 1]);
            (arg[2] == 'f' ? command.filter.from : command.filter.to) = date;
            ++i;
        } else if (arg[0] == '-' && arg[1] != '\0') {
            return wrongArguments(QByteArray("неизвестный параметр ") + arg);
        } else {
            command.files << QFile::decodeName(arg);
        }
    }
    if (args.mode == Mode::Window &&
        (command.lesson || command.filter.from.isValid() || command.filter.to.isValid()))
        return wrongArguments("отбор --lesson, --from, --to действует с --csv или --summary");
    command.csv = args.mode == Mode::Csv;
    return args;
}

} // namespace

int main(int argc, char* argv[])
{
    Arguments args = readArguments(argc, argv);
    // The window stays free of the console it may have been started from: closing that console
    // would end it.
    if (args.mode != Mode::Window)
        useStartingConsole();
    keepStandardStreamsBinary();
    switch (args.mode) {
    case Mode::Help:
        print(stdout, kUsage);
        return 0;
    case Mode::Wrong:
        print(stderr, args.error + "\n" + kUsage);
        return 2;
    case Mode::Csv:
    case Mode::Summary: {
        QCoreApplication app(argc, argv);
        // The teacher's own bell schedule is looked for where the window keeps it.
        QCoreApplication::setApplicationName(QStringLiteral("brelion-teacher"));
        return runCommandLine(args.command);
    }
    case Mode::Window:
        break;
    }
    return runWindow(args.command, argc, argv);
}
