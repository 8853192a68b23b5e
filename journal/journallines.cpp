/*
 * Joins the fixed prefixes to a run's values, giving the exact texts that the line reader compares
 * against.
 */
#include "journal/journallines.h"

QStringList journalHeaderLines(const QString& surname)
{
    return {kJournalStars, kJournalStarted, journalSurnameLine(surname), kJournalSeparator};
}

QString journalLevelWord(Level level)
{
    switch (level) {
    case Level::Easy:
        return QStringLiteral("Легкий");
    case Level::Medium:
        return QStringLiteral("Средний");
    case Level::Hard:
        return QStringLiteral("Сложный");
    }
    // Reached only by a value outside the enum; the level line is then a bare prefix, which
    // classify() rejects.
    return {};
}

QString journalSurnameLine(const QString& surname)
{
    return kJournalSurnamePrefix + surname;
}

QString journalLevelLine(Level level)
{
    return kJournalLevelPrefix + journalLevelWord(level);
}

QString journalVariantLine(int variant)
{
    // QString::number ignores the locale, so 3 gives an ASCII "3".
    return kJournalVariantPrefix + QString::number(variant);
}

QString journalGradeLine(int grade)
{
    return kJournalGradePrefix + QString::number(grade);
}
