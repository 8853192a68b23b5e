#pragma once

#include "journal/level.h"

#include <QString>
#include <QStringList>

#include <optional>

// The expected digits ("1" or "0") of a level's truth table for a variant, in cell order; no key
// for a variant outside 1 to kVariantCount.
std::optional<QStringList> FindAnswerKey(Level level, int variant);

// The names of a level's truth table columns: the inputs X, Y (and Z from Medium on), the
// outputs V (and K on Hard).
QStringList inputNames(Level level);
QStringList outputNames(Level level);

// What a teacher should know of a variant's key before handing it out, one remark a line: an
// output that is constant ("V всегда равно 1"), an output that does not depend on an input
// ("V не зависит от X", "V не зависит от X и Y") and, on Hard, two equal outputs ("V равно K").
// Empty for a key without such a remark or without a key.
QStringList answerKeyNotes(Level level, int variant);

// The grade 2 to 5 that the level's scale gives for a count of correct cells.
int GradeFor(Level level, int correctCount);

// "Отлично", "Хорошо", "Удовлетворительно" or "Неудовлетворительно".
QString GradeWord(int grade);
