#pragma once

#include "exercise/appcontext.h"

class InstallKeyStore;
class QApplication;
class QString;

// The trainer's run once the application object is made: the sign-in window with the installation
// found through the key, then the windows it leads to, until the run ends. The journal's lines
// and the record's events go through recordWriter, the privileged record writer, unless it is
// empty. The program's status.
int runTrainer(QApplication& app, const InstallKeyStore& installKey, const StartOptions& start,
               const QString& recordWriter);
