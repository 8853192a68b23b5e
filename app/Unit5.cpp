#include "app/Unit5.h"

#include "app/Unit2.h"
#include "app/textrules.h"
#include "exercise/appcontext.h"
#include "journal/journallines.h"
#include "journal/messageboxes.h"
#include "journal/run.h"
#include "journal/windows1251.h"
#include "platform/installkey.h"
#include "ui/windowstyle.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QValidator>

#include <limits>

namespace {

// Lets into the surname only what the journal's code page can hold, so what the trainee types
// is what the teacher reads. A paste with any other character is refused whole.
class Windows1251Validator final : public QValidator
{
public:
    using QValidator::QValidator;
    State validate(QString& input, int&) const override
    {
        return isWindows1251(input) ? Acceptable : Invalid;
    }
};

// Refuses in the surname box, with the system beep, what Alt types there (see isAltCharacter).
class AltCharacterFilter final : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress || !isAltCharacter(*static_cast<QKeyEvent*>(event)))
            return false;
        QApplication::beep();
        return true;
    }
};

} // namespace

TLoginForm::TLoginForm(AppContext& context) : m_context(context)
{
    // The window's font first, so that its controls lay their text out once, in that font.
    setupTrainerWindow(this, QStringLiteral("LoginForm"), kApplicationTitle, 306, 65);
    move(346, 352);
    m_label1 = new QLabel(QStringLiteral("Введите свою фамилию:"), this);
    m_edit1 = new QLineEdit(this);
    m_button1 = new QPushButton(QStringLiteral("OK"), this);

    m_label1->setObjectName(QStringLiteral("Label1"));
    // The label takes the size of its text, as it did in the designer, in whatever font the
    // system gives.
    m_label1->move(16, 8);
    m_label1->adjustSize();
    // A screen reader names the edit box by its label.
    m_label1->setBuddy(m_edit1);
    m_edit1->setObjectName(QStringLiteral("Edit1"));
    m_edit1->setGeometry(16, 24, 185, 21);
    m_edit1->setValidator(new Windows1251Validator(m_edit1));
    m_edit1->installEventFilter(new AltCharacterFilter(m_edit1));
    // The box sets no length limit of its own: Qt's default of 32767 would cut a long paste.
    m_edit1->setMaxLength(std::numeric_limits<int>::max());
    m_button1->setObjectName(QStringLiteral("Button1"));
    m_button1->setGeometry(216, 24, 75, 25);
    m_button1->setDefault(true);
    setTabOrder(m_edit1, m_button1);

    connect(m_button1, &QPushButton::clicked, this, &TLoginForm::Button1Click);
    m_context.LoginForm = this;
}

TLoginForm::~TLoginForm()
{
    m_mainForm.reset();
    if (m_context.LoginForm == this)
        m_context.LoginForm = nullptr;
}

bool TLoginForm::FormCreate()
{
    const InstallKeyValue key = m_context.installKey.read();
    switch (key.state) {
    case InstallKeyValue::State::NotOpenable:
        m_context.boxes.show(QStringLiteral("Программа установлена некорректно."),
                             QStringLiteral("Ошибка"), BoxIcon::Error);
        return false;
    case InstallKeyValue::State::WrongKind:
        // Reported like any error inside a creation handler; creation goes on with no folder.
        m_context.boxes.show(key.errorText, kApplicationTitle, BoxIcon::Error);
        m_context.InstallDir.clear();
        return true;
    case InstallKeyValue::State::Text:
        m_context.InstallDir = key.text;
        return true;
    }
    return true;
}

const QString& TLoginForm::InstallDir() const
{
    return m_context.InstallDir;
}

void TLoginForm::FormActivate()
{
    m_edit1->setFocus(Qt::ActiveWindowFocusReason);
}

void TLoginForm::Button1Click()
{
    runGuarded(m_context.boxes, [this] {
        const QString surname = trimSurname(m_edit1->text());
        if (surname.isEmpty()) {
            m_context.boxes.show(QStringLiteral("Введите фамилию!"), QString(), BoxIcon::Warning);
            return;
        }
        m_surname = surname;
        hide();
        m_mainForm = std::make_unique<TMainForm>(m_context);
        m_mainForm->show();

        Run& run = *m_context.run;
        // Recorded also when a journal line fails: the run has begun all the same.
        const auto record = qScopeGuard([&run, this] {
            RunEvent event;
            event.kind = RunEventKind::SignIn;
            event.surname = m_surname;
            run.record(std::move(event));
        });
        run.ToLog(journalHeaderLines(m_surname));
    });
}

bool TLoginForm::event(QEvent* event)
{
    if (event->type() == QEvent::WindowActivate)
        FormActivate();
    return QWidget::event(event);
}

void TLoginForm::keyPressEvent(QKeyEvent* event)
{
    // Enter anywhere in the window presses the default button, as in a dialog.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        m_button1->click();
        return;
    }
    QWidget::keyPressEvent(event);
}

void TLoginForm::closeEvent(QCloseEvent* event)
{
    event->accept();
    m_context.exitProgram(0);
}
