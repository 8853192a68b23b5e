// Any bytes as the messages a pupil's program sends the privileged record writer, one a line:
// never a crash, and whatever it takes, every record line it writes is signed in one unbroken
// chain, numbered in turn, and grades its answers as the key does; every journal line it writes is
// one line with its time.
#include "journal/answerkeys.h"
#include "journal/runlog.h"
#include "writer/runwriter.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

void check(bool holds)
{
    if (!holds)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QByteArray key(32, 'k');
    QByteArray journal;
    QList<QByteArray> record;
    int budget = 64;
    RunWriter writer(
        WriterFacts{QStringLiteral("J"), QStringLiteral("R"), key, QStringLiteral("pupil"),
                    QStringLiteral("pc"), QStringLiteral("run")},
        [&](const QString& path, const QByteArray& bytes) {
            (path == QLatin1String("J") ? journal : record.emplace_back()) += bytes;
            return AppendResult{true, {}};
        },
        [] { return QDateTime(QDate(2026, 12, 22), QTime(9, 41), Qt::OffsetFromUTC, 10800); },
        [&budget] { return budget-- > 0; });
    for (const QByteArray& message : input.split('\n')) {
        const QByteArray reply = writer.handle(message);
        check(reply == "ok" || reply.startsWith("refused ") || reply.startsWith("error "));
    }

    for (const QByteArray& line : journal.split('\n')) {
        if (line.isEmpty())
            continue;
        check(line.endsWith('\r') && line.indexOf('\r') == line.size() - 1 && line.contains(" //"));
    }
    QByteArray chain;
    qint64 sequence = 0;
    for (const QByteArray& line : record) {
        const qsizetype mac = line.indexOf(kRecordMacMember);
        check(mac > 0 && line.endsWith("\"}\n"));
        const QByteArray body = line.left(mac);
        chain = recordMac(key, chain, body);
        check(line.sliced(mac + kRecordMacMember.size()).startsWith(chain));
        const std::optional<RunEvent> event = parseRunEvent(body + '}');
        check(event && event->sequence == ++sequence && event->account == QLatin1String("pupil"));
        if (event->kind == RunEventKind::Check) {
            const std::optional<QStringList> answerKey =
                FindAnswerKey(event->level, event->variant);
            check(bool(answerKey));
            int correct = 0;
            for (int i = 0; i < event->answers.size(); ++i)
                correct += event->answers.at(i) == answerKey->at(i).at(0) ? 1 : 0;
            check(event->grade == GradeFor(event->level, correct));
        }
    }
    return 0;
}
