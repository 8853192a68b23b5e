// Appends lines to a journal through the trainer's own writer:
//   journal_writer INSTALL_DIR TAG COUNT [wait]
// writes COUNT lines "TAG N" (N = 0 .. COUNT-1) and exits 0, or 1 on the first failed line.
// COUNT 0 writes until the process is killed. With "wait" it first waits for one byte on standard
// input, so that a test can start all its writers and then let them go at once, and says
// "writing" on standard output before its first line.
#include "journal/clock.h"
#include "journal/journal.h"
#include "journal/messageboxes.h"

#include <QCoreApplication>
#include <QTextStream>

#include <cstdio>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 4 && !(args.size() == 5 && args.at(4) == QLatin1String("wait")))
        return 2;
    const QString installDir = args.at(1);
    const QString tag = args.at(2);
    const qint64 count = args.at(3).toLongLong();

    if (args.size() == 5) {
        if (std::fgetc(stdin) == EOF)
            return 2;
        std::fputs("writing\n", stdout);
        std::fflush(stdout);
    }

    SystemClock clock;
    Journal journal([installDir] { return installDir; }, clock, QStringLiteral("HH:mm:ss"));
    try {
        for (qint64 i = 0; count == 0 || i < count; ++i)
            journal.ToLog(tag + QLatin1Char(' ') + QString::number(i));
    } catch (const IoError& error) {
        QTextStream(stderr) << error.text() << '\n';
        return 1;
    }
    return 0;
}
