#pragma once

#include "app/appcontext.h"
#include "support/fakes.h"

#include <QString>

#include <memory>
#include <optional>

class QAbstractButton;
class QLineEdit;
class SpinEdit;
class TLoginForm;

// One run of the trainer as a pupil meets it: the sign-in window created and shown on a given
// installation key, every box answered by FakeMessageBoxes, the clock at 9:05:07 and the journal
// time format "H:mm:ss".
class TrainerRun final
{
public:
    explicit TrainerRun(const InstallKeyStore& key);
    explicit TrainerRun(const QString& installDir);
    ~TrainerRun();

    // False when the installation lookup ended the program.
    bool started() const { return m_started; }
    std::optional<int> exitStatus() const { return m_exitStatus; }

    TLoginForm& login() { return *m_login; }
    QLineEdit* edit1() const;
    // Types text into Edit1 key by key.
    void typeSurname(const QString& text);
    // Pastes text into Edit1 with Ctrl+V, as a pupil pastes from elsewhere.
    void pasteSurname(const QString& text);
    void pressOk();

    // The level and variant window's controls; nullptr before sign-in.
    QWidget* mainForm() const;
    QAbstractButton* levelButton(int number) const; // RadioButton1..3
    SpinEdit* spinEdit1() const;
    QAbstractButton* startButton() const;
    void pasteVariant(const QString& text);

    FakeMessageBoxes boxes;
    FakeClock clock;

private:
    void create();

    FakeInstallKey m_ownKey;
    AppContext m_context;
    std::unique_ptr<TLoginForm> m_login;
    bool m_started = false;
    std::optional<int> m_exitStatus;
};

// Types text into the widget character by character, as a keyboard of any layout does.
void typeInto(QWidget* widget, const QString& text);

// Puts text on the clipboard and presses Ctrl+V in the widget.
void pasteInto(QWidget* widget, const QString& text);
