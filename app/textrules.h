#pragma once

#include "journal/level.h"

#include <QString>

#include <optional>

// The sign-in's trim rule: every character with a code from 0 to 32 goes from both ends; inner
// characters stay, and characters above 127 (the non-breaking space too) are never removed.
QString trimSurname(const QString& text);

// How the variant box reads its text: optional leading blanks, at most one sign, decimal digits
// and nothing else, within a signed 32-bit integer. Anything else has no value.
std::optional<qint32> parseVariantText(const QString& text);

// The value the variant box reports: the number read, or 1 (its lower bound) when the text does
// not read as a number. Not brought into range.
qint32 variantValue(const QString& text);

// A value brought into the variant box's range, the level's variants.
qint32 clampVariant(qint64 value);

// The variant box's lower bound; its upper bound is kVariantCount.
inline constexpr qint32 kVariantMin = 1;
