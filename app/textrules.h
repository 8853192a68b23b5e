#pragma once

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

// A value brought into the variant box's range of 1 to 8.
qint32 clampVariant(qint64 value);

inline constexpr qint32 kVariantMin = 1;
inline constexpr qint32 kVariantMax = 8;
