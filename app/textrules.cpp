#include "app/textrules.h"

#include <limits>

QString trimSurname(const QString& text)
{
    const auto removable = [](QChar c) { return c.unicode() <= 32; };
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && removable(text.at(begin)))
        ++begin;
    while (end > begin && removable(text.at(end - 1)))
        --end;
    return text.mid(begin, end - begin);
}

std::optional<qint32> parseVariantText(const QString& text)
{
    qsizetype i = 0;
    while (i < text.size() && text.at(i) == QLatin1Char(' '))
        ++i;
    bool negative = false;
    if (i < text.size() && (text.at(i) == QLatin1Char('+') || text.at(i) == QLatin1Char('-'))) {
        negative = text.at(i) == QLatin1Char('-');
        ++i;
    }
    if (i == text.size())
        return std::nullopt;

    // Accumulate towards the negative side, which holds one more value than the positive.
    constexpr qint64 kLimit = qint64(std::numeric_limits<qint32>::max()) + 1;
    qint64 magnitude = 0;
    for (; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
        magnitude = magnitude * 10 + (c.unicode() - u'0');
        if (magnitude > kLimit)
            return std::nullopt;
    }
    if (!negative && magnitude == kLimit)
        return std::nullopt;
    return static_cast<qint32>(negative ? -magnitude : magnitude);
}

qint32 variantValue(const QString& text)
{
    return parseVariantText(text).value_or(kVariantMin);
}

qint32 clampVariant(qint64 value)
{
    return static_cast<qint32>(qBound(qint64(kVariantMin), value, qint64(kVariantCount)));
}
