// SPDX-License-Identifier: MIT
// Purpose: the desktop layer of the real window: Qt's dialogs, the override cursor, our INI writer, the help viewer, the browser.
#pragma once

#include "app/form/desktop.h"

#include <QPointer>
#include <QWidget>

class QWindow;

class QCoreApplication;

namespace enlazio {

class QtDesktop : public Desktop {
public:
    QtDesktop() = default;
    ~QtDesktop() override;

    // Dialogs are centred on this window while it is a top-level one.
    void setMainWindow(QWidget* window) { m_mainWindow = window; }

    bool executeOpenDialog(OpenDialogSettings& dialog) override;
    using Desktop::showMessage;
    void showMessage(const std::string& text, const std::string& details) override;
    bool showMessageOffering(const std::string& text, const std::string& details, const std::string& offer) override;
    void showFailure(const std::string& text) override;
    void setCursor(AppCursor cursor) override;
    void writeProfileInteger(const std::filesystem::path& file, const std::string& section, const std::string& key,
                             std::int32_t value) override;
    void showHelp(const std::string& windowsHelpFile, HelpCommand command, int context) override;
    bool canShowHostHelp() override;
    bool openInBrowser(const std::string& url) override;

private:
    QWindow* hostWindow() const;
    QWidget* dialogParent() const;
    void keepAboveHost(QWidget& dialog) const;
    void activateEmbedded() const;
    // True when the offer's button (when there is one) was pressed.
    bool runMessageBox(int icon, const QString& text, const QString& details = {}, const QString& offer = {});

    QPointer<QWidget> m_mainWindow;
    bool m_hourGlass = false;
};

// Loads Qt's own Spanish texts (file dialog, standard buttons) from Qt's translations
// folder and makes Spanish the default locale. False when the translations are missing.
bool installSpanishTranslations(QCoreApplication& app);

} // namespace enlazio
