#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include <functional>

namespace reading {

// No line the trainer writes comes near this; a longer one keeps its start only.
inline constexpr qsizetype kMaxLineBytes = qsizetype(1) << 20;

class LineSplitter;

// One line as the splitter hands it on. Its text is decoded only when asked for: most lines of a
// journal are the trainer's lines of fixed text, which are read from their bytes alone.
class SplitLine final
{
public:
    // A line decoded already.
    explicit SplitLine(QStringView text) : m_text(text), m_decoded(true) {}

    // Its text, without its CR; valid while the line is.
    QStringView text() const;
    // Its bytes without their line end and any UTF-8 mark when it is an 8-bit line, which
    // decodes as decodeJournalLine() decodes them; null otherwise.
    QByteArrayView eightBit() const { return m_eightBit; }

private:
    friend class LineSplitter;
    SplitLine(QByteArrayView bytes, int form, QString* buffer)
        : m_bytes(bytes), m_form(form), m_buffer(buffer)
    {
    }

    QByteArrayView m_bytes; // as cut, when not decoded yet
    QByteArrayView m_eightBit;
    int m_form = 0;
    QString* m_buffer = nullptr; // where it is decoded
    mutable QStringView m_text;
    mutable bool m_decoded = false;
};

// Cuts a journal's bytes into lines as they arrive and decodes each line on its own: a file an
// editor saved again part-way (Notepad's "Юникод", UTF-8) and then the trainer appended to holds
// UTF-16 lines, with or without their byte-order mark, beside Windows-1251 and UTF-8 ones. A
// UTF-16 line is known by its zero bytes, which no 8-bit line of the trainer's holds.
class LineSplitter final
{
public:
    // The line is valid only during the call: its buffer is reused for the next line.
    using Take = std::function<void(const SplitLine& line, bool tooLong)>;

    // Hands every whole line in bytes, with what was kept of the bytes before, to take.
    void feed(QByteArrayView bytes, const Take& take);
    // The last line as it stands, without its line end yet.
    bool hasPending() const { return !m_pending.isEmpty(); }
    QString pendingLine() const;
    bool pendingTooLong() const { return m_tooLong; }

private:
    // Where the line from `from` ends (its line end's first byte) and where the next begins;
    // false when its end is not in bytes yet.
    // eightBit: the line end is an 8-bit one.
    bool lineEnd(QByteArrayView bytes, qsizetype from, qsizetype& end, qsizetype& next,
                 bool& eightBit) const;
    void keep(QByteArrayView rest);
    void takeLine(QByteArrayView line, bool eightBit, const Take& take);

    QByteArray m_pending; // a last line without its line end yet
    bool m_tooLong = false;
    QString m_text; // the line handed on
};

} // namespace reading
