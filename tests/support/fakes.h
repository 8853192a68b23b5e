#pragma once

#include "journal/clock.h"
#include "journal/journal.h"
#include "journal/messageboxes.h"
#include "journal/windows1251.h"
#include "platform/installkey.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>

// A box as the program showed it.
struct ShownBox
{
    QString text;
    QString caption;
    BoxIcon icon;
    QStringList buttons = {}; // a question's two buttons; empty for an OK box
};

// Records every box and returns at once, as if the user had pressed OK. onShow, when set, runs
// while the box is "open", so a test can look at the windows at that moment. A question takes
// the next of answers (true for its first button) and, once they are used up, its second button,
// so that a test that gave too few answers ends rather than asks for ever.
class FakeMessageBoxes final : public MessageBoxes
{
public:
    void show(const QString& text, const QString& caption, BoxIcon icon) override;
    bool ask(const QString& text, const QString& caption, BoxIcon icon, const QString& first,
             const QString& second) override;

    QList<ShownBox> shown;
    std::function<void(const ShownBox&)> onShow;
    QList<bool> answers;
};

class FakeClock final : public Clock
{
public:
    QTime currentTime() const override { return time; }
    QTime time{9, 5, 7};
};

class FakeInstallKey final : public InstallKeyStore
{
public:
    InstallKeyValue read() const override { return value; }
    InstallKeyValue value;
};

// Records journal lines; fails, when asked to, from the failAt-th call on (counted from 0).
class RecordingJournal final : public JournalWriter
{
public:
    void ToLog(const QString& message) override;

    QStringList lines;
    int calls = 0;
    int failAt = -1;
};

// A temporary installation folder with a journal in it.
class TempInstall final
{
public:
    TempInstall();
    QString dir() const { return m_dir.path(); }
    QString journalPath() const;
    QByteArray journalBytes() const;
    // The journal's lines decoded from Windows-1251, each without its CR LF.
    QStringList journalLines() const;
    // The journal's messages: its lines without " //" and the time.
    QStringList journalMessages() const;

private:
    QTemporaryDir m_dir;
};

class QWidget;

// True when the tests run on Windows (or under Wine).
bool onWindows();

// The system's path separator as a pupil sees it in the program's messages, from Qt's view of the
// system rather than the program's own.
QString nativeSeparator();

// The system's words for an error, given its code on POSIX systems (errno) and on Windows.
QString systemWords(int posixCode, int windowsCode);
constexpr int kWindowsPathNotFound = 3; // ERROR_PATH_NOT_FOUND
constexpr int kWindowsAccessDenied = 5; // ERROR_ACCESS_DENIED

// Types text into a widget key by key, as a keyboard would; unlike QTest::keyClicks it also takes
// characters outside ASCII. A surrogate pair goes as one key.
void typeText(QWidget* widget, const QString& text);
