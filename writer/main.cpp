// The privileged record writer: installed setgid to the group that alone may write the class
// files, started by the trainer once a run, fed over its standard input (app/writerprotocol.h).
#include "journal/journal.h"
#include "journal/runlog.h"
#include "journal/writerprotocol.h"
#include "platform/fileappend.h"
#include "platform/keyfile.h"
#include "writer/rategate.h"
#include "writer/runwriter.h"
#include "writer/writersystem.h"

#include <cerrno>
#include <unistd.h>

namespace {

bool writeAll(const QByteArray& bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(1, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

bool reply(const QByteArray& text)
{
    return writeAll(text + '\n');
}

int refuse(const QString& why)
{
    reply(writerprotocol::kRefused.toByteArray() + ' ' + why.toUtf8());
    return 1;
}

// The messages on standard input, each handed over without its LF; a message longer than any the
// trainer sends is answered as one and the rest of it up to its LF is passed over.
template <typename Handle> void readMessages(Handle handle)
{
    QByteArray pending;
    bool skipping = false;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(0, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        pending.append(buffer, n);
        qsizetype end;
        while ((end = pending.indexOf('\n')) >= 0) {
            const QByteArray message = pending.left(end);
            pending.remove(0, end + 1);
            if (!skipping && !handle(message))
                return;
            skipping = false;
        }
        if (pending.size() > writerprotocol::kMaxMessage) {
            if (!skipping && !handle(pending))
                return;
            pending.clear();
            skipping = true;
        }
    }
}

} // namespace

int main()
{
    // Before anything reads the environment: nothing of the caller's may reach the files.
    if (const QString why = settleProcess(); !why.isEmpty())
        return refuse(why);
    if (const QString why = namespaceMisfit(); !why.isEmpty())
        return refuse(why);
    QString why;
    const std::optional<QByteArray> key = readRecordKey(QString::fromUtf8(BRELION_RECORD_KEY), why);
    if (!key)
        return refuse(why);
    const InstallKeyValue folder = KeyFile(QString::fromUtf8(BRELION_WRITER_INSTALL_KEY)).read();
    if (folder.state != InstallKeyValue::State::Text || folder.text.isEmpty())
        return refuse(QStringLiteral("ключ установки не называет папку журнала"));

    WriterFacts facts;
    facts.journalPath = Journal::pathFor(folder.text);
    facts.recordPath = runRecordPathFor(facts.journalPath);
    facts.key = *key;
    facts.account = callerAccount();
    facts.computer = computerName();
    facts.runId = newRunId();
    RateGate gate(QString::fromUtf8(BRELION_WRITER_STATE), ::getuid());
    RunWriter writer(facts, appendToExistingFile, recordTimeNow,
                     [&gate] { return gate.admit(secondsNow()); });
    if (!reply(writerprotocol::kReady.toByteArray()))
        return 1;
    readMessages([&writer](const QByteArray& message) { return reply(writer.handle(message)); });
    return 0;
}
