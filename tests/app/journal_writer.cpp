// Appends lines to a journal through the trainer's own writer:
//   journal_writer INSTALL_DIR TAG COUNT
// writes COUNT lines "TAG N" (N = 0 .. COUNT-1) and exits 0, or 1 on the first failed line.
#include "app/clock.h"
#include "app/journal.h"
#include "app/messageboxes.h"

#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 4)
        return 2;
    const QString installDir = args.at(1);
    const QString tag = args.at(2);
    const int count = args.at(3).toInt();

    SystemClock clock;
    Journal journal([installDir] { return installDir; }, clock, QStringLiteral("HH:mm:ss"));
    try {
        for (int i = 0; i < count; ++i)
            journal.ToLog(tag + QLatin1Char(' ') + QString::number(i));
    } catch (const IoError& error) {
        QTextStream(stderr) << error.text() << '\n';
        return 1;
    }
    return 0;
}
