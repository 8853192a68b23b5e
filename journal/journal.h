#pragma once

#include "journal/ioerror.h"
#include "journal/journallines.h"

#include <QByteArray>
#include <QList>
#include <QLocale>
#include <QString>
#include <QStringList>
#include <QTime>

#include <functional>

class Clock;
class WriterLink;

// One call writes one journal line or throws IoError. The windows and the exercise sheet write
// through this interface.
class JournalWriter
{
public:
    virtual ~JournalWriter() = default;
    virtual void ToLog(const QString& message) = 0;
};

// How the journal writes the time of day: the hour, minute and second of a time format with the
// separators between them, in the digits 0 to 9, and the morning or afternoon marker where the
// format has a 12-hour clock. Everything else of the format (zone, fractions, words around the
// time) is left out, so that every regional setting gives a time the teacher's program reads.
class JournalTimeFormat final
{
public:
    // A Qt time pattern ("H:mm:ss", "h:mm:ss AP"); the locale gives the marker's words.
    static JournalTimeFormat fromPattern(const QString& pattern, const QLocale& locale);

    QString text(const QTime& time) const;

private:
    enum class Marker
    {
        None,
        Before,
        After
    };

    bool m_twelveHour = false;
    bool m_hourPadded = false;
    QChar m_afterHour = QLatin1Char(':');
    QChar m_afterMinute = QLatin1Char(':');
    Marker m_marker = Marker::None;
    QString m_am;
    QString m_pm;
};

// The locale's long time format as the journal writes it.
JournalTimeFormat journalTimeFormat(const QLocale& locale);

// The journal file InstallDir/brelion.log: Windows-1251 text with CR LF, only ever appended to.
// A line is the message, " //" and the local time in the user's long time format. A line that
// cannot be written (another program holds the file, the folder is gone) is kept with its time,
// and the kept lines are written, in order, in one append with the next line once the file can
// be written again, or when the run ends (writeKept).
class Journal final : public JournalWriter
{
public:
    // installDir is asked afresh for every line. An empty timeFormat means the locale's long time
    // format.
    Journal(std::function<QString()> installDir, const Clock& clock, QString timeFormat = {},
            const QLocale& locale = QLocale::system());

    // Throws IoError, whose text names the file, the system's words for the cause and the lines
    // kept for later.
    void ToLog(const QString& message) override;
    // The lines of one step (a grade and its separator) in one append: when it fails, all of them
    // are kept, the later ones behind the first.
    void ToLog(const QStringList& messages);

    // Tries once more to write the kept lines, with no new line. The system's words for the
    // cause when they still cannot be written; empty when none are kept any more.
    QString writeKept();
    // Gives up the kept lines: the pupil chose to end the run without them.
    void dropKept() { m_held.clear(); }

    // Where the installation has a privileged writer, the lines go to it rather than to the file.
    void sendThrough(WriterLink* link) { m_link = link; }

    QString path() const;
    // The bytes of the last line written, line end included.
    const QByteArray& lastLine() const { return m_lastLine; }
    // The lines the last successful call wrote, each with its line end: the kept ones first,
    // then its own.
    const QList<QByteArray>& lastWritten() const { return m_lastWritten; }
    // The lines kept because they could not be written, oldest first.
    const QList<QByteArray>& heldLines() const { return m_held; }
    QByteArray lineBytes(const QString& message, const QTime& time) const;

    static QString pathFor(const QString& installDir);

private:
    // Writes the kept lines; the system's words when that failed.
    QString writeHeld();
    // The same, throwing the IoError that the windows show.
    void writeOrThrow();

    std::function<QString()> m_installDir;
    const Clock& m_clock;
    JournalTimeFormat m_timeFormat;
    mutable QTime m_timeSecond;
    mutable QByteArray m_timeText;
    // The journal's path for the folder it was last asked for: the same folder gives the same
    // path, and building it anew at every line cost as much as the line's text.
    mutable QString m_pathDir;
    mutable QString m_path;
    QByteArray m_lastLine;
    QList<QByteArray> m_lastWritten;
    QList<QByteArray> m_held;
    WriterLink* m_link = nullptr;
};

// Windows-1251 bytes of a journal line's text, with every control character (CR, LF, NUL, Tab, ESC,
// DEL and the rest below the blank) turned into a blank, so that one message is always one
// physical line and nothing in it acts on the terminal the journal is shown in. Characters
// Windows-1251 lacks become its substitute byte (0x1A); the sign-in box lets none of them in.
QByteArray encodeJournalText(const QString& text);
