/*
 * Converts between Windows-1251 bytes and UTF-16 text with tables built at compile time from one
 * listing of the upper 128 bytes. Decoding indexes a 256-entry table by the byte, so it has no
 * failing case. Both encoders and the check ask byteFor about each character, which keeps them
 * agreed on what can be written; they differ only in what they do when it finds no byte. The
 * tables are constant, so calls share no changing state and need no order.
 */
#include "journal/windows1251.h"

#include <algorithm>
#include <array>
#include <optional>

namespace {

// The characters of bytes 0x80-0xFF.
constexpr std::array<char16_t, 128> kUpperHalf = {
    // 0x80
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021, //
    0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F, //
    // 0x90
    0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, //
    0x0098, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F, //
    // 0xA0
    0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7, //
    0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407, //
    // 0xB0
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7, //
    0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457, //
    // 0xC0-0xFF: А-Я and а-я in alphabetical order, without Ё and ё
    0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417, //
    0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D, 0x041E, 0x041F, //
    0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427, //
    0x0428, 0x0429, 0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F, //
    0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437, //
    0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D, 0x043E, 0x043F, //
    0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447, //
    0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F, //
};

// Every byte's character, the lower half ASCII's.
constexpr std::array<char16_t, 256> kAll = [] {
    std::array<char16_t, 256> table{};
    for (std::size_t i = 0; i < 128; ++i) {
        table[i] = static_cast<char16_t>(i);
        table[128 + i] = kUpperHalf[i];
    }
    return table;
}();

struct Mapping
{
    char16_t character;
    unsigned char byte;
};

// The upper half sorted by character, for the way back.
constexpr std::array<Mapping, 128> kByCharacter = [] {
    std::array<Mapping, 128> table{};
    for (std::size_t i = 0; i < table.size(); ++i)
        table[i] = {kUpperHalf[i], static_cast<unsigned char>(0x80 + i)};
    // Byte order is not character order (0x82 is U+201A, 0x83 is U+0453), and the binary search in
    // byteFor needs ascending characters.
    std::sort(table.begin(), table.end(),
              [](const Mapping& a, const Mapping& b) { return a.character < b.character; });
    return table;
}();

// U+001A in the text encodes to this byte too, so the output alone does not tell a substitute from
// the real character.
constexpr char kSubstitute = 0x1A;
constexpr char16_t kUnassigned = 0x0098;

std::optional<char> byteFor(char16_t c)
{
    if (c < 0x80)
        return static_cast<char>(c);
    // The letters of the Russian alphabet, nearly all a pupil's surname is made of.
    if (c >= 0x0410 && c <= 0x044F)
        return static_cast<char>(0xC0 + (c - 0x0410));
    // The one byte the code page leaves unassigned: decoded, never written.
    if (c == kUnassigned)
        return std::nullopt;
    // Ё, U+0401, lies outside the range above and is found here as 0xA8.
    const auto* it =
        std::lower_bound(kByCharacter.begin(), kByCharacter.end(), c,
                         [](const Mapping& m, char16_t value) { return m.character < value; });
    // The search stops at the first character not below c: U+0100 lands on U+0401 and must be
    // refused, and anything above U+2122 reaches the end.
    if (it == kByCharacter.end() || it->character != c)
        return std::nullopt;
    return static_cast<char>(it->byte);
}

} // namespace

QString decodeWindows1251(QByteArrayView bytes)
{
    QString text(bytes.size(), Qt::Uninitialized);
    decodeWindows1251(bytes, text.data());
    return text;
}

void decodeWindows1251(QByteArrayView bytes, QChar* out)
{
    // Where char is signed, 0xC0 would be a negative index without the cast.
    for (const char b : bytes)
        *out++ = QChar(kAll[static_cast<unsigned char>(b)]);
}

QByteArray encodeWindows1251(QStringView text)
{
    // A UTF-16 unit gives at most one byte, so this is enough; pairs leave a surplus that is cut
    // off at the end.
    QByteArray bytes(text.size(), Qt::Uninitialized);
    char* out = bytes.data();
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        // c stays the high surrogate, which has no byte, so the pair gives one 0x1A, as a lone
        // surrogate does.
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            ++i;
        *out++ = byteFor(c.unicode()).value_or(kSubstitute);
    }
    bytes.truncate(out - bytes.constData());
    return bytes;
}

bool encodeWindows1251Exactly(QStringView text, char* out)
{
    // Pairs need no special case, since their first half already fails.
    for (const QChar c : text) {
        const std::optional<char> byte = byteFor(c.unicode());
        if (!byte)
            return false;
        *out++ = *byte;
    }
    return true;
}

bool isWindows1251(QStringView text)
{
    // Empty text passes.
    return std::all_of(text.begin(), text.end(),
                       [](QChar c) { return byteFor(c.unicode()).has_value(); });
}
