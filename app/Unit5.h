#pragma once

#include <QString>
#include <QWidget>

#include <memory>

struct AppContext;
class QLabel;
class QLineEdit;
class QPushButton;
class TMainForm;

// The sign-in window: finds the installation, takes the trainee's surname and hands over to the
// level and variant window. It stays alive, hidden, for the whole run; closing it ends the program.
class TLoginForm final : public QWidget
{
    Q_OBJECT

public:
    explicit TLoginForm(AppContext& context);
    ~TLoginForm() override;

    // The installation lookup. False when the installation is broken: the box has been shown
    // and the program must end.
    bool FormCreate();
    void FormActivate();
    void Button1Click();

    const QString& InstallDir() const;
    const QString& Surname() const { return m_surname; }

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    AppContext& m_context;
    QLabel* m_label1 = nullptr;
    QLineEdit* m_edit1 = nullptr;
    QPushButton* m_button1 = nullptr;
    std::unique_ptr<TMainForm> m_mainForm;
    QString m_surname;
};
