// The trainer as the pupil gets it, on the installation that the key file named first on the
// command line points at: the end-to-end tests cannot write the system's own key.
#include "app/trainer.h"
#include "platform/keyfile.h"

#include <QApplication>
#include <QFile>

#include <cstdio>

int main(int argc, char* argv[])
{
    if (argc < 2) {
        std::fputs("usage: keyboard_trainer KEY_FILE\n", stderr);
        return 2;
    }
    const KeyFile key(QFile::decodeName(argv[1]));
    QApplication app(argc, argv);
    // The lines appended here, never through an installed record writer.
    return runTrainer(app, key, {}, QString());
}
