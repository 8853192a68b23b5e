#pragma once

#include "app/Unit2.h"
#include "app/Unit5.h"
#include "app/appcontext.h"
#include "support/fakes.h"

#include <QLineEdit>
#include <QPushButton>

#include <memory>

// One run of the trainer for window tests: fakes for the boxes, the clock and the key, a
// temporary installation the key points at, and the exit status the program asked for.
struct TrainerRun
{
    TrainerRun()
    {
        key.value = {InstallKeyValue::State::Text, install.dir(), QString()};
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
    AppContext context{boxes, clock, key, [this](int status) { exitStatus = status; },
                       QStringLiteral("H:mm:ss")};
    std::unique_ptr<TLoginForm> login;
};
