#include "app/trainer.h"

#include "app/Unit5.h"
#include "app/runend.h"
#include "exercise/exercisefactory.h"
#include "journal/clock.h"
#include "journal/run.h"
#include "platform/installkey.h"
#include "ui/qtmessageboxes.h"
#include "ui/qttranslations.h"
#include "ui/windowstyle.h"

#include <QApplication>
#include <QLocale>
#include <QSessionManager>

int runTrainer(QApplication& app, const InstallKeyStore& installKey, const StartOptions& start,
               const QString& recordWriter)
{
    QApplication::setApplicationName(QStringLiteral("brelion"));
    // Lets Wayland desktops match the windows to the installed desktop entry.
    QGuiApplication::setDesktopFileName(QStringLiteral("org.brelion.brelion2"));
    // The run ends when the sign-in window closes, not when the last window is hidden.
    QApplication::setQuitOnLastWindowClosed(false);
    setupTrainerApplication();
    installQtTranslations(app, QLocale::system());

    QtMessageBoxes boxes;
    SystemClock clock;
    AppContext context{boxes, clock, installKey,
                       [](int status) { QCoreApplication::exit(status); }};
    Run run([&context] { return context.InstallDir; }, clock);
    if (!recordWriter.isEmpty())
        run.useWriter(recordWriter);
    context.run = &run;
    context.start = start;
    ExerciseWindowFactory exercises(context);
    context.exercises = &exercises;

    // A session that ends (logout, shutdown) may stop the program without its windows closing:
    // the kept lines are tried then, with the pupil asked where the session lets the program.
    QObject::connect(&app, &QGuiApplication::commitDataRequest, &app,
                     [&run, &boxes](QSessionManager& manager) {
                         const bool mayAsk = manager.allowsInteraction();
                         writeKeptLinesAtEnd(run, boxes, mayAsk);
                         if (mayAsk)
                             manager.release();
                     });

    TLoginForm loginForm(context);
    if (!loginForm.FormCreate())
        return 1;
    loginForm.show();
    const int status = QApplication::exec();
    writeKeptLinesAtEnd(run, boxes);
    return status;
}
