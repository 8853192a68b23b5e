#pragma once

#include "exercise/appcontext.h"

class InstallKeyStore;
class QApplication;

// The trainer's run once the application object is made: the sign-in window with the installation
// found through the key, then the windows it leads to, until the run ends. The program's status.
int runTrainer(QApplication& app, const InstallKeyStore& installKey, const StartOptions& start);
