#include "trainerrun.h"

#include "app/SpinEdit.h"
#include "app/Unit2.h"
#include "app/Unit5.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>

TrainerRun::TrainerRun(const InstallKeyStore& key)
    : m_context{boxes, clock, key, [this](int status) { m_exitStatus = status; },
                QStringLiteral("H:mm:ss")}
{
    create();
}

TrainerRun::TrainerRun(const QString& installDir)
    : m_context{boxes, clock, m_ownKey, [this](int status) { m_exitStatus = status; },
                QStringLiteral("H:mm:ss")}
{
    m_ownKey.value = {InstallKeyValue::State::Text, installDir, QString()};
    create();
}

TrainerRun::~TrainerRun() = default;

void TrainerRun::create()
{
    m_login = std::make_unique<TLoginForm>(m_context);
    m_started = m_login->FormCreate();
    if (m_started) {
        m_login->show();
        m_login->activateWindow();
    }
}

QLineEdit* TrainerRun::edit1() const
{
    return m_login->findChild<QLineEdit*>(QStringLiteral("Edit1"));
}

void TrainerRun::typeSurname(const QString& text)
{
    typeInto(edit1(), text);
}

void TrainerRun::pasteSurname(const QString& text)
{
    pasteInto(edit1(), text);
}

void TrainerRun::pressOk()
{
    QTest::mouseClick(m_login->findChild<QAbstractButton*>(QStringLiteral("Button1")),
                      Qt::LeftButton);
}

QWidget* TrainerRun::mainForm() const
{
    return m_context.MainForm;
}

QAbstractButton* TrainerRun::levelButton(int number) const
{
    return m_context.MainForm ? m_context.MainForm->findChild<QAbstractButton*>(
                                    QStringLiteral("RadioButton%1").arg(number))
                              : nullptr;
}

SpinEdit* TrainerRun::spinEdit1() const
{
    return m_context.MainForm
               ? m_context.MainForm->findChild<SpinEdit*>(QStringLiteral("SpinEdit1"))
               : nullptr;
}

QAbstractButton* TrainerRun::startButton() const
{
    return m_context.MainForm
               ? m_context.MainForm->findChild<QAbstractButton*>(QStringLiteral("Button1"))
               : nullptr;
}

void TrainerRun::pasteVariant(const QString& text)
{
    SpinEdit* box = spinEdit1();
    box->setFocus();
    box->selectAll();
    pasteInto(box, text);
}

void typeInto(QWidget* widget, const QString& text)
{
    // QTest::keyClicks knows Latin-1 keys only; a Cyrillic keyboard sends the letter as text.
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &press);
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &release);
    }
}

void pasteInto(QWidget* widget, const QString& text)
{
    QApplication::clipboard()->setText(text);
    QTest::keyClick(widget, Qt::Key_V, Qt::ControlModifier);
}
