// The trainer's entry: finds the installation, then runs the sign-in window until the run ends.
#include "app/Unit5.h"
#include "app/startoptions.h"
#include "exercise/appcontext.h"
#include "exercise/exercisefactory.h"
#include "journal/clock.h"
#include "platform/installkey.h"
#include "ui/qtmessageboxes.h"
#include "ui/qttranslations.h"
#include "ui/windowstyle.h"

#include <QApplication>
#include <QLocale>

#include <cstdio>

namespace {

void print(std::FILE* stream, const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stream);
    std::fflush(stream);
}

} // namespace

int main(int argc, char* argv[])
{
    // Read before the application object, which needs a display: a classroom tool that gives a
    // wrong command line learns it at once, with or without one.
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    const StartCommandLine commandLine = parseStartCommandLine(arguments);
    if (commandLine.help) {
        print(stdout, startUsage());
        return 0;
    }
    if (!commandLine.error.isEmpty()) {
        print(stderr,
              QStringLiteral("brelion: ") + commandLine.error + QLatin1Char('\n') + startUsage());
        return 2;
    }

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
    context.start = commandLine.options;
    ExerciseWindowFactory exercises(context);
    context.exercises = &exercises;

    TLoginForm loginForm(context);
    if (!loginForm.FormCreate())
        return 1;
    loginForm.show();
    return QApplication::exec();
}
