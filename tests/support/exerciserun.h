#pragma once

#include "app/SpinEdit.h"
#include "exercise/exercisefactory.h"
#include "support/signin.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QToolButton>

// What the exercise windows' tests share: the trainer from sign-in on with the real exercise
// windows, and the controls of a window by cell.

// Every pixel tells where it came from, so a grab shows any shift or scaling.
inline QRgb patternAt(int x, int y)
{
    return qRgb(x % 256, y % 256, 40 + 100 * (x / 256) + 50 * (y / 256));
}

inline QImage patternImage(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, patternAt(x, y));
    }
    return image;
}

// The trainer from sign-in on, with the real exercise windows.
struct ExerciseRun : TrainerRun
{
    ExerciseRun() { context.exercises = &factory; }

    QString picturePath(Level level, int variant) const
    {
        return install.dir() + QLatin1Char('/') + pictureRelative(level, variant);
    }

    // The helpers say whether they did their part; the caller checks, so that a failure stops
    // the test there instead of leaving it to run on into a missing window.
    bool writePicture(Level level, int variant, const QImage& image = patternImage(40, 30))
    {
        const QString path = picturePath(level, variant);
        return QDir().mkpath(QFileInfo(path).path()) && image.save(path, "BMP");
    }

    bool writePictureBytes(Level level, int variant, const QByteArray& bytes)
    {
        const QString path = picturePath(level, variant);
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
    }

    QStringList exerciseLines() const { return install.journalMessages().mid(4); }

    ExerciseWindowFactory factory{context};
};

template <typename T> T* child(QWidget* window, const QString& name)
{
    T* found = window->findChild<T*>(name);
    if (!found)
        qWarning("no control %s", qPrintable(name));
    return found;
}

inline QToolButton* answerButton(QWidget* window, int cell, QChar digit)
{
    const int number = 2 * cell + (digit == QLatin1Char('1') ? 1 : 2);
    return child<QToolButton>(window, QStringLiteral("SpeedButton%1").arg(number));
}

// The cell label of a cell: the numbering goes on after the input labels.
inline QLabel* cellLabel(QWidget* window, Level level, int cell)
{
    const int first = rowCount(level) * inputCount(level) + 1;
    return child<QLabel>(window, QStringLiteral("Label%1").arg(first + cell));
}

inline void answerAll(QWidget* window, const QString& digits)
{
    for (int cell = 0; cell < digits.size(); ++cell)
        QTest::mouseClick(answerButton(window, cell, digits.at(cell)), Qt::LeftButton);
}

inline bool isRed(const QLabel* label)
{
    return label->palette().color(QPalette::WindowText) == QColor(255, 0, 0);
}

// Lets a released window go, as the event loop would.
inline void flushDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
