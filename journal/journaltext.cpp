#include "journal/journaltext.h"

#include "journal/windows1251.h"

#include <cstring>

namespace {

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool isUtf8(QByteArrayView bytes)
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const auto* const end = p + bytes.size();
    while (p < end) {
        const unsigned char c = *p;
        if (c < 0x80) {
            ++p;
            continue;
        }
        int extra = 0;
        unsigned char low = 0x80;
        unsigned char high = 0xBF;
        if (c >= 0xC2 && c <= 0xDF) {
            extra = 1;
        } else if (c >= 0xE0 && c <= 0xEF) {
            extra = 2;
            if (c == 0xE0)
                low = 0xA0;
            else if (c == 0xED)
                high = 0x9F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            extra = 3;
            if (c == 0xF0)
                low = 0x90;
            else if (c == 0xF4)
                high = 0x8F;
        } else {
            return false;
        }
        if (end - p <= extra)
            return false;
        if (p[1] < low || p[1] > high)
            return false;
        for (int i = 2; i <= extra; ++i) {
            if (p[i] < 0x80 || p[i] > 0xBF)
                return false;
        }
        p += extra + 1;
    }
    return true;
}

bool isHidden(char16_t c)
{
    if (c < 0x20 || (c >= 0x7F && c <= 0x9F))
        return true;
    switch (c) {
    case 0x061C: // Arabic letter mark
    case 0x200B: // zero-width space
    case 0x200E: // left-to-right mark
    case 0x200F: // right-to-left mark
    case 0x2028: // line separator
    case 0x2029: // paragraph separator
    case 0xFEFF: // zero-width no-break space
        return true;
    default:
        break;
    }
    return (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

} // namespace

QString withoutControls(QString text)
{
    qsizetype i = 0;
    const qsizetype size = text.size();
    const QChar* data = text.constData();
    while (i < size && !isHidden(data[i].unicode()))
        ++i;
    if (i == size)
        return text;
    for (QChar& c : text) {
        if (isHidden(c.unicode()))
            c = QChar::ReplacementCharacter;
    }
    return text;
}

QString decodeJournalLine(QByteArrayView bytes)
{
    QString text;
    decodeJournalLine(bytes, text);
    return text;
}

namespace {

// What decodeJournalLine() asks of a line's bytes, eight at a time: which of them are high or
// controls is asked of the whole word.
struct ByteClasses
{
    bool ascii = true;
    // A byte below 0x20, DEL, or 0x98, which has no letter in Windows-1251 (converters read it
    // as the control U+0098).
    bool controls = false;
};

ByteClasses classesOf(QByteArrayView bytes)
{
    quint64 high = 0;
    quint64 controlBytes = 0;
    constexpr quint64 kOnes = 0x0101010101010101;
    constexpr quint64 kHighs = 0x8080808080808080;
    const auto zeroIn = [](quint64 word) { return (word - kOnes) & ~word & kHighs; };
    const char* const data = bytes.data();
    qsizetype i = 0;
    for (; i + 8 <= bytes.size(); i += 8) {
        quint64 word;
        std::memcpy(&word, data + i, sizeof word);
        high |= word;
        controlBytes |= ((word - 0x20 * kOnes) & ~word & kHighs) | zeroIn(word ^ (0x7F * kOnes)) |
                        zeroIn(word ^ (0x98 * kOnes));
    }
    for (; i < bytes.size(); ++i) {
        const auto u = static_cast<unsigned char>(data[i]);
        high |= u;
        controlBytes |= unsigned(u < 0x20) | unsigned(u == 0x7F) | unsigned(u == 0x98);
    }
    return {(high & kHighs) == 0, controlBytes != 0};
}

} // namespace

bool decodesByteForByte(QByteArrayView bytes)
{
    const ByteClasses classes = classesOf(bytes);
    return !classes.controls && (classes.ascii || !isUtf8(bytes));
}

void decodeJournalLine(QByteArrayView bytes, QString& text)
{
    const ByteClasses classes = classesOf(bytes);
    if (!classes.ascii && isUtf8(bytes)) {
        text = withoutControls(QString::fromUtf8(bytes));
        return;
    }
    // ASCII is Windows-1251's lower half. The code page has no character that hides or reorders
    // text: only the C0 controls, DEL and the unassigned 0x98.
    text.resize(bytes.size());
    decodeWindows1251(bytes, text.data());
    if (classes.controls)
        text = withoutControls(std::move(text));
}
