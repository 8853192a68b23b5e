#include "support/fakes.h"

#include "platform/fileappend.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QOperatingSystemVersion>
#include <QWidget>

void FakeMessageBoxes::show(const QString& text, const QString& caption, BoxIcon icon)
{
    shown.append({text, caption, icon});
    if (onShow)
        onShow(shown.last());
}

bool FakeMessageBoxes::ask(const QString& text, const QString& caption, BoxIcon icon,
                           const QString& first, const QString& second)
{
    shown.append({text, caption, icon, {first, second}});
    if (onShow)
        onShow(shown.last());
    return !answers.isEmpty() && answers.takeFirst();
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

QString nativeSeparator()
{
    return QString(QDir::separator());
}

bool onWindows()
{
    return QOperatingSystemVersion::currentType() == QOperatingSystemVersion::Windows;
}

QString systemWords(int posixCode, int windowsCode)
{
    return systemErrorText(onWindows() ? windowsCode : posixCode);
}

void typeText(QWidget* widget, const QString& text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        QString key(text.at(i));
        if (text.at(i).isHighSurrogate() && i + 1 < text.size())
            key += text.at(++i);
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, key);
        QCoreApplication::sendEvent(widget, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, key);
        QCoreApplication::sendEvent(widget, &release);
    }
}
