#include "support/recordedrun.h"

#include "journal/answerkeys.h"
#include "journal/journal.h"
#include "journal/runlog.h"

#include <QFile>
#include <QTest>

QStringList runLines(const QString& surname, const QStringList& exercises, QTime time)
{
    const auto at = [&time](const QString& message) {
        const QString line =
            message + QStringLiteral(" //") + time.toString(QStringLiteral("H:mm:ss"));
        time = time.addSecs(30);
        return line;
    };
    QStringList lines{at(QString(39, QLatin1Char('*'))), at(QStringLiteral("Программа запущена.")),
                      at(QStringLiteral("Фамилия: ") + surname), at(kJournalSeparator)};
    for (const QString& e : exercises) {
        const QChar level = e.at(0);
        lines << at(QStringLiteral("Уровень: ") +
                    (level == QLatin1Char('E')   ? QStringLiteral("Легкий")
                     : level == QLatin1Char('M') ? QStringLiteral("Средний")
                                                 : QStringLiteral("Сложный")))
              << at(QStringLiteral("Вариант: ") + e.at(1));
        const QChar outcome = e.at(3);
        if (outcome == QLatin1Char('x'))
            lines << at(QStringLiteral("Задание не выполнено.")) << at(kJournalSeparator);
        else if (outcome != QLatin1Char('-'))
            lines << at(QStringLiteral("Оценка: ") + outcome) << at(kJournalSeparator);
    }
    return lines;
}

void appendLines(const QString& path, const QStringList& lines)
{
    QFile journal(path);
    QVERIFY(journal.open(QIODevice::Append));
    for (const QString& line : lines)
        journal.write(encodeJournalText(line) + "\r\n");
}

void writeRecordedRun(const QString& journalPath, const QString& surname,
                      const QStringList& exercises, const QDateTime& at, const QString& computer)
{
    QStringList plain;
    for (const QString& e : exercises)
        plain << e.section(QLatin1Char(':'), 0, 0);
    const QStringList lines = runLines(surname, plain, at.time());
    static int runs = 0;
    RunEvent event;
    event.runId = QStringLiteral("run-%1").arg(++runs);
    event.computer = computer;
    event.account = QStringLiteral("pupil");
    event.surname = surname;
    // As the trainer writes it: local time with its offset from UTC, here Moscow's.
    event.at = QDateTime(at.date(), at.time(), Qt::OffsetFromUTC, 3 * 3600);
    event.journal = lines.mid(0, 4);
    event.sequence = 1;
    QByteArray record = runEventLine(event);
    int line = 4;
    for (const QString& e : exercises) {
        const Level level = e.at(0) == QLatin1Char('E')   ? Level::Easy
                            : e.at(0) == QLatin1Char('M') ? Level::Medium
                                                          : Level::Hard;
        event.level = level;
        event.variant = e.at(1).digitValue();
        event.kind = RunEventKind::Start;
        event.at = event.at.addSecs(30);
        event.journal = lines.mid(line, 2);
        line += 2;
        ++event.sequence;
        record += runEventLine(event);
        const QChar outcome = e.at(3);
        if (outcome == QLatin1Char('-'))
            continue;
        event.kind = outcome == QLatin1Char('x') ? RunEventKind::NotDone : RunEventKind::Check;
        event.grade = outcome.digitValue();
        event.wrong.clear();
        for (const QString& cell :
             e.section(QLatin1Char(':'), 1).split(QLatin1Char(','), Qt::SkipEmptyParts))
            event.wrong << cell.toInt();
        // The key's answers with the wrong cells turned over, as the check saw them, and as
        // many more from the last cell on as the grade needs: a grade its answers earn.
        event.answers = FindAnswerKey(level, event.variant).value().join(QString());
        const auto turn = [&event](qsizetype cell) {
            event.answers[cell] =
                event.answers[cell] == QLatin1Char('1') ? QLatin1Char('0') : QLatin1Char('1');
        };
        for (const int cell : event.wrong)
            turn(cell);
        qsizetype right = event.answers.size() - event.wrong.size();
        for (qsizetype cell = event.answers.size() - 1;
             event.kind == RunEventKind::Check && GradeFor(level, int(right)) > event.grade &&
             cell >= 0;
             --cell) {
            if (!event.wrong.contains(int(cell))) {
                turn(cell);
                --right;
            }
        }
        event.at = event.at.addSecs(60);
        event.journal = lines.mid(line, 2);
        line += 2;
        ++event.sequence;
        record += runEventLine(event);
    }
    appendLines(journalPath, lines);
    QFile file(runRecordPathFor(journalPath));
    QVERIFY(file.open(QIODevice::Append));
    file.write(record);
}
