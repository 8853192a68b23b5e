#pragma once

#include "app/ioerror.h"
#include "app/journallines.h"

#include <QByteArray>
#include <QLocale>
#include <QString>
#include <QTime>

#include <functional>

class Clock;

// One call writes one journal line or throws IoError. The windows and the exercise sheet write
// through this interface.
class JournalWriter
{
public:
    virtual ~JournalWriter() = default;
    virtual void ToLog(const QString& message) = 0;
};

// The journal file InstallDir/brelion.log: Windows-1251 text with CR LF, only ever appended to.
// A line is the message, " //" and the local time in the user's long time format.
class Journal final : public JournalWriter
{
public:
    // installDir is asked afresh for every line. An empty timeFormat means the system locale's
    // long time format.
    Journal(std::function<QString()> installDir, const Clock& clock, QString timeFormat = {});

    void ToLog(const QString& message) override;

    QString path() const;
    // The bytes of the last line written, line end included.
    const QByteArray& lastLine() const { return m_lastLine; }
    QByteArray lineBytes(const QString& message, const QTime& time) const;
    const QString& timeFormat() const { return m_timeFormat; }

    static QString pathFor(const QString& installDir);

private:
    std::function<QString()> m_installDir;
    const Clock& m_clock;
    QLocale m_locale;
    QString m_timeFormat;
    mutable QTime m_timeSecond;
    mutable QByteArray m_timeText;
    QByteArray m_lastLine;
};

// The locale's long time format without its time-zone fields: the journal records the time of day
// only.
QString journalTimeFormat(const QLocale& locale);

// Windows-1251 bytes of a journal line's text, with CR, LF and NUL turned into blanks so that one
// message is always one physical line. Characters Windows-1251 lacks become its
// substitute byte (0x1A); the sign-in box lets none of them in.
QByteArray encodeJournalText(const QString& text);
