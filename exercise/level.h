#pragma once

#include <array>

enum class Level { Easy, Medium, Hard };

inline constexpr std::array<Level, 3> kLevels{Level::Easy, Level::Medium, Level::Hard};

constexpr int levelIndex(Level level)
{
    return static_cast<int>(level);
}

// Inputs of a level's truth table: X, Y for Easy; X, Y, Z otherwise.
constexpr int inputCount(Level level)
{
    return level == Level::Easy ? 2 : 3;
}

constexpr int rowCount(Level level)
{
    return 1 << inputCount(level);
}

// Outputs: V, and K as well for Hard.
constexpr int outputCount(Level level)
{
    return level == Level::Hard ? 2 : 1;
}

// Cells in cell order: the V column top to bottom, then for Hard the K column.
constexpr int cellCount(Level level)
{
    return rowCount(level) * outputCount(level);
}
