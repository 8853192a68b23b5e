// The trainer's entry: finds the installation, then runs the sign-in window until the run ends.
#include "app/Unit5.h"
#include "exercise/appcontext.h"
#include "exercise/exercisefactory.h"
#include "journal/clock.h"
#include "journal/run.h"
#include "platform/installkey.h"
#include "platform/paths.h"
#include "ui/qtmessageboxes.h"
#include "ui/qttranslations.h"
#include "ui/windowstyle.h"

#include <QApplication>
#include <QLocale>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("brelion"));
    // Lets Wayland desktops match the windows to the installed desktop entry.
    QGuiApplication::setDesktopFileName(QStringLiteral("org.brelion.brelion2"));
    // The run ends when the sign-in window closes, not when the last window is hidden.
    QApplication::setQuitOnLastWindowClosed(false);
    setupTrainerApplication();
    installQtTranslations(app, QLocale::system());

    QtMessageBoxes boxes;
    SystemClock clock;
    const std::unique_ptr<InstallKeyStore> installKey = createSystemInstallKeyStore();
    AppContext context{boxes, clock, *installKey,
                       [](int status) { QCoreApplication::exit(status); }};
    Run run([&context] { return context.InstallDir; }, clock);
    if (const QString writer = installedRecordWriter(); !writer.isEmpty())
        run.useWriter(writer);
    context.run = &run;
    ExerciseWindowFactory exercises(context);
    context.exercises = &exercises;

    TLoginForm loginForm(context);
    if (!loginForm.FormCreate())
        return 1;
    loginForm.show();
    return QApplication::exec();
}
