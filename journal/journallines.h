#pragma once

#include "journal/level.h"

#include <QString>
#include <QStringList>

#include <array>

// Every text the trainer writes into the journal, and the lines built from them; the teacher's
// reader knows the lines by the same texts. The windows keep texts of their own even where the
// words agree ("Легкий" is a radio button as well), so that changing or translating a window can
// never change a line that the teacher's program and old journals rely on.

inline const QString kJournalStars = QString(39, QLatin1Char('*'));
inline const QString kJournalStarted = QStringLiteral("Программа запущена.");
inline const QString kJournalSurnamePrefix = QStringLiteral("Фамилия: ");
// The line that closes a run's header and every exercise.
inline const QString kJournalSeparator = QStringLiteral("-=-=-=-=-=-=-=-=-=-=-=-=-=-");
inline const QString kJournalLevelPrefix = QStringLiteral("Уровень: ");
inline const QString kJournalVariantPrefix = QStringLiteral("Вариант: ");
inline const QString kJournalGradePrefix = QStringLiteral("Оценка: ");
// Closes an exercise that was left without a grade.
inline const QString kJournalNotDone = QStringLiteral("Задание не выполнено.");

// Every text a journal line can begin with, for a reader that looks for lines run together.
inline const std::array kJournalLineStarts{
    &kJournalStars,       &kJournalStarted,       &kJournalSurnamePrefix, &kJournalSeparator,
    &kJournalLevelPrefix, &kJournalVariantPrefix, &kJournalGradePrefix,   &kJournalNotDone};

// A run's header as written after sign-in: the stars, "Программа запущена.", the surname line
// and the separator.
QStringList journalHeaderLines(const QString& surname);

// "Легкий", "Средний" or "Сложный": the level's word in the journal.
QString journalLevelWord(Level level);

QString journalSurnameLine(const QString& surname); // "Фамилия: Иванов"
QString journalLevelLine(Level level);              // "Уровень: Легкий"
QString journalVariantLine(int variant);            // "Вариант: 3"
QString journalGradeLine(int grade);                // "Оценка: 5"
