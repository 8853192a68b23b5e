// The teacher's program: the journal window, or with --csv / --summary a line for scripts that
// needs no display.
#include "app/journal.h"
#include "app/journaltext.h"
#include "app/qtmessageboxes.h"
#include "app/qttranslations.h"
#include "platform/console.h"
#include "platform/display.h"
#include "platform/installkey.h"
#include "teacher/TeacherWindow.h"
#include "teacher/classsummary.h"
#include "teacher/filedialogs.h"
#include "teacher/journalreader.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFileInfo>
#include <QLocale>

#include <cstdio>
#include <cstring>

namespace {

const char* const kUsage =
    "Использование:\n"
    "  brelion-teacher [ЖУРНАЛ...]         окно учителя с журналом (без имени: журнал установки;\n"
    "                                      несколько журналов читаются как один класс)\n"
    "  brelion-teacher --csv [ЖУРНАЛ]      таблица учеников в CSV (UTF-8, ';') на стандартный "
    "вывод\n"
    "  brelion-teacher --summary [ЖУРНАЛ]  сводка по журналу текстом на стандартный вывод\n";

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

int runCommandLine(bool csv, QString path)
{
    if (path.isEmpty()) {
        const QString dir = installDir();
        if (dir.isEmpty()) {
            print(stderr, "brelion-teacher: папка установки не найдена; укажите файл журнала.\n");
            return 1;
        }
        path = Journal::pathFor(dir);
    }
    const QString shownPath = withoutControls(path);
    // One pass that keeps the counts and grades, not the runs: a journal of any length fits.
    JournalReader reader(path);
    SummaryBuilder builder(false);
    reader.setRunSink([&builder](RunRecord&& run) { builder.add(run); });
    QString error;
    if (!reader.update(error)) {
        print(stderr, QStringLiteral("brelion-teacher: %1: %2\n").arg(shownPath, error).toUtf8());
        return 1;
    }
    const JournalReport report = reader.report();
    if (report.notJournal) {
        print(stderr, QStringLiteral("brelion-teacher: %1: это не журнал тренажёра: ни одна "
                                     "строка не похожа на строку журнала\n")
                          .arg(shownPath)
                          .toUtf8());
        return 1;
    }
    const ClassSummary summary = builder.finish();
    if (csv) {
        print(stdout, classCsv(summary));
        // The table holds only pupils; what the reader could not place goes to the error stream.
        for (const JournalNote& note : report.notes) {
            print(stderr, QStringLiteral("brelion-teacher: строка %1: %2: %3\n")
                              .arg(QString::number(note.line), noteKindText(note.kind), note.text)
                              .toUtf8());
        }
        if (summary.guessedExercises > 0) {
            print(stderr, QStringLiteral("brelion-teacher: восстановлено по журналу запусков: %1; "
                                         "заданий, чей ученик под вопросом: %2\n")
                              .arg(summary.rebuiltRuns)
                              .arg(summary.guessedExercises)
                              .toUtf8());
        }
    } else {
        print(stdout, summaryText(shownPath, report, summary).toUtf8());
    }
    return 0;
}

enum class Mode
{
    Window,
    Csv,
    Summary,
    Help,
    // The command line was wrong; the arguments' text says why.
    Wrong
};

struct Arguments
{
    Mode mode = Mode::Window;
    QStringList files;
    QByteArray error;
};

Arguments readArguments(int argc, char* argv[])
{
    Arguments args;
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        if (std::strcmp(arg, "--csv") == 0) {
            args.mode = Mode::Csv;
        } else if (std::strcmp(arg, "--summary") == 0) {
            args.mode = Mode::Summary;
        } else if (std::strcmp(arg, "--help") == 0 || std::strcmp(arg, "-h") == 0) {
            return {Mode::Help, {}, {}};
        } else if (arg[0] == '-' && arg[1] != '\0') {
            return {Mode::Wrong, {}, QByteArray("brelion-teacher: неизвестный параметр ") + arg};
        } else {
            args.files << QFile::decodeName(arg);
        }
    }
    // The window reads several journals as one class; the command line takes one.
    if (args.files.size() > 1 && args.mode != Mode::Window)
        return {Mode::Wrong, {}, "brelion-teacher: укажите один журнал"};
    return args;
}

} // namespace

int main(int argc, char* argv[])
{
    const Arguments args = readArguments(argc, argv);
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
        return runCommandLine(args.mode == Mode::Csv, args.files.value(0));
    }
    case Mode::Window:
        break;
    }
    const QStringList& files = args.files;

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
    if (!files.isEmpty()) {
        QStringList paths;
        for (const QString& path : files)
            paths << QFileInfo(path).absoluteFilePath();
        window.openJournals(paths);
    } else if (!dir.isEmpty())
        window.openJournal(Journal::pathFor(dir));
    return QApplication::exec();
}
