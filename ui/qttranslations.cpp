#include "ui/qttranslations.h"

#include "platform/paths.h"

#include <QCoreApplication>
#include <QLocale>
#include <QTranslator>

QTranslator* installQtTranslations(QCoreApplication& app, const QLocale& locale)
{
    auto* translator = new QTranslator(&app);
    // "qt_ru.qm" gathers the catalogues of every Qt module in the language.
    if (!translator->load(locale, QStringLiteral("qt"), QStringLiteral("_"), qtTranslationsDir()) ||
        !QCoreApplication::installTranslator(translator)) {
        delete translator;
        return nullptr;
    }
    return translator;
}
