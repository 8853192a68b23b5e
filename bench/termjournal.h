#pragma once

// The journal of a school year, written for the reader's benchmark and for the test that holds
// the reader's results against what was written.
#include "journal/answerkeys.h"
#include "journal/journal.h"
#include "journal/level.h"
#include "journal/runlog.h"
#include "teacher/journalreader.h"

#include <QDateTime>
#include <QFile>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTime>

#include <optional>

// A journal as a school's shared installation collects it: lessons of 25 pupils from a school's
// 300 surnames, each run a header and six exercises, some graded, some not done; with its run
// record when record is set, sealed as the privileged writer seals it when a key is given. Returns
// the number of lines written; truth, when given, gets every run as the trainers did it, for a
// reader's results to be held against.
inline qint64 writeJournal(const QString& path, qint64 lines, bool record,
                           QList<RunRecord>* truth = nullptr,
                           const std::optional<QByteArray>& key = std::nullopt)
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
    QByteArray chain; // the run's last MAC
    const auto recordEvent = [&](RunEventKind kind) {
        if (record) {
            event.kind = kind;
            ++event.sequence;
            event.journal = eventLines;
            recordBuffer += key ? signedRunEventLine(event, *key, chain) : runEventLine(event);
        }
        eventLines.clear();
    };
    while (written < lines) {
        event = RunEvent();
        chain.clear();
        event.runId = QStringLiteral("%1").arg(run, 32, 16, QLatin1Char('0'));
        event.computer = QStringLiteral("pc-%1").arg(run % 25 + 1);
        event.account = QStringLiteral("pupil");
        event.surname = surnames[static_cast<int>((run * 7) % surnames.size())];
        event.at =
            QDateTime(QDate(2026, 9, 1).addDays(run / 100), QTime(0, 0).addSecs(second % 86400));
        for (const QString& header : journalHeaderLines(event.surname))
            line(header);
        recordEvent(RunEventKind::SignIn);
        RunRecord done;
        done.surname = event.surname;
        done.hasSurname = true;
        done.rebuilt = !record;
        for (int e = 0; e < 6 && written < lines; ++e) {
            const Level level = kLevels[static_cast<size_t>((run + e) % kLevelCount)];
            event.level = level;
            event.variant = static_cast<int>((run + e) % kVariantCount) + 1;
            second += 20;
            line(journalLevelLine(level));
            line(journalVariantLine(event.variant));
            recordEvent(RunEventKind::Start);
            ExerciseRecord exercise;
            exercise.level = level;
            exercise.variant = event.variant;
            second += 150;
            event.answers = QString(cellCount(level), QLatin1Char('-'));
            if ((run + e) % 5 == 0) {
                line(kJournalNotDone);
                line(kJournalSeparator);
                recordEvent(RunEventKind::NotDone);
                exercise.outcome = Outcome::NotDone;
            } else {
                event.grade = static_cast<int>((run + e) % 4) + 2;
                // Answers that earn the grade, as the trainer's check gives it.
                const QStringList key = FindAnswerKey(level, event.variant).value();
                int right = 0;
                while (GradeFor(level, right) < event.grade)
                    ++right;
                event.answers.clear();
                event.wrong.clear();
                for (int cell = 0; cell < key.size(); ++cell) {
                    const bool one = (cell < right) == (key.at(cell) == QLatin1String("1"));
                    event.answers += QLatin1Char(one ? '1' : '0');
                    if (cell >= right)
                        event.wrong << cell;
                }
                line(journalGradeLine(event.grade));
                line(kJournalSeparator);
                recordEvent(RunEventKind::Check);
                exercise.outcome = Outcome::Graded;
                exercise.grade = event.grade;
            }
            done.exercises.append(exercise);
        }
        if (truth)
            truth->append(std::move(done));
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
