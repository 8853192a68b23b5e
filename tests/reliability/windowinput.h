#pragma once

#include <QApplication>
#include <QClipboard>
#include <QTest>
#include <QWidget>

// Puts text on the clipboard and presses Ctrl+V in the widget, as a pupil pastes from elsewhere.
inline void pasteInto(QWidget* widget, const QString& text)
{
    QApplication::clipboard()->setText(text);
    QTest::keyClick(widget, Qt::Key_V, Qt::ControlModifier);
}
