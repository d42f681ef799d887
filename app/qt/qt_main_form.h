// SPDX-License-Identifier: MIT
// Purpose: the Qt view of the main window TMForm on Linux: its widgets, its events, the X11 re-hosting.
#pragma once

#include "app/form/main_form.h"

#include <QWidget>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

class QLabel;
class QPushButton;
class QWindow;

namespace enlazio {

class GradientPanel;
class HostWatch;

class TMForm : public QWidget, public FormView {
    Q_OBJECT
public:
    // arguments: the program's arguments as the user typed them, without the program name.
    TMForm(Desktop& desktop, std::vector<std::string> arguments, QWidget* parent = nullptr);
    ~TMForm() override;

    MainForm& form() { return m_form; }
    const RunState& runState() const { return m_form.runState(); }
    static std::filesystem::path settingsFile() { return MainForm::settingsFile(); }
    bool isClosed() const { return m_form.isClosed(); }

    void setVisible(bool visible) override;

    void embedInto(std::uint32_t hostWindow) override;
    void closeWindow() override;

Q_SIGNALS:
    // The window has closed for good, or vanished with the host's; the program ends with it.
    void programEnded();

protected:
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    void buildWindow();
    void placeCentred();
    void followContrast();
    void endWithHost();

    MainForm m_form;
    std::unique_ptr<QWindow> m_host;
    std::unique_ptr<HostWatch> m_hostWatch;
    bool m_shownOnce = false;

    GradientPanel* m_draw3D1 = nullptr;
    GradientPanel* m_draw3D2 = nullptr;
    GradientPanel* m_draw3D3 = nullptr;
    QLabel* m_label1 = nullptr;
    QLabel* m_label3 = nullptr;
    QLabel* m_label4 = nullptr;
    QPushButton* m_bExportar = nullptr;
    QPushButton* m_bImportar = nullptr;
    QPushButton* m_bClose = nullptr;
    QPushButton* m_button1 = nullptr;
};

} // namespace enlazio
