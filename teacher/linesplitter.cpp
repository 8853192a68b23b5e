#include "teacher/linesplitter.h"

#include "journal/linegrammar.h"
#include "teacher/journalreader.h"

#include <cstring>

namespace reading {

namespace {

enum class Form
{
    EightBit,
    Utf16LE,
    Utf16BE
};

bool hasZero(QByteArrayView bytes)
{
    return std::memchr(bytes.data(), 0, static_cast<size_t>(bytes.size())) != nullptr;
}

// A UTF-16 line has its zero bytes (the high bytes of its Latin characters, blanks and digits)
// on one side: after each character's low byte in little-endian order, before it in big-endian.
Form formOf(QByteArrayView line)
{
    if (line.startsWith("\xFF\xFE"))
        return Form::Utf16LE;
    if (line.startsWith("\xFE\xFF"))
        return Form::Utf16BE;
    if (!hasZero(line))
        return Form::EightBit;
    qsizetype even = 0;
    qsizetype odd = 0;
    for (qsizetype i = 0; i < line.size(); ++i) {
        if (line.at(i) == '\0')
            ++(i % 2 ? odd : even);
    }
    return odd >= even ? Form::Utf16LE : Form::Utf16BE;
}

QString decode(QByteArrayView line)
{
    const Form form = formOf(line);
    if (form == Form::EightBit) {
        if (line.startsWith("\xEF\xBB\xBF"))
            line = line.sliced(3);
        return bytesText(line);
    }
    if (line.startsWith("\xFF\xFE") || line.startsWith("\xFE\xFF"))
        line = line.sliced(2);
    QString text(line.size() / 2, Qt::Uninitialized);
    QChar* out = text.data();
    for (qsizetype i = 0; i + 1 < line.size(); i += 2) {
        const auto low = static_cast<uchar>(line.at(form == Form::Utf16LE ? i : i + 1));
        const auto high = static_cast<uchar>(line.at(form == Form::Utf16LE ? i + 1 : i));
        *out++ = QChar(static_cast<char16_t>(high << 8 | low));
    }
    return lineText(std::move(text));
}

} // namespace

bool LineSplitter::lineEnd(QByteArrayView bytes, qsizetype from, qsizetype& end,
                           qsizetype& next) const
{
    qsizetype lf = bytes.indexOf('\n', from);
    if (lf < 0)
        return false;
    // The form is told once, by the line up to the first line-end byte: looked at again for
    // every such byte that turns out to be part of a character, a long line would be read over
    // and over.
    const QByteArrayView first = bytes.sliced(from, lf - from);
    const bool zeroAfter = lf + 1 < bytes.size() && bytes.at(lf + 1) == '\0';
    const Form form = hasZero(first) || zeroAfter
                          ? formOf(first.isEmpty() ? bytes.sliced(lf, 2) : first)
                          : Form::EightBit;
    if (form == Form::EightBit) {
        end = lf;
        next = lf + 1;
        return true;
    }
    const qsizetype start =
        from + (first.startsWith("\xFF\xFE") || first.startsWith("\xFE\xFF") ? 2 : 0);
    while (lf >= 0) {
        if (form == Form::Utf16LE) {
            if (lf + 1 >= bytes.size())
                return false; // its second byte is still to come
            if ((lf - start) % 2 == 0 && bytes.at(lf + 1) == '\0') {
                end = lf;
                next = lf + 2;
                return true;
            }
        } else if (lf > start && bytes.at(lf - 1) == '\0' && (lf - 1 - start) % 2 == 0) {
            end = lf - 1;
            next = lf + 1;
            return true;
        }
        lf = bytes.indexOf('\n', lf + 1); // a code unit that holds the byte, not a line end
    }
    return false;
}

void LineSplitter::keep(QByteArrayView rest)
{
    if (!m_tooLong)
        m_pending += rest;
    if (m_pending.size() > kMaxLineBytes) {
        m_pending.truncate(kNoteTextLimit);
        m_tooLong = true;
    }
}

void LineSplitter::feed(QByteArrayView bytes, const Take& take)
{
    QByteArray joined;
    if (!m_pending.isEmpty()) {
        // The start of a line is kept from before; a line too long keeps only its start and its
        // line end is looked for in the new bytes alone.
        if (m_tooLong) {
            const qsizetype lf = bytes.indexOf('\n');
            if (lf < 0)
                return;
            QByteArray start = std::exchange(m_pending, {});
            m_tooLong = false;
            take(decode(start), true);
            bytes = bytes.sliced(lf + 1);
        } else {
            joined = std::exchange(m_pending, {});
            joined += bytes;
            bytes = joined;
        }
    }
    qsizetype from = 0;
    qsizetype end = 0;
    qsizetype next = 0;
    while (from < bytes.size() && lineEnd(bytes, from, end, next)) {
        const QByteArrayView line = bytes.sliced(from, end - from);
        const bool tooLong = line.size() > kMaxLineBytes;
        take(decode(tooLong ? line.first(kNoteTextLimit) : line), tooLong);
        from = next;
    }
    keep(bytes.sliced(from));
}

QString LineSplitter::pendingLine() const
{
    return decode(m_pending);
}

} // namespace reading
