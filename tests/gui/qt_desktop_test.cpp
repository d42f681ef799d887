// SPDX-License-Identifier: MIT
// Purpose: the real desktop layer: the open dialog's settings, message boxes, cursor, Spanish texts, help viewer.
#include "app/qt/help_viewer.h"
#include "app/qt/qt_desktop.h"
#include "outcome/error.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>

namespace fs = std::filesystem;
using namespace enlazio;

namespace {

// Runs check on the modal dialog that the next call brings up, then closes it if the
// check left it open, so that a failed check cannot hang the test.
void whenModal(std::function<void(QWidget*)> check)
{
    // The check is wrapped so that the same steps serve both the immediate and the delayed call
    // below. Closing a dialog that is still visible afterwards lets the modal loop of the call
    // under test return, even when a QVERIFY inside check has returned early.
    auto run = [check] {
        QWidget* modal = QApplication::activeModalWidget();
        check(modal);
        if (modal != nullptr && modal->isVisible())
            modal->close();
    };
    // A zero-delay timer fires only once an event loop runs, which here is the modal loop of the
    // next call. If no dialog is active yet at that moment, one more try 50 ms later gives it time
    // to show; if it is still absent then, check receives nullptr.
    QTimer::singleShot(0, qApp, [run] {
        if (QApplication::activeModalWidget() == nullptr)
            QTimer::singleShot(50, qApp, run);
        else
            run();
    });
}

} // namespace

// Each slot builds its own QtDesktop against a fresh temporary drive_c that init names through
// ENLAZIO_DRIVE_C. cleanup removes that variable and the help viewer variable, so no test sees
// another's environment.
class QtDesktopTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void spanishTexts();
    void openDialog();
    void openDialogCancelled();
    void messageBoxes_data();
    void messageBoxes();
    void oneHourglass();
    void helpViewer_data();
    void helpViewer();
    void missingHelpFile();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    fs::path m_drive;
};

void QtDesktopTest::initTestCase()
{
    // The Spanish texts the later checks compare against, such as "Aceptar" and "Ver en:", come
    // from Qt's own catalogue, so the run stops at once if the catalogue cannot be installed.
    QVERIFY2(installSpanishTranslations(*qApp), "qtbase_es.qm not found (package qt6-translations-l10n)");
}

void QtDesktopTest::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_drive = fs::path(m_dir->path().toStdString()) / "drive_c";
    // The folder is created as "Delphos", while the settings name it "c:\atemp\delphos", so the
    // dialog can land in it only through a match that ignores letter case.
    fs::create_directories(m_drive / "ATEMP" / "Delphos");
    qputenv("ENLAZIO_DRIVE_C", QByteArray::fromStdString(m_drive.string()));
}

void QtDesktopTest::cleanup()
{
    qunsetenv("ENLAZIO_DRIVE_C");
    // helpViewer and missingHelpFile set this variable; unsetting it here keeps one test's viewer
    // command from reaching the next.
    qunsetenv(kHelpViewerVariable);
    m_dir.reset();
}

void QtDesktopTest::spanishTexts()
{
    // Each context is the class name Qt translates under; without the catalogue the English source
    // text would come back unchanged.
    QCOMPARE(QCoreApplication::translate("QFileDialog", "Look in:"), QString("Ver en:"));
    QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), QString("Cancelar"));
}

void QtDesktopTest::openDialog()
{
    QtDesktop desktop;
    // By the checks below, the fields give the title, the filter, the default suffix and the
    // initial folder; the last is the file name, empty here so that nothing is proposed yet.
    OpenDialogSettings settings { "Archivo XML", "*.xml", "xml", "c:\\atemp\\delphos", "" };
    const QString folder = QString::fromStdString((m_drive / "ATEMP" / "Delphos").string());
    bool checked = false;
    whenModal([&](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        QVERIFY(dialog != nullptr);
        QCOMPARE(dialog->windowTitle(), QString("Archivo XML"));
        QCOMPARE(dialog->nameFilters(), QStringList { "*.xml (*.xml)" });
        QCOMPARE(dialog->defaultSuffix(), QString("xml"));
        // AnyFile lets the user name a file that does not exist yet, which the first accept relies
        // on.
        QCOMPARE(dialog->fileMode(), QFileDialog::AnyFile);
        QCOMPARE(dialog->acceptMode(), QFileDialog::AcceptOpen);
        QVERIFY(dialog->testOption(QFileDialog::DontUseNativeDialog));
        QVERIFY(dialog->isSizeGripEnabled());
        // "c:\atemp\delphos" reaches the folder whatever its letter case.
        QCOMPARE(dialog->directory().absolutePath(), folder);
        auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
        QVERIFY(name != nullptr);
        name->setText("nuevo"); // a file that does not exist, typed without extension
        static_cast<QDialog*>(dialog)->accept(); // QFileDialog::accept, as the Open button does
        checked = true;
    });
    QVERIFY(desktop.executeOpenDialog(settings));
    QVERIFY(checked);
    // The default suffix turns the typed "nuevo" into "nuevo.xml", and the result comes back as an
    // absolute path under the folder found above.
    QCOMPARE(QString::fromStdString(settings.fileName), folder + "/nuevo.xml");

    // The next time it proposes the file chosen last.
    checked = false;
    // Second round: settings now carry the previous result, so the dialog opens in its folder with
    // only the file name filled in, and accepting unchanged must give the same path back.
    whenModal([&](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        QVERIFY(dialog != nullptr);
        QCOMPARE(dialog->directory().absolutePath(), folder);
        QCOMPARE(dialog->findChild<QLineEdit*>("fileNameEdit")->text(), QString("nuevo.xml"));
        static_cast<QDialog*>(dialog)->accept(); // QFileDialog::accept, as the Open button does
        checked = true;
    });
    QVERIFY(desktop.executeOpenDialog(settings));
    QVERIFY(checked);
    QCOMPARE(QString::fromStdString(settings.fileName), folder + "/nuevo.xml");
}

void QtDesktopTest::openDialogCancelled()
{
    QtDesktop desktop;
    // The previous file name lies under a folder that does not exist; a cancelled dialog must
    // return false and leave it untouched.
    OpenDialogSettings settings { "Archivo XML", "*.xml", "xml", "c:\\atemp\\delphos", "/ninguno/previo.xml" };
    whenModal([](QWidget* modal) {
        QVERIFY(modal != nullptr);
        // Closing without accepting is how the user cancels.
        modal->close();
    });
    QVERIFY(!desktop.executeOpenDialog(settings));
    QCOMPARE(QString::fromStdString(settings.fileName), QString("/ninguno/previo.xml"));
}

void QtDesktopTest::messageBoxes_data()
{
    // Each row runs messageBoxes once: showMessage must give a box without an icon, showFailure
    // one with the critical icon, both with the same title, text and single button.
    QTest::addColumn<bool>("failure");
    QTest::addColumn<int>("icon");
    QTest::newRow("message") << false << int(QMessageBox::NoIcon);
    QTest::newRow("failure") << true << int(QMessageBox::Critical);
}

void QtDesktopTest::messageBoxes()
{
    QFETCH(bool, failure);
    QFETCH(int, icon);
    QtDesktop desktop;
    bool checked = false;
    whenModal([&](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        QVERIFY(box != nullptr);
        QCOMPARE(box->windowTitle(), QString("Enlazio"));
        QCOMPARE(box->text(), QString("No existe archivo"));
        QCOMPARE(int(box->icon()), icon);
        const QList<QAbstractButton*> buttons = box->buttons();
        QCOMPARE(buttons.size(), 1);
        QCOMPARE(buttons.first()->text(), QString("Aceptar"));
        // Clicking the only button lets the call below return.
        buttons.first()->click();
        checked = true;
    });
    if (failure)
        desktop.showFailure("No existe archivo");
    else
        desktop.showMessage("No existe archivo");
    // checked proves that the box came up and that the callback ran to its end; a QVERIFY failing
    // inside returns early and leaves it false.
    QVERIFY(checked);
}

void QtDesktopTest::oneHourglass()
{
    // Qt stacks override cursors, so two hourglass requests must still leave a single one, and one
    // Default request must remove it. A further Default with nothing left must change nothing.
    QtDesktop desktop;
    desktop.setCursor(AppCursor::HourGlass);
    desktop.setCursor(AppCursor::HourGlass);
    QVERIFY(QApplication::overrideCursor() != nullptr);
    QCOMPARE(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
    desktop.setCursor(AppCursor::Default); // one reset is enough
    QVERIFY(QApplication::overrideCursor() == nullptr);
    desktop.setCursor(AppCursor::Default);
    QVERIFY(QApplication::overrideCursor() == nullptr);
}

void QtDesktopTest::helpViewer_data()
{
    // Each row gives the topic the viewer should receive in ENLAZIO_HELP_TOPIC: empty for the
    // contents, and the context number as text for a topic, so the 1 passed to showHelp becomes
    // "1".
    QTest::addColumn<int>("command");
    QTest::addColumn<QString>("topic");
    QTest::newRow("contents") << int(HelpCommand::Contents) << "";
    QTest::newRow("topic 1") << int(HelpCommand::Topic) << "1";
}

void QtDesktopTest::helpViewer()
{
    QFETCH(int, command);
    QFETCH(QString, topic);

    // The help file as it lies on the disk, in another letter case than the tool names it.
    fs::create_directories(m_drive / "brunm7");
    // The file is created in lower case, while showHelp is given upper case, and the expected line
    // holds the path as it lies on disk.
    std::ofstream(m_drive / "brunm7" / "delphos.hlp") << "?_\x03";
    const fs::path log = fs::path(m_dir->path().toStdString()) / "viewer.log";
    const QString script = m_dir->path() + "/viewer.sh";
    // The script writes its first two arguments and the topic variable to a temporary file, then
    // renames it, so the log appears whole and the wait below never reads a half-written line.
    std::ofstream(script.toStdString()) << "#!/bin/sh\nprintf '%s|%s|%s\\n' \"$1\" \"$2\" \"$ENLAZIO_HELP_TOPIC\" > \""
                                        << log.string() << ".tmp\"\nmv \"" << log.string() << ".tmp\" \""
                                        << log.string() << "\"\n";
    QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // The variable holds a command with an argument; "--ventana" arrives as $1, ahead of the help
    // file path.
    qputenv(kHelpViewerVariable, (script + " --ventana").toUtf8());

    QtDesktop desktop;
    desktop.showHelp("\\BRUNM7\\DELPHOS.HLP", HelpCommand(command), 1);
    // The viewer runs as its own process, so the test polls for up to ten seconds for its log
    // instead of reading it at once.
    QTRY_VERIFY_WITH_TIMEOUT(fs::exists(log), 10000);
    std::ifstream in(log);
    std::string line;
    std::getline(in, line);
    // For the topic row, for example, the line is "--ventana|<temporary
    // dir>/drive_c/brunm7/delphos.hlp|1".
    const std::string expected = "--ventana|" + (m_drive / "brunm7" / "delphos.hlp").string() + "|" + topic.toStdString();
    QCOMPARE(QString::fromStdString(line), QString::fromStdString(expected));
}

void QtDesktopTest::missingHelpFile()
{
    // This test creates no brunm7 folder, so the only failure possible is the absent help file.
    qputenv(kHelpViewerVariable, "/bin/true");
    QtDesktop desktop;
    try {
        desktop.showHelp("\\BRUNM7\\DELPHOS.HLP", HelpCommand::Contents, 0);
        QFAIL("a missing help file must be reported");
    } catch (const Error& error) {
        QCOMPARE(error.code(), ErrorCode::FileNotFound);
        // With no file to match, the message keeps the upper-case name as given, placed under
        // drive_c.
        QCOMPARE(QString::fromUtf8(error.what()),
                 QString::fromStdString("No se encuentra el archivo de ayuda " + (m_drive / "BRUNM7" / "DELPHOS.HLP").string()));
    }
}

QTEST_MAIN(QtDesktopTest)
#include "qt_desktop_test.moc"
