#include "support/fakes.h"

#include <QFile>
#include <QStringDecoder>

void FakeMessageBoxes::show(const QString& text, const QString& caption, BoxIcon icon)
{
    shown.append({text, caption, icon});
    if (onShow)
        onShow(shown.last());
}

void RecordingJournal::ToLog(const QString& message)
{
    const int call = calls++;
    if (failAt >= 0 && call >= failAt)
        throw IoError(QStringLiteral("Permission denied"));
    lines.append(message);
}

TempInstall::TempInstall() = default;

QString TempInstall::journalPath() const
{
    return Journal::pathFor(dir());
}

QByteArray TempInstall::journalBytes() const
{
    QFile file(journalPath());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

QStringList TempInstall::journalLines() const
{
    QStringList lines = decodeWindows1251(journalBytes()).split(QStringLiteral("\r\n"));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

QStringList TempInstall::journalMessages() const
{
    QStringList messages;
    for (const QString& line : journalLines())
        messages.append(line.left(line.lastIndexOf(QStringLiteral(" //"))));
    return messages;
}

QString decodeWindows1251(const QByteArray& bytes)
{
    QStringDecoder decoder("windows-1251");
    return decoder.decode(bytes);
}
