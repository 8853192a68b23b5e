#include "app/Unit2.h"

#include "app/SpinEdit.h"
#include "app/textrules.h"
#include "exercise/appcontext.h"
#include "journal/journallines.h"
#include "journal/messageboxes.h"
#include "journal/run.h"
#include "ui/clickarea.h"
#include "ui/windowstyle.h"

#include <QCloseEvent>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>

namespace {

QRadioButton* makeLevelButton(QGroupBox* box, const char* name, const QString& caption, int top)
{
    auto* button = new QRadioButton(caption, box);
    button->setObjectName(QLatin1String(name));
    button->setGeometry(16, top, 113, 17);
    // One level is the group's Tab stop (see makeLevelTabStop); Qt moves it to whichever level
    // takes the focus.
    button->setFocusPolicy(Qt::ClickFocus);
    return button;
}

} // namespace

TMainForm::TMainForm(AppContext& context)
    : m_context(context), m_image1(new ClickArea(this)),
      m_groupBox1(new QGroupBox(QStringLiteral("Уровень:"), this)),
      m_radioButton1(makeLevelButton(m_groupBox1, "RadioButton1", levelName(Level::Easy), 24)),
      m_radioButton2(makeLevelButton(m_groupBox1, "RadioButton2", levelName(Level::Medium), 48)),
      m_radioButton3(makeLevelButton(m_groupBox1, "RadioButton3", levelName(Level::Hard), 72)),
      m_groupBox2(new QGroupBox(QStringLiteral("Вариант:"), this)),
      m_spinEdit1(new SpinEdit(m_groupBox2)),
      m_button1(new QPushButton(QStringLiteral("Начать"), this))
{
    setupTrainerWindow(this, QStringLiteral("MainForm"), QStringLiteral("Brelion v2.0"), 186, 245);

    m_image1->setObjectName(QStringLiteral("Image1"));
    m_image1->setGeometry(168, 0, 17, 9);
    m_groupBox1->setObjectName(QStringLiteral("GroupBox1"));
    m_groupBox1->setGeometry(8, 16, 169, 105);
    m_groupBox2->setObjectName(QStringLiteral("GroupBox2"));
    m_groupBox2->setGeometry(8, 128, 169, 65);
    m_spinEdit1->setObjectName(QStringLiteral("SpinEdit1"));
    m_spinEdit1->setGeometry(40, 24, 89, 22);
    m_button1->setObjectName(QStringLiteral("Button1"));
    m_button1->setGeometry(56, 208, 81, 25);
    m_button1->setEnabled(false);
    m_button1->setAutoDefault(false);

    setTabOrder(m_radioButton1, m_radioButton2);
    setTabOrder(m_radioButton2, m_radioButton3);
    setTabOrder(m_radioButton3, m_spinEdit1);
    setTabOrder(m_spinEdit1, m_button1);

    makeLevelTabStop(m_radioButton1);

    connect(m_radioButton1, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            RadioButton1Click();
    });
    connect(m_radioButton2, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            RadioButton2Click();
    });
    connect(m_radioButton3, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            RadioButton3Click();
    });
    connect(m_button1, &QPushButton::clicked, this, &TMainForm::Button1Click);
    connect(m_image1, &ClickArea::doubleClicked, this, &TMainForm::Image1DblClick);

    m_context.MainForm = this;
    m_context.returnWindow = this;
    applyStartOptions();
}

// Tab reaches the levels through one button: the selected level, or the first while none is
// selected, so that a pupil without a mouse can choose one. The focus alone selects nothing:
// Space or an arrow key does.
void TMainForm::makeLevelTabStop(QRadioButton* stop)
{
    for (QRadioButton* button : {m_radioButton1, m_radioButton2, m_radioButton3})
        button->setFocusPolicy(button == stop ? Qt::StrongFocus : Qt::ClickFocus);
}

// The level chosen by the command line is selected as a click would select it, and is the group's
// Tab stop as a clicked level is.
void TMainForm::applyStartOptions()
{
    const StartOptions& start = m_context.start;
    if (start.variant)
        m_spinEdit1->setText(QString::number(*start.variant));
    if (!start.level)
        return;
    QRadioButton* const buttons[] = {m_radioButton1, m_radioButton2, m_radioButton3};
    static_assert(std::size(buttons) == kLevelCount);
    QRadioButton* chosen = buttons[levelIndex(*start.level)];
    chosen->setChecked(true);
    makeLevelTabStop(chosen);
}

TMainForm::~TMainForm()
{
    if (m_context.MainForm == this)
        m_context.MainForm = nullptr;
    if (m_context.returnWindow == this)
        m_context.returnWindow = nullptr;
}

void TMainForm::comeBack()
{
    show();
    raise();
    activateWindow();
}

static_assert(kLevelCount == 3, "the level window has one radio button for each level");

std::optional<Level> TMainForm::selectedLevel() const
{
    if (m_radioButton1->isChecked())
        return Level::Easy;
    if (m_radioButton2->isChecked())
        return Level::Medium;
    if (m_radioButton3->isChecked())
        return Level::Hard;
    return std::nullopt;
}

void TMainForm::Button1Click()
{
    const std::optional<Level> level = selectedLevel();
    if (!level)
        return;
    // Clicks that the window system queued before this window was hidden (a double click, a
    // trainee pressing twice) reach the button afterwards; they must not open a second window.
    if (m_exercise && m_exercise->isVisible())
        return;
    runGuarded(m_context.boxes, [this, level = *level] {
        Run& run = *m_context.run;
        // Clicking the button has moved the focus out of the box already; applying the rule
        // here as well keeps the exercise's variant among the level's however the click came.
        m_spinEdit1->applyLeavingRule();
        const qint32 variant = clampVariant(m_spinEdit1->value());

        if (m_context.exercises) {
            QWidget* window = m_context.exercises->create(level, variant);
            if (!window)
                return; // the picture could not be loaded: the program is ending
            m_exercise = window;
            window->show();
            window->raise();
            window->activateWindow();
            hide();
        }
        // Recorded also when a journal line fails: the exercise has begun all the same.
        const auto record = qScopeGuard([&run, level, variant] {
            RunEvent event;
            event.kind = RunEventKind::Start;
            event.level = level;
            event.variant = variant;
            run.record(std::move(event));
        });
        run.ToLog(QStringList{journalLevelLine(level), journalVariantLine(variant)});
    });
}

void TMainForm::RadioButton1Click()
{
    m_button1->setEnabled(true);
}

void TMainForm::RadioButton2Click()
{
    m_button1->setEnabled(true);
}

void TMainForm::RadioButton3Click()
{
    m_button1->setEnabled(true);
}

void TMainForm::FormCloseQuery()
{
    if (m_context.LoginForm)
        m_context.LoginForm->close();
}

void TMainForm::Image1DblClick()
{
    m_context.boxes.show(
        QStringLiteral(
            "Brelion 2.0 — тренажёр чтения логических схем. Разработчики: команда Brelion."),
        QStringLiteral("About..."), BoxIcon::None);
}

void TMainForm::showEvent(QShowEvent* event)
{
    if (!m_shownBefore) {
        m_shownBefore = true;
        // Centred the first time; Qt keeps the place when the window is shown again.
        centreOnScreen(this);
        m_spinEdit1->setFocus(Qt::OtherFocusReason);
        m_spinEdit1->selectAll();
    }
    QWidget::showEvent(event);
}

void TMainForm::closeEvent(QCloseEvent* event)
{
    FormCloseQuery();
    event->accept();
}
