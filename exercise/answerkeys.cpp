#include "exercise/answerkeys.h"

#include <array>
#include <string_view>

namespace {

// Variants 1 to 8 of each level, each in cell order (V top to bottom, then K for Hard).
// clang-format off
constexpr std::array<std::string_view, 8> kEasyKeys{
    "1110", "1000", "1101", "0010", "1101", "1000", "1110", "0010",
};

constexpr std::array<std::string_view, 8> kMediumKeys{
    "00001110", "00001000", "01010100", "00101010",
    "10000000", "10101010", "01010001", "10101011",
};

constexpr std::array<std::string_view, 8> kHardKeys{
    "00001100" "10100010", "11111111" "10101000", "11110011" "11011101", "00110000" "01000100",
    "11001111" "10001000", "11111100" "00010000", "10001000" "10001000", "11110001" "11100000",
};
// clang-format on

const std::array<std::string_view, 8>& keysOf(Level level)
{
    switch (level) {
    case Level::Easy:
        return kEasyKeys;
    case Level::Medium:
        return kMediumKeys;
    case Level::Hard:
        break;
    }
    return kHardKeys;
}

} // namespace

std::optional<QStringList> FindAnswerKey(Level level, int variant)
{
    if (variant < 1 || variant > 8)
        return std::nullopt;
    const std::string_view digits = keysOf(level)[static_cast<size_t>(variant - 1)];
    QStringList key;
    key.reserve(static_cast<qsizetype>(digits.size()));
    for (const char digit : digits)
        key.append(QString(QLatin1Char(digit)));
    return key;
}

int GradeFor(Level level, int correctCount)
{
    const GradeScale& scale = levelFacts(level).scale;
    if (correctCount >= scale.five)
        return 5;
    if (correctCount >= scale.four)
        return 4;
    if (correctCount >= scale.three)
        return 3;
    return 2;
}

QString GradeWord(int grade)
{
    switch (grade) {
    case 5:
        return QStringLiteral("Отлично");
    case 4:
        return QStringLiteral("Хорошо");
    case 3:
        return QStringLiteral("Удовлетворительно");
    default:
        return QStringLiteral("Неудовлетворительно");
    }
}
