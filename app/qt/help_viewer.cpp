// SPDX-License-Identifier: MIT
// Purpose: opens the host's help file in the viewer named by ENLAZIO_HELP_VIEWER, the one thing that shows it here.
#include "app/qt/help_viewer.h"

#include "outcome/error.h"
#include "platform/windows_paths.h"

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>

namespace enlazio {

// Trims like openHelp does, so a variable holding only blanks counts as no viewer and the window
// falls back to its own help.
bool helpViewerNamed()
{
    return !qEnvironmentVariable(kHelpViewerVariable).trimmed().isEmpty();
}

void openHelp(std::string_view windowsHelpFile, HelpCommand command, int context)
{
    const std::filesystem::path file = resolveWindowsPath(windowsHelpFile);
    const QString shown = QFile::decodeName(QByteArray::fromStdString(file.string()));
    // Checked before the viewer, so a missing file is reported even when no viewer is named.
    if (!fileExists(file))
        throw Error(ErrorCode::FileNotFound, "No se encuentra el archivo de ayuda " + shown.toStdString());

    const QString viewer = qEnvironmentVariable(kHelpViewerVariable).trimmed();
    if (viewer.isEmpty())
        throw Error(ErrorCode::Internal,
                    "No hay ningún visor de ayuda para " + shown.toStdString() + " (defina "
                        + std::string(kHelpViewerVariable) + ")");
    // Split as a shell would, quotes kept together: "evince --fullscreen" gives program evince and
    // arguments --fullscreen, then the file.
    QStringList arguments = QProcess::splitCommand(viewer);
    QProcess process;
    process.setProgram(arguments.takeFirst());
    process.setArguments(arguments << shown);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Other commands remove the variable, so a topic set in our own environment never reaches the
    // viewer.
    if (command == HelpCommand::Topic)
        environment.insert(kHelpTopicVariable, QString::number(context));
    else
        environment.remove(kHelpTopicVariable);
    process.setProcessEnvironment(environment);
    // Detached: the window does not wait for the viewer, which may outlive the tool.
    if (!process.startDetached())
        throw Error(ErrorCode::Internal,
                    "No se pudo abrir el visor de ayuda '" + viewer.toStdString() + "' para " + shown.toStdString());
}

} // namespace enlazio
