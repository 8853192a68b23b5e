#include "teacher/linesplitter.h"

#include "journal/journaltext.h"
#include "teacher/journalreader.h"

#include <algorithm>
#include <cstring>

namespace reading {

namespace {

enum class Form
{
    EightBit,
    Utf16LE,
    Utf16BE
};

// memchr() is given no null pointer, which an empty view may hold.
bool hasZero(QByteArrayView bytes)
{
    return !bytes.isEmpty() &&
           std::memchr(bytes.data(), 0, static_cast<size_t>(bytes.size())) != nullptr;
}

qsizetype indexOfLf(QByteArrayView bytes, qsizetype from)
{
    if (from >= bytes.size())
        return -1;
    const void* at =
        std::memchr(bytes.data() + from, '\n', static_cast<size_t>(bytes.size() - from));
    return at ? static_cast<const char*>(at) - bytes.data() : -1;
}

// The form a byte-order mark at the line's start gives it.
Form markOf(QByteArrayView line)
{
    if (line.size() < 2)
        return Form::EightBit;
    const auto a = static_cast<uchar>(line[0]);
    const auto b = static_cast<uchar>(line[1]);
    if (a == 0xFF && b == 0xFE)
        return Form::Utf16LE;
    if (a == 0xFE && b == 0xFF)
        return Form::Utf16BE;
    return Form::EightBit;
}

// A UTF-16 line has its zero bytes (the high bytes of its Latin characters, blanks and digits)
// on one side: after each character's low byte in little-endian order, before it in big-endian.
Form formOf(QByteArrayView line)
{
    if (const Form marked = markOf(line); marked != Form::EightBit)
        return marked;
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

// An 8-bit line's bytes as they are decoded: without a UTF-8 mark and the CR.
QByteArrayView eightBitBytes(QByteArrayView line)
{
    if (line.size() >= 3 && line[0] == '\xEF' && line[1] == '\xBB' && line[2] == '\xBF')
        line = line.sliced(3);
    if (!line.isEmpty() && line.back() == '\r')
        line.chop(1);
    return line;
}

// The line's text without its CR, decoded on its own, into text.
void decode(QByteArrayView line, Form form, QString& text)
{
    if (form == Form::EightBit) {
        decodeJournalLine(eightBitBytes(line), text);
        return;
    }
    if (markOf(line) != Form::EightBit)
        line = line.sliced(2);
    text.resize(line.size() / 2);
    QChar* out = text.data();
    for (qsizetype i = 0; i + 1 < line.size(); i += 2) {
        const auto low = static_cast<uchar>(line.at(form == Form::Utf16LE ? i : i + 1));
        const auto high = static_cast<uchar>(line.at(form == Form::Utf16LE ? i + 1 : i));
        *out++ = QChar(static_cast<char16_t>(high << 8 | low));
    }
    if (text.endsWith(QLatin1Char('\r')))
        text.chop(1);
    text = withoutControls(std::move(text));
}

} // namespace

QStringView SplitLine::text() const
{
    if (!m_decoded) {
        decode(m_bytes, static_cast<Form>(m_form), *m_buffer);
        m_text = *m_buffer;
        m_decoded = true;
    }
    return m_text;
}

bool LineSplitter::lineEnd(QByteArrayView bytes, qsizetype from, qsizetype& end, qsizetype& next,
                           bool& eightBit) const
{
    qsizetype lf = indexOfLf(bytes, from);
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
    eightBit = form == Form::EightBit;
    if (form == Form::EightBit) {
        end = lf;
        next = lf + 1;
        return true;
    }
    const qsizetype start = from + (markOf(first) != Form::EightBit ? 2 : 0);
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
        lf = indexOfLf(bytes, lf + 1); // a code unit that holds the byte, not a line end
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

void LineSplitter::takeLine(QByteArrayView line, bool eightBit, const Take& take)
{
    const bool tooLong = line.size() > kMaxLineBytes;
    if (tooLong)
        line = line.first(kNoteTextLimit);
    // A line cut from its end by the length is told apart again; one read whole has no zero
    // byte when its line end was an 8-bit one, and only a byte-order mark makes it UTF-16 then.
    const Form form = eightBit && !tooLong ? markOf(line) : formOf(line);
    SplitLine split(line, static_cast<int>(form), &m_text);
    if (form == Form::EightBit)
        split.m_eightBit = eightBitBytes(line);
    take(split, tooLong);
}

void LineSplitter::feed(QByteArrayView bytes, const Take& take)
{
    qsizetype from = 0;
    qsizetype end = 0;
    qsizetype next = 0;
    bool eightBit = true;
    if (!m_pending.isEmpty()) {
        // The start of a line is kept from before; a line too long keeps only its start and its
        // line end is looked for in the new bytes alone.
        if (m_tooLong) {
            const qsizetype lf = indexOfLf(bytes, 0);
            if (lf < 0)
                return;
            const QByteArray start = std::exchange(m_pending, {});
            m_tooLong = false;
            decode(start, formOf(start), m_text);
            take(SplitLine(m_text), true);
            from = lf + 1;
        } else {
            // The kept start joined with the new bytes up to their first line-end byte (and the
            // byte after it, which a UTF-16 line end needs) nearly always holds the line's end;
            // only otherwise is it joined with all of them.
            const qsizetype lf = indexOfLf(bytes, 0);
            const qsizetype reach = lf < 0 ? bytes.size() : std::min(bytes.size(), lf + 2);
            QByteArray joined = std::exchange(m_pending, {});
            const qsizetype kept = joined.size();
            joined += bytes.first(reach);
            bool found = lineEnd(joined, 0, end, next, eightBit);
            if (!found && reach < bytes.size()) {
                joined += bytes.sliced(reach);
                found = lineEnd(joined, 0, end, next, eightBit);
            }
            if (!found) {
                keep(joined);
                return;
            }
            takeLine(QByteArrayView(joined).first(end), eightBit, take);
            from = next - kept;
        }
    }
    while (from < bytes.size() && lineEnd(bytes, from, end, next, eightBit)) {
        takeLine(bytes.sliced(from, end - from), eightBit, take);
        from = next;
    }
    keep(bytes.sliced(from));
}

QString LineSplitter::pendingLine() const
{
    QString text;
    decode(m_pending, formOf(m_pending), text);
    return text;
}

} // namespace reading
