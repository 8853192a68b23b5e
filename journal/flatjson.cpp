#include "journal/flatjson.h"

#include <QByteArray>

#include <array>
#include <bit>
#include <cstring>

namespace {

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Four hex digits at p as a UTF-16 code unit; -1 when they are not.
int codeUnit(const char* p)
{
    int unit = 0;
    for (int i = 0; i < 4; ++i) {
        const int d = hexDigit(p[i]);
        if (d < 0)
            return -1;
        unit = unit * 16 + d;
    }
    return unit;
}

char simpleEscape(char e)
{
    switch (e) {
    case '"':
    case '\\':
    case '/':
        return e;
    case 'b':
        return '\b';
    case 'f':
        return '\f';
    case 'n':
        return '\n';
    case 'r':
        return '\r';
    case 't':
        return '\t';
    default:
        return 0;
    }
}

// The bytes that end a string's plain run: its closing quote, an escape, a control character.
constexpr auto kStringStop = [] {
    std::array<bool, 256> stop{};
    for (int c = 0; c < 0x20; ++c)
        stop[static_cast<size_t>(c)] = true;
    stop['"'] = true;
    stop['\\'] = true;
    return stop;
}();

constexpr quint64 kOnes = 0x0101010101010101ULL;
constexpr quint64 kHighs = 0x8080808080808080ULL;

// The high bit of each byte of the word below n (n at most 0x80). A borrow can mark bytes above
// the first one found, never below it: the lowest mark is exact.
constexpr quint64 below(quint64 word, quint64 n)
{
    return (word - kOnes * n) & ~word & kHighs;
}

// Marks the bytes that would stop a string's plain run, as below().
constexpr quint64 stops(quint64 word)
{
    return below(word, 0x20) | below(word ^ (kOnes * '"'), 1) | below(word ^ (kOnes * '\\'), 1);
}

// Sixteen bytes compared at once, as the compiler's vector types allow on any target.
using Bytes16 = unsigned char __attribute__((vector_size(16)));

static_assert(std::endian::native == std::endian::little, "the word's first byte is its lowest");

} // namespace

QString FlatJson::Value::text() const
{
    if (kind != Kind::String)
        return {};
    if (!escaped)
        return QString::fromUtf8(raw);
    // The escapes were checked when the string was read: each is whole here.
    QString out;
    const char* p = raw.data();
    const char* end = p + raw.size();
    while (p < end) {
        const char* plain = p;
        while (p < end && *p != '\\')
            ++p;
        out += QString::fromUtf8(plain, p - plain);
        if (p >= end)
            break;
        const char e = p[1];
        if (e == 'u') {
            const auto unit = static_cast<char16_t>(codeUnit(p + 2));
            p += 6;
            // A pair written as two escapes stays a pair; half of one is no character.
            if (QChar::isHighSurrogate(unit) && end - p >= 6 && p[0] == '\\' && p[1] == 'u' &&
                QChar::isLowSurrogate(static_cast<char16_t>(codeUnit(p + 2)))) {
                out += QChar(unit);
                out += QChar(static_cast<char16_t>(codeUnit(p + 2)));
                p += 6;
            } else {
                out += QChar::isSurrogate(unit) ? QChar(QChar::ReplacementCharacter) : QChar(unit);
            }
        } else {
            out += QLatin1Char(simpleEscape(e));
            p += 2;
        }
    }
    return out;
}

bool FlatJson::string(Value& v)
{
    if (!eat('"'))
        return false;
    v.kind = Value::Kind::String;
    const char* start = m_p;
    while (m_p < m_end) {
        // Most of a record line is plain text: run over it eight bytes at a time, the last few a
        // byte at a time.
        bool found = false;
        while (!found && m_end - m_p >= 16) {
            Bytes16 bytes;
            std::memcpy(&bytes, m_p, sizeof bytes);
            // Each lane all ones where its byte stops the run.
            const Bytes16 marks = (bytes < 0x20) | (bytes == '"') | (bytes == '\\');
            quint64 low = 0;
            quint64 high = 0;
            std::memcpy(&low, &marks, sizeof low);
            std::memcpy(&high, reinterpret_cast<const char*>(&marks) + 8, sizeof high);
            found = (low | high) != 0;
            m_p += !found     ? 16
                   : low != 0 ? std::countr_zero(low) / 8
                              : 8 + std::countr_zero(high) / 8;
        }
        while (!found && m_end - m_p >= 8) {
            quint64 word = 0;
            std::memcpy(&word, m_p, sizeof word);
            const quint64 marks = stops(word);
            found = marks != 0;
            m_p += found ? std::countr_zero(marks) / 8 : 8;
        }
        while (!found && m_p < m_end && !kStringStop[static_cast<uchar>(*m_p)])
            ++m_p;
        if (m_p >= m_end)
            return false;
        const char c = *m_p;
        if (c == '"') {
            v.raw = QByteArrayView(start, m_p - start);
            ++m_p;
            return true;
        }
        if (c != '\\')
            return false; // a control character
        if (m_end - m_p < 2)
            return false;
        if (m_p[1] == 'u') {
            if (m_end - m_p < 6 || codeUnit(m_p + 2) < 0)
                return false;
            m_p += 6;
        } else if (simpleEscape(m_p[1]) == 0) {
            return false;
        } else {
            m_p += 2;
        }
        v.escaped = true;
    }
    return false;
}

bool FlatJson::number(Value& v)
{
    const char* start = m_p;
    if (*m_p == '-')
        ++m_p;
    while (m_p < m_end && ((*m_p >= '0' && *m_p <= '9') || *m_p == '.' || *m_p == 'e' ||
                           *m_p == 'E' || *m_p == '+' || *m_p == '-'))
        ++m_p;
    // Only a plain integer that fits is one; a fraction, an exponent or more digits than 63 bits
    // hold is passed over as another value.
    const char* p = start;
    const bool negative = *p == '-';
    if (negative)
        ++p;
    quint64 magnitude = 0;
    bool ok = p < m_p;
    for (; ok && p < m_p; ++p) {
        const auto digit = static_cast<unsigned>(*p - '0');
        ok = digit <= 9 && magnitude <= (quint64(1) << 63) / 10;
        magnitude = magnitude * 10 + digit;
    }
    ok = ok && magnitude <= (negative ? quint64(1) << 63 : (quint64(1) << 63) - 1);
    v.integer = !ok        ? 0
                : negative ? static_cast<qint64>(0 - magnitude)
                           : static_cast<qint64>(magnitude);
    v.kind = ok ? Value::Kind::Integer : Value::Kind::Other;
    return m_p > start;
}

bool FlatJson::value(Value& v, int depth)
{
    // Nothing the trainer writes nests; a deeper value is not one of its lines.
    if (depth > 16)
        return false;
    skipBlanks();
    if (m_p >= m_end)
        return false;
    const char c = *m_p;
    if (c == '"')
        return string(v);
    if (c == '-' || (c >= '0' && c <= '9'))
        return number(v);
    if (c == '[' || c == '{') {
        const char close = c == '[' ? ']' : '}';
        ++m_p;
        const char* open = m_p;
        v.kind = c == '[' ? Value::Kind::Array : Value::Kind::Other;
        skipBlanks();
        if (eat(close)) {
            v.raw = QByteArrayView(open, m_p - 1 - open);
            return true;
        }
        while (true) {
            if (c == '{') {
                Value key;
                skipBlanks();
                if (!string(key))
                    return false;
                skipBlanks();
                if (!eat(':'))
                    return false;
            }
            Value item;
            if (!value(item, depth + 1))
                return false;
            v.allStrings = v.allStrings && item.kind == Value::Kind::String;
            skipBlanks();
            if (eat(','))
                continue;
            if (!eat(close))
                return false;
            v.raw = QByteArrayView(open, m_p - 1 - open);
            return true;
        }
    }
    for (const char* word : {"true", "false", "null"}) {
        const qsizetype n = static_cast<qsizetype>(std::strlen(word));
        if (m_end - m_p >= n && std::memcmp(m_p, word, static_cast<size_t>(n)) == 0) {
            m_p += n;
            return true;
        }
    }
    return false;
}
