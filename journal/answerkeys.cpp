/*
 * Holds the expected truth tables as digit strings and derives from them both the answer key and
 * the teacher's remarks. FindAnswerKey() splits a variant's string into one-digit entries, and
 * answerKeyNotes() works on that same list, so a changed key changes its remarks too. Grading is
 * separate: GradeFor() sees only a count of correct cells.
 */
#include "journal/answerkeys.h"

#include <array>
#include <string_view>

namespace {

// The variants of each level, from 1,, each in cell order (V top to bottom, then K for Hard).
// clang-format off
constexpr std::array<std::string_view, kVariantCount> kEasyKeys{
    "1110", "1000", "1101", "0010", "1101", "1000", "1110", "0010",
};

constexpr std::array<std::string_view, kVariantCount> kMediumKeys{
    "00001110", "00001000", "01010100", "00101010",
    "10000000", "10101010", "01010001", "10101011",
};

// Each pair of adjacent literals joins into one 16-digit key, V's eight rows and then K's. The
// length must equal cellCount(): ExerciseSheet::CheckAnswers() reads an entry for every cell.
constexpr std::array<std::string_view, kVariantCount> kHardKeys{
    "00001100" "10100010", "11111111" "10101000", "11110011" "11011101", "00110000" "01000100",
    "11001111" "10001000", "11111100" "00010000", "10001000" "10001000", "11110001" "11100000",
};
// clang-format on

const std::array<std::string_view, kVariantCount>& keysOf(Level level)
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
    // Must precede the lookup: variant 0 would turn into a huge index at the subtraction.
    if (!isVariant(variant))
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
    // The thresholds are tried from the highest down, so a count that reaches several earns the
    // best grade.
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

QStringList inputNames(Level level)
{
    const QStringList all{QStringLiteral("X"), QStringLiteral("Y"), QStringLiteral("Z")};
    return all.mid(0, inputCount(level));
}

QStringList outputNames(Level level)
{
    const QStringList all{QStringLiteral("V"), QStringLiteral("K")};
    return all.mid(0, outputCount(level));
}

QStringList answerKeyNotes(Level level, int variant)
{
    const std::optional<QStringList> key = FindAnswerKey(level, variant);
    if (!key)
        return {};
    const int rows = rowCount(level);
    const int inputs = inputCount(level);
    const QStringList inputLetters = inputNames(level);
    const QStringList outputLetters = outputNames(level);
    const auto column = [&](int output) { return key->mid(output * rows, rows); };

    QStringList notes;
    for (int output = 0; output < outputCount(level); ++output) {
        const QStringList digits = column(output);
        const QString name = outputLetters.at(output);
        // A constant output depends on no input, so the test below would name them all; this one
        // remark replaces it.
        if (digits.count(digits.first()) == rows) {
            notes << name + QStringLiteral(" всегда равно ") + digits.first();
            continue;
        }
        // An input matters when flipping it changes the output in some row.
        QStringList unused;
        for (int input = 0; input < inputs; ++input) {
            // X is the highest bit of the row number. With three inputs its bit is 4, so row 1
            // (001) is compared with row 5 (101). For Medium variant 6, "10101010", flipping X or
            // Y changes nothing but flipping Z does, which gives "V не зависит от X и Y".
            const int bit = 1 << (inputs - 1 - input);
            bool matters = false;
            for (int row = 0; row < rows && !matters; ++row)
                matters = digits.at(row) != digits.at(row ^ bit);
            if (!matters)
                unused << inputLetters.at(input);
        }
        if (!unused.isEmpty())
            notes << name + QStringLiteral(" не зависит от ") + unused.join(QStringLiteral(" и "));
    }
    // Comes in addition to the remarks on each output: Hard variant 7 has "10001000" twice and
    // also gets a remark on X for both V and K.
    if (outputCount(level) == 2 && column(0) == column(1))
        notes << outputLetters.at(0) + QStringLiteral(" равно ") + outputLetters.at(1);
    return notes;
}
