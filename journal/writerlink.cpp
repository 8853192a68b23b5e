#include "journal/writerlink.h"

#include "journal/writerprotocol.h"

#include <QProcess>

namespace {

// A writer answers in microseconds; one that takes this long has been stopped or is stuck.
constexpr int kReplyWaitMs = 5000;

QString writerWords(const QString& why)
{
    return QStringLiteral("Журнал не записан: ") + why;
}

} // namespace

WriterLink::WriterLink(QString program) : m_program(std::move(program))
{
}

WriterLink::~WriterLink()
{
    if (m_process) {
        // The end of its input ends the writer's run.
        m_process->closeWriteChannel();
        if (!m_process->waitForFinished(kReplyWaitMs))
            m_process->kill();
        m_process->waitForFinished(kReplyWaitMs);
    }
}

bool WriterLink::readLine(QByteArray& line)
{
    while (!m_process->canReadLine()) {
        if (m_process->bytesAvailable() > writerprotocol::kMaxMessage ||
            !m_process->waitForReadyRead(kReplyWaitMs))
            return false;
    }
    line = m_process->readLine();
    line.chop(1);
    return true;
}

bool WriterLink::start()
{
    m_process = std::make_unique<QProcess>();
    m_process->setProgram(m_program);
    m_process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process->start(QIODevice::ReadWrite);
    QByteArray first;
    if (!m_process->waitForStarted(kReplyWaitMs)) {
        m_broken = writerWords(m_process->errorString());
        return false;
    }
    if (!readLine(first)) {
        m_broken = writerWords(QStringLiteral("программа записи не ответила"));
        return false;
    }
    if (first != writerprotocol::kReady) {
        const qsizetype blank = first.indexOf(' ');
        m_broken = writerWords(blank < 0 ? QString::fromUtf8(first)
                                         : QString::fromUtf8(first.sliced(blank + 1)));
        return false;
    }
    return true;
}

WriterLink::Reply WriterLink::send(QByteArrayView word, QByteArrayView data)
{
    if (m_broken.isEmpty() && !m_process && !start())
        return {false, m_broken};
    if (!m_broken.isEmpty())
        return {false, m_broken};

    QByteArray message = word.toByteArray();
    if (!data.isNull()) {
        message += ' ';
        message += data;
    }
    message += '\n';
    QByteArray answer;
    if (m_process->write(message) != message.size() ||
        !m_process->waitForBytesWritten(kReplyWaitMs) || !readLine(answer)) {
        m_broken = writerWords(QStringLiteral("программа записи не отвечает"));
        return {false, m_broken};
    }
    if (answer == writerprotocol::kOk)
        return {true, QString()};
    const qsizetype blank = answer.indexOf(' ');
    const QByteArrayView kind = blank < 0 ? QByteArrayView(answer) : answer.first(blank);
    const QString text = blank < 0 ? QString() : QString::fromUtf8(answer.sliced(blank + 1));
    // A file the system did not take is told in the system's words, as the trainer's own append
    // tells it.
    return {false, kind == writerprotocol::kError ? text : writerWords(text)};
}
