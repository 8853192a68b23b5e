#pragma once

#include "journal/answerkeys.h"

#include <QString>
#include <QStringList>

// A sheet's answers, in cell order, with just enough right cells for the grade, as a pupil who
// earned it gives them: the first cells right, the rest wrong.
inline QString earnedAnswers(Level level, int variant, int grade)
{
    const QStringList key = FindAnswerKey(level, variant).value();
    int right = 0;
    while (GradeFor(level, right) < grade)
        ++right;
    QString answers;
    for (qsizetype cell = 0; cell < key.size(); ++cell) {
        const bool one = (cell < right) == (key.at(cell) == QLatin1String("1"));
        answers += QLatin1Char(one ? '1' : '0');
    }
    return answers;
}
