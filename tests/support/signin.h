#pragma once

#include "app/Unit2.h"
#include "app/Unit5.h"
#include "exercise/appcontext.h"
#include "journal/run.h"
#include "support/fakes.h"
#include "support/startexercise.h"

#include <QLineEdit>
#include <QPushButton>

#include <memory>

// Where a level's picture of a variant lies below the installation folder, written out by hand
// so that a test does not take the program's own path rule on trust.
inline QString pictureRelative(Level level, int variant)
{
    const QString n = QString::number(levelIndex(level) + 1);
    return QStringLiteral("SC%1/sc%1%2.bmp").arg(n).arg(variant);
}

// One run of the trainer for window tests: fakes for the boxes, the clock and the key, a
// temporary installation the key points at, and the exit status the program asked for.
struct TrainerRun
{
    TrainerRun()
    {
        key.value = {InstallKeyValue::State::Text, install.dir(), QString()};
        context.run = &run;
    }

    // Creates the sign-in window and runs its installation lookup.
    bool create()
    {
        login = std::make_unique<TLoginForm>(context);
        return login->FormCreate();
    }

    // Shows the sign-in window and signs in with the surname; returns the level window.
    TMainForm* signIn(const QString& surname = QStringLiteral("Примеров"))
    {
        if (!login && !create())
            return nullptr;
        login->show();
        login->findChild<QLineEdit*>(QStringLiteral("Edit1"))->setText(surname);
        login->findChild<QPushButton*>(QStringLiteral("Button1"))->click();
        return context.MainForm;
    }

    FakeMessageBoxes boxes;
    FakeClock clock;
    FakeInstallKey key;
    TempInstall install;
    int exitStatus = -1;
    AppContext context{boxes, clock, key, [this](int status) { exitStatus = status; }};
    Run run{[this] { return context.InstallDir; }, clock, QStringLiteral("H:mm:ss")};
    std::unique_ptr<TLoginForm> login;
};
