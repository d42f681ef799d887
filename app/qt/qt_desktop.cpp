// SPDX-License-Identifier: MIT
// Purpose: the desktop layer of the real window: Qt's dialogs, the override cursor, our INI writer, the help viewer, the browser.
#include "app/qt/qt_desktop.h"

#include "app/form/ini_file.h"
#include "app/qt/help_viewer.h"
#include "platform/windows_paths.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QTextEdit>
#include <QTimer>
#include <QTranslator>
#include <QUrl>
#include <QWindow>

namespace enlazio {

QtDesktop::~QtDesktop()
{
    if (m_hourGlass)
        QApplication::restoreOverrideCursor();
}

// The host program's window when the window is embedded in it, else nullptr.
QWindow* QtDesktop::hostWindow() const
{
    if (m_mainWindow == nullptr || m_mainWindow->windowHandle() == nullptr)
        return nullptr;
    return m_mainWindow->windowHandle()->parent();
}

QWidget* QtDesktop::dialogParent() const
{
    // Embedded, the window lives inside another program's window; a dialog made
    // transient for it would be refused, so dialogs then stand on their own.
    if (m_mainWindow == nullptr || hostWindow() != nullptr)
        return nullptr;
    return m_mainWindow;
}

void QtDesktop::keepAboveHost(QWidget& dialog) const
{
    // Embedded, a dialog stands on its own; made transient for the host's window, the
    // window manager keeps it above the host program.
    QWindow* host = hostWindow();
    if (host == nullptr || dialog.parentWidget() != nullptr)
        return;
    dialog.winId();
    dialog.windowHandle()->setTransientParent(host);
}

void QtDesktop::activateEmbedded() const
{
    // A dialog that stood on its own leaves no window of ours active when it closes, and the
    // keys would go to whatever lies under the pointer: the embedded window, still shown,
    // becomes active again and takes the keyboard back from the host. Asked once the events
    // waiting are done, and only if no other dialog has opened by then (a run's message right
    // after its file dialog): activated under that one, it would take its keys.
    if (hostWindow() == nullptr || m_mainWindow == nullptr)
        return;
    QTimer::singleShot(0, m_mainWindow, [window = m_mainWindow] {
        if (window != nullptr && window->isVisible() && QApplication::activeModalWidget() == nullptr)
            window->activateWindow();
    });
}

bool QtDesktop::runMessageBox(int icon, const QString& text, const QString& details, const QString& offer)
{
    QMessageBox box(QMessageBox::Icon(icon), QString::fromUtf8(kApplicationTitle), text, QMessageBox::NoButton,
                    dialogParent());
    // Qt adds its own "Show Details..." button and a read-only area, folded at first. The
    // area takes the width of the short message otherwise: a finding is a long line.
    if (!details.isEmpty()) {
        box.setDetailedText(details);
        if (auto* area = box.findChild<QTextEdit*>()) {
            area->setMinimumSize(560, 220);
            // Read-only, yet reached by Tab and read line by line with the keyboard, as a
            // screen reader's user reads it.
            area->setFocusPolicy(Qt::StrongFocus);
            area->setTextInteractionFlags(Qt::TextSelectableByKeyboard | Qt::TextSelectableByMouse);
            area->setAccessibleName(QStringLiteral("Detalles"));
        }
    }
    QPushButton* accept = box.addButton(QStringLiteral("Aceptar"), QMessageBox::AcceptRole);
    accept->setObjectName(QStringLiteral("Aceptar"));
    QPushButton* offered = nullptr;
    if (!offer.isEmpty()) {
        // Reached with Tab or Alt and its first letter; read by its own words, as Aceptar is.
        offered = box.addButton(QLatin1Char('&') + offer, QMessageBox::ActionRole);
        offered->setObjectName(QStringLiteral("Oferta"));
        offered->setAccessibleName(offer);
    }
    box.setDefaultButton(accept);
    box.setEscapeButton(accept);
    keepAboveHost(box);
    box.exec();
    activateEmbedded();
    return offered != nullptr && box.clickedButton() == offered;
}

bool QtDesktop::executeOpenDialog(OpenDialogSettings& settings)
{
    QFileDialog dialog(dialogParent(), QString::fromStdString(settings.title));
    dialog.setObjectName(QStringLiteral("OpenDialogXML"));
    // Qt's own dialog: the same on every desktop, in Spanish, and scriptable under Xvfb.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    // The run tests the file's existence itself.
    dialog.setFileMode(QFileDialog::AnyFile);
    const QString filter = QString::fromStdString(settings.filter);
    dialog.setNameFilter(filter + QStringLiteral(" (") + filter + QLatin1Char(')'));
    dialog.setDefaultSuffix(QString::fromStdString(settings.defaultExtension));
    dialog.setSizeGripEnabled(true);
    if (settings.fileName.empty()) {
        const std::filesystem::path initial = resolveWindowsPath(settings.initialDir);
        dialog.setDirectory(QFile::decodeName(QByteArray::fromStdString(initial.string())));
    } else {
        const QFileInfo last(QString::fromStdString(settings.fileName));
        dialog.setDirectory(last.absolutePath());
        dialog.selectFile(last.fileName());
    }
    keepAboveHost(dialog);
    const int answer = dialog.exec();
    activateEmbedded();
    if (answer != QDialog::Accepted)
        return false;
    const QStringList chosen = dialog.selectedFiles();
    if (chosen.isEmpty())
        return false;
    settings.fileName = chosen.first().toStdString();
    return true;
}

void QtDesktop::showMessage(const std::string& text, const std::string& details)
{
    runMessageBox(QMessageBox::NoIcon, QString::fromStdString(text), QString::fromStdString(details));
}

bool QtDesktop::showMessageOffering(const std::string& text, const std::string& details, const std::string& offer)
{
    return runMessageBox(QMessageBox::NoIcon, QString::fromStdString(text), QString::fromStdString(details),
                         QString::fromStdString(offer));
}

void QtDesktop::showFailure(const std::string& text)
{
    runMessageBox(QMessageBox::Critical, QString::fromStdString(text));
}

void QtDesktop::setCursor(AppCursor cursor)
{
    // One application-wide cursor, as the window's runs expect, not a stack of overrides.
    if (cursor == AppCursor::HourGlass && !m_hourGlass) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        m_hourGlass = true;
    } else if (cursor == AppCursor::Default && m_hourGlass) {
        QApplication::restoreOverrideCursor();
        m_hourGlass = false;
    }
}

void QtDesktop::writeProfileInteger(const std::filesystem::path& file, const std::string& section,
                                    const std::string& key, std::int32_t value)
{
    enlazio::writeProfileInteger(file, section, key, value);
}

void QtDesktop::showHelp(const std::string& windowsHelpFile, HelpCommand command, int context)
{
    openHelp(windowsHelpFile, command, context);
}

bool QtDesktop::canShowHostHelp()
{
    return helpViewerNamed();
}

bool QtDesktop::openInBrowser(const std::string& url)
{
    // Without a desktop of its own Qt hands the address to xdg-open, which picks the user's browser.
    return QDesktopServices::openUrl(QUrl(QString::fromStdString(url), QUrl::StrictMode));
}

bool installSpanishTranslations(QCoreApplication& app)
{
    const QLocale spanish(QLocale::Spanish, QLocale::Spain);
    QLocale::setDefault(spanish);
    auto* translator = new QTranslator(&app);
    if (!translator->load(spanish, QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return false;
    }
    QCoreApplication::installTranslator(translator);
    return true;
}

} // namespace enlazio
