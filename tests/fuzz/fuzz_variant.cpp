// Any text in the variant box: it reads as a whole number only when it is blanks, one sign and
// decimal digits within 32 bits, and the Variant stored is always 1 to 8.
#include "app/textrules.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <limits>

namespace {

// The rule written out a second way: strip and compare digit strings instead of accumulating.
std::optional<qint64> reference(const QString& text)
{
    qsizetype i = 0;
    while (i < text.size() && text[i] == QLatin1Char(' '))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-')))
        negative = text[i++] == QLatin1Char('-');
    QString digits = text.mid(i);
    if (digits.isEmpty())
        return std::nullopt;
    for (const QChar c : digits) {
        if (c.unicode() < '0' || c.unicode() > '9')
            return std::nullopt;
    }
    while (digits.size() > 1 && digits.startsWith(QLatin1Char('0')))
        digits.remove(0, 1);
    if (digits.size() > 10)
        return std::nullopt;
    const qint64 value = (negative ? -1 : 1) * digits.toLongLong();
    if (value < std::numeric_limits<qint32>::min() || value > std::numeric_limits<qint32>::max())
        return std::nullopt;
    return value;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Half the inputs as UTF-8, half as raw UTF-16 code units (lone surrogates included).
    QString text;
    if (size > 0 && (data[0] & 1)) {
        text =
            QString(reinterpret_cast<const QChar*>(data + 1), static_cast<qsizetype>(size - 1) / 2);
    } else {
        text = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    }

    const std::optional<qint32> read = parseVariantText(text);
    const std::optional<qint64> expected = reference(text);
    if (read.has_value() != expected.has_value() || (read && *read != *expected))
        std::abort();
    if (variantValue(text) != (read ? *read : kVariantMin))
        std::abort();
    const qint32 stored = clampVariant(variantValue(text));
    if (stored < kVariantMin || stored > kVariantCount)
        std::abort();
    return 0;
}
