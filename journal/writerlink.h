#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <memory>

class QProcess;

// The trainer's end of the privileged record writer (app/writerprotocol.h): one writer process
// for the run, started at the first message, one message and its reply at a time. A writer that
// does not start, refuses to run or stops answering fails every later message with its reason.
class WriterLink final
{
public:
    explicit WriterLink(QString program);
    ~WriterLink();
    WriterLink(const WriterLink&) = delete;
    WriterLink& operator=(const WriterLink&) = delete;

    struct Reply
    {
        bool ok = false;
        QString text; // why not, in words for the pupil's box
    };

    Reply send(QByteArrayView word, QByteArrayView data);

private:
    bool start();
    // The next line from the writer, without its LF; false when none came.
    bool readLine(QByteArray& line);

    QString m_program;
    std::unique_ptr<QProcess> m_process;
    QString m_broken; // set once the writer cannot be used
};
