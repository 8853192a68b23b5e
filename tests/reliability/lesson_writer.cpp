// A trainer without its windows: signs in and does exercises, writing the journal and the run
// record through the trainer's own writers in the trainer's order, until it is killed:
//   lesson_writer INSTALL_DIR SURNAME SEED
// It says "writing" on standard output once its first line is written.
#include "journal/answerkeys.h"
#include "journal/clock.h"
#include "journal/journal.h"
#include "journal/journallines.h"
#include "journal/runlog.h"
#include "support/earnedanswers.h"

#include <QCoreApplication>
#include <QRandomGenerator>

#include <cstdio>

namespace {

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 4)
        return 2;
    const QString installDir = args.at(1);
    const QString surname = args.at(2);
    QRandomGenerator random(args.at(3).toUInt());

    SystemClock clock;
    Journal journal([installDir] { return installDir; }, clock, QStringLiteral("H:mm:ss"));
    RunLog record([&journal] { return runRecordPathFor(journal.path()); });
    bool said = false;
    const auto log = [&](const QString& message) {
        journal.ToLog(message);
        record.noteJournalLine(journal.lastLine());
        if (!said) {
            std::fputs("writing\n", stdout);
            std::fflush(stdout);
            said = true;
        }
    };
    try {
        RunEvent signIn;
        signIn.kind = RunEventKind::SignIn;
        signIn.surname = surname;
        for (const QString& line : journalHeaderLines(surname))
            log(line);
        record.write(signIn);
        while (true) {
            RunEvent event;
            event.level = kLevels[random.bounded(static_cast<quint32>(kLevelCount))];
            event.variant = static_cast<int>(random.bounded(quint32(kVariantCount))) + 1;
            event.kind = RunEventKind::Start;
            log(journalLevelLine(event.level));
            log(journalVariantLine(event.variant));
            record.write(event);
            if (random.bounded(5) == 0) {
                event.kind = RunEventKind::NotDone;
                event.answers = QString(cellCount(event.level), QLatin1Char('-'));
                log(kJournalNotDone);
            } else {
                event.kind = RunEventKind::Check;
                event.grade = static_cast<int>(random.bounded(4)) + 2;
                event.answers = earnedAnswers(event.level, event.variant, event.grade);
                log(journalGradeLine(event.grade));
            }
            log(kJournalSeparator);
            record.write(event);
        }
    } catch (const IoError&) {
        return 1;
    }
}
