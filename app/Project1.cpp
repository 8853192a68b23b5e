// The trainer's entry: reads the command line, then runs the trainer on the installation that the
// system's key names.
#include "app/startoptions.h"
#include "app/trainer.h"
#include "platform/installkey.h"
#include "platform/paths.h"

#include <QApplication>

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
    const std::unique_ptr<InstallKeyStore> installKey = createSystemInstallKeyStore();
    // The privileged record writer where the package installed one, else the trainer appends.
    return runTrainer(app, *installKey, commandLine.options, installedRecordWriter());
}
