#pragma once

#include "exercise/level.h"

#include <QString>
#include <QStringList>

#include <optional>

// The expected digits ("1" or "0") of a level's truth table for a variant, in cell order; no key
// for a variant outside 1 to 8.
std::optional<QStringList> FindAnswerKey(Level level, int variant);

// The grade 2 to 5 that the level's scale gives for a count of correct cells.
int GradeFor(Level level, int correctCount);

// "Отлично", "Хорошо", "Удовлетворительно" or "Неудовлетворительно".
QString GradeWord(int grade);
