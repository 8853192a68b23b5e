#pragma once

#include <QString>

#include <array>
#include <cstddef>

enum class Level
{
    Easy,
    Medium,
    Hard
};

// The smallest correct count that earns grades 3, 4 and 5.
struct GradeScale
{
    int three;
    int four;
    int five;
};

// What a level is, in one place. The journal's words for a level are not here: they belong to
// the journal's own catalogue, so that no window text can ever change a journal line.
struct LevelFacts
{
    Level level;
    const char* name;          // "easy": the circuit file's name without ".txt", for people
    const char* word;          // UTF-8; the level's word in the windows: "Легкий"
    const char* captionPrefix; // UTF-8; the exercise window's caption, followed by the variant
    const char* pictureFolder; // pictures are <folder>/<prefix><variant>.bmp
    const char* picturePrefix;
    int inputs;  // X, Y and, from Medium on, Z
    int outputs; // V and, for Hard, K
    GradeScale scale;
};

// In the order of Level; every table of the trainer that holds something per level is sized from
// this one.
// clang-format off
inline constexpr std::array kLevelFacts{
    LevelFacts{Level::Easy,   "easy",   "Легкий",  "Уровень: легкий, вариант ",  "SC1", "sc1", 2, 1, {2, 3, 4}},
    LevelFacts{Level::Medium, "medium", "Средний", "Уровень: средний, вариант ", "SC2", "sc2", 3, 1, {4, 6, 8}},
    LevelFacts{Level::Hard,   "hard",   "Сложный", "Уровень: сложный, вариант ", "SC3", "sc3", 3, 2, {9, 12, 15}},
};
// clang-format on

inline constexpr std::size_t kLevelCount = kLevelFacts.size();

// Every level has as many variants, numbered from 1: one circuit picture and one answer key each.
inline constexpr int kVariantCount = 8;

constexpr bool isVariant(int variant)
{
    return variant >= 1 && variant <= kVariantCount;
}

// The levels in order, for loops over all of them.
inline constexpr std::array<Level, kLevelCount> kLevels = [] {
    std::array<Level, kLevelCount> levels{};
    for (std::size_t i = 0; i < kLevelCount; ++i)
        levels[i] = kLevelFacts[i].level;
    return levels;
}();

constexpr int levelIndex(Level level)
{
    return static_cast<int>(level);
}

// True for the level that kLevelFacts lists last. The switch has no default, so a new value of
// Level stops the build here (-Werror=switch); the checks below then ask for its row in the table,
// and every other switch over Level in the trainer stops the build where the level needs a
// decision of its own.
constexpr bool isLastLevel(Level level)
{
    switch (level) {
    case Level::Easy:
    case Level::Medium:
        return false;
    case Level::Hard:
        return true;
    }
    return false;
}

constexpr bool levelFactsInOrder()
{
    for (std::size_t i = 0; i < kLevelCount; ++i) {
        if (levelIndex(kLevelFacts[i].level) != static_cast<int>(i))
            return false;
    }
    return isLastLevel(kLevelFacts.back().level);
}
static_assert(levelFactsInOrder(), "kLevelFacts needs one row per Level, in the order of Level");

// Each grade asks for more correct cells than the one below it, and a full table earns a 5.
constexpr bool scalesClimb()
{
    for (const LevelFacts& facts : kLevelFacts) {
        const GradeScale& s = facts.scale;
        const int cells = (1 << facts.inputs) * facts.outputs;
        if (!(0 < s.three && s.three < s.four && s.four < s.five && s.five <= cells))
            return false;
    }
    return true;
}
static_assert(scalesClimb(), "a grading scale in kLevelFacts does not climb to the cell count");

constexpr const LevelFacts& levelFacts(Level level)
{
    return kLevelFacts[static_cast<std::size_t>(levelIndex(level))];
}

// The level's word in the windows and the teacher's reports: "Легкий", "Средний", "Сложный".
inline QString levelName(Level level)
{
    return QString::fromUtf8(levelFacts(level).word);
}

// Inputs of a level's truth table: X, Y for Easy; X, Y, Z otherwise.
constexpr int inputCount(Level level)
{
    return levelFacts(level).inputs;
}

constexpr int rowCount(Level level)
{
    return 1 << inputCount(level);
}

// Outputs: V, and K as well for Hard.
constexpr int outputCount(Level level)
{
    return levelFacts(level).outputs;
}

// Cells in cell order: the V column top to bottom, then for Hard the K column.
constexpr int cellCount(Level level)
{
    return rowCount(level) * outputCount(level);
}
