#pragma once

class QCoreApplication;
class QLocale;
class QTranslator;

// Installs Qt's own texts in the locale's language (the edit boxes' context menu, the file
// dialogs, the standard buttons), from qtTranslationsDir(): on Debian the package
// qt6-translations-l10n, on Windows the program's own folder. Returns the installed translator,
// owned by app, or nullptr when Qt has no texts for that language.
QTranslator* installQtTranslations(QCoreApplication& app, const QLocale& locale);
