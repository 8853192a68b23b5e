// Appends numbered lines to a journal through the program's own Journal, for the tests that run
// several writers at once or kill one in the middle of its work.
//
//   journal_writer INSTALLDIR WRITER COUNT
//
// Waits for one byte on standard input before the first line, so that a test can start all its
// writers first and then let them go at the same moment, and says "writing" on standard output
// once it has begun. COUNT 0 writes until the process is killed.
#include "app/clock.h"
#include "app/journal.h"
#include "app/messageboxes.h"
#include "journalline.h"

#include <QCoreApplication>

#include <cstdio>
#include <unistd.h>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 4) {
        std::fprintf(stderr, "usage: journal_writer INSTALLDIR WRITER COUNT\n");
        return 64;
    }
    const QString installDir = args.at(1);
    const int writer = args.at(2).toInt();
    const qint64 count = args.at(3).toLongLong();

    SystemClock clock;
    Journal journal([installDir] { return installDir; }, clock, kWriterTimeFormat);

    char go = 0;
    if (::read(STDIN_FILENO, &go, 1) != 1)
        return 65;
    std::fputs("writing\n", stdout);
    std::fflush(stdout);

    try {
        for (qint64 i = 0; count == 0 || i < count; ++i)
            journal.ToLog(writerMessage(writer, i));
    } catch (const IoError& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    return 0;
}
