// Any message and any time through the journal's line building and encoding: always exactly one
// physical line in Windows-1251 without control characters, the message's text kept wherever the
// code page can hold it.
#include "journal/clock.h"
#include "journal/journal.h"
#include "journal/windows1251.h"

#include <QStringDecoder>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

class FixedClock final : public Clock
{
public:
    QTime currentTime() const override { return {}; }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const FixedClock clock;
    static const Journal journal([] { return QString(); }, clock, QStringLiteral("H:mm:ss"));
    if (size < 4)
        return 0;

    const QTime time(data[0] % 24, data[1] % 60, data[2] % 60);
    QString message;
    if (data[3] & 1) {
        message =
            QString(reinterpret_cast<const QChar*>(data + 4), static_cast<qsizetype>(size - 4) / 2);
    } else {
        message = QString::fromUtf8(reinterpret_cast<const char*>(data + 4),
                                    static_cast<qsizetype>(size - 4));
    }

    const QByteArray line = journal.lineBytes(message, time);
    const QByteArray tail = " //" + time.toString(QStringLiteral("H:mm:ss")).toLatin1() + "\r\n";
    if (!line.endsWith(tail))
        std::abort();
    const QByteArray body = line.chopped(tail.size());
    // No control character at all: a line break, a NUL or an escape sequence would split the line
    // or act on the terminal the journal is shown in.
    for (const char byte : body) {
        if (static_cast<unsigned char>(byte) < 0x20 && byte != '\x1a')
            std::abort();
        if (byte == '\x7f')
            std::abort();
    }
    if (body != encodeJournalText(message))
        std::abort();

    // Text the code page can hold comes back as it went in, control characters as blanks.
    if (isWindows1251(message)) {
        QString oneLine = message;
        for (QChar& c : oneLine) {
            if (c.unicode() < 0x20 || c.unicode() == 0x7f)
                c = QLatin1Char(' ');
        }
        QStringDecoder decoder("windows-1251");
        if (QString(decoder.decode(body)) != oneLine || body.size() != message.size())
            std::abort();
    }
    return 0;
}
