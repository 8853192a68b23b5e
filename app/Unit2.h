#pragma once

#include "exercise/appcontext.h"
#include "journal/level.h"

#include <QPoint>
#include <QPointer>
#include <QWidget>

#include <optional>

class ClickArea;
class QGroupBox;
class QPushButton;
class QRadioButton;
class SpinEdit;

// The level and variant window: the trainee picks a level and a variant and starts an exercise.
class TMainForm final : public QWidget, public ReturnWindow
{
    Q_OBJECT

public:
    explicit TMainForm(AppContext& context);
    ~TMainForm() override;

    void comeBack() override;

    void Button1Click();
    void RadioButton1Click();
    void RadioButton2Click();
    void RadioButton3Click();
    void FormCloseQuery();
    void Image1DblClick();

    // The level selected now, if any.
    std::optional<Level> selectedLevel() const;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void applyStartOptions();
    void makeLevelTabStop(QRadioButton* stop);

    AppContext& m_context;
    ClickArea* m_image1;
    QGroupBox* m_groupBox1;
    QRadioButton* m_radioButton1;
    QRadioButton* m_radioButton2;
    QRadioButton* m_radioButton3;
    QGroupBox* m_groupBox2;
    SpinEdit* m_spinEdit1;
    QPushButton* m_button1;
    // The exercise window this window opened last; "Начать" does nothing while it is open.
    QPointer<QWidget> m_exercise;
    bool m_shownBefore = false;
};
