#pragma once

#include "app/SpinEdit.h"
#include "journal/level.h"

#include <QPushButton>
#include <QRadioButton>
#include <QString>
#include <QTest>
#include <QWidget>

// The radio button of a level in the level and variant window.
inline const char* levelRadioName(Level level)
{
    switch (level) {
    case Level::Easy:
        return "RadioButton1";
    case Level::Medium:
        return "RadioButton2";
    case Level::Hard:
        break;
    }
    return "RadioButton3";
}

// Picks the level in the level and variant window and puts the text into its variant box, as a
// trainee would; returns "Начать", not yet pressed. nullptr when the window or one of the controls
// is missing.
inline QPushButton* chooseExercise(QWidget* levelWindow, Level level, const QString& variant)
{
    if (!levelWindow)
        return nullptr;
    auto* radio = levelWindow->findChild<QRadioButton*>(QLatin1String(levelRadioName(level)));
    auto* spin = levelWindow->findChild<SpinEdit*>(QStringLiteral("SpinEdit1"));
    auto* start = levelWindow->findChild<QPushButton*>(QStringLiteral("Button1"));
    if (!radio || !spin || !start)
        return nullptr;
    QTest::mouseClick(radio, Qt::LeftButton);
    spin->setText(variant);
    return start;
}

// The same, then a click on "Начать"; false when the window or one of the controls is missing.
inline bool startExercise(QWidget* levelWindow, Level level, const QString& variant)
{
    QPushButton* start = chooseExercise(levelWindow, level, variant);
    if (!start)
        return false;
    QTest::mouseClick(start, Qt::LeftButton);
    return true;
}
