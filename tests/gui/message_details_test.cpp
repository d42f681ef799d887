// SPDX-License-Identifier: MIT
// Purpose: the real window and message box on an X server: a run's report and findings behind "Proceso finalizado", and the report opened from it.
#include "app/qt/qt_desktop.h"
#include "app/qt/qt_main_form.h"
#include "platform/windows_paths.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <QUrl>

#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>

namespace fs = std::filesystem;
using namespace enlazio;

namespace {

// Plays the user: each step handles the next modal dialog that comes up, in order. A step
// that leaves its dialog open gets it closed, so that a failed check cannot hang the run.
class User : public QObject {
public:
    explicit User(std::deque<std::function<void(QWidget*)>> steps) : m_steps(std::move(steps))
    {
        m_timer.setInterval(20);
        connect(&m_timer, &QTimer::timeout, this, &User::look);
        m_timer.start();
    }
    bool done() const { return m_steps.empty(); }

private:
    void look()
    {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal == nullptr || modal == m_last || !modal->isVisible() || m_steps.empty())
            return;
        m_last = modal;
        const std::function<void(QWidget*)> step = std::move(m_steps.front());
        m_steps.pop_front();
        step(modal);
        if (m_last && m_last->isVisible())
            m_last->close();
    }

    std::deque<std::function<void(QWidget*)>> m_steps;
    QPointer<QWidget> m_last;
    QTimer m_timer;
};

// The file dialog's step: types the path and confirms, as the user does.
std::function<void(QWidget*)> choose(const fs::path& file)
{
    return [file](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        QVERIFY2(dialog != nullptr, modal->metaObject()->className());
        auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
        QVERIFY(name != nullptr);
        name->setText(QString::fromStdString(file.string()));
        static_cast<QDialog*>(dialog)->accept();
    };
}

// The buttons the box shows, by their text.
QStringList visibleButtons(QMessageBox& box)
{
    QStringList texts;
    for (QPushButton* button : box.findChild<QDialogButtonBox*>()->findChildren<QPushButton*>())
        if (button->isVisible())
            texts << button->text();
    texts.sort();
    return texts;
}

QPushButton* buttonStartingWith(QMessageBox& box, const QString& start)
{
    for (QPushButton* button : box.findChildren<QPushButton*>())
        if (button->text().startsWith(start))
            return button;
    return nullptr;
}

} // namespace

class MessageDetailsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void findingsFoldedUnderDetails();
    void cleanRunOffersItsReport();

private:
    void exportThrough(const fs::path& document, std::function<void(QWidget*)> checkBox);

    std::unique_ptr<QTemporaryDir> m_dir;
    fs::path m_delphos;
    fs::path m_opened; // where the stand-in opener notes each address
    QByteArray m_path;
};

void MessageDetailsTest::initTestCase()
{
    // The point is the box as drawn on a real display; offscreen would hide what X does.
    QCOMPARE(QGuiApplication::platformName(), QString("xcb"));
    QVERIFY2(installSpanishTranslations(*qApp), "qtbase_es.qm not found (package qt6-translations-l10n)");
}

void MessageDetailsTest::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    const fs::path drive = fs::path(m_dir->path().toStdString()) / "drive_c";
    m_delphos = drive / "ATEMP" / "DELPHOS";
    fs::create_directories(m_delphos);
    qputenv("ENLAZIO_DRIVE_C", QByteArray::fromStdString(drive.string()));
    fs::copy_file(fs::path(ENLAZIO_GUI_DATA_DIR) / "servicio.xml", m_delphos / "servicio.xml");
    // The sample with two teachers whose ABREV are one once cut to four characters.
    std::ifstream in(m_delphos / "servicio.xml", std::ios::binary);
    std::string text { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
    for (const auto& [from, to] : { std::pair { ">APG<", ">GARCIA<" }, { ">INR<", ">GARCES<" } }) {
        const std::size_t at = text.find(from);
        QVERIFY(at != std::string::npos);
        text.replace(at, std::string(from).size(), to);
    }
    std::ofstream(m_delphos / "avisos.xml", std::ios::binary) << text;
    // A stand-in for the desktop's opener, first on PATH: Qt finds no desktop of its own here and uses it.
    const fs::path bin = fs::path(m_dir->path().toStdString()) / "bin";
    fs::create_directories(bin);
    m_opened = bin / "abiertos";
    std::ofstream(bin / "xdg-open") << "#!/bin/sh\nprintf '%s\\n' \"$*\" >>'" << m_opened.string() << "'\n";
    fs::permissions(bin / "xdg-open", fs::perms::owner_all);
    m_path = qgetenv("PATH");
    qputenv("PATH", QByteArray::fromStdString(bin.string()) + ":" + m_path);
}

void MessageDetailsTest::cleanup()
{
    qunsetenv("ENLAZIO_DRIVE_C");
    qputenv("PATH", m_path);
    m_dir.reset();
}

// The stand-alone window as the program builds it, its left Aceptar clicked.
void MessageDetailsTest::exportThrough(const fs::path& document, std::function<void(QWidget*)> checkBox)
{
    QtDesktop desktop;
    TMForm form(desktop, {});
    desktop.setMainWindow(&form);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    bool boxSeen = false;
    User user({ choose(document), [&](QWidget* modal) {
                   boxSeen = true;
                   checkBox(modal);
               } });
    QTest::mouseClick(form.findChild<QPushButton*>("BExportar"), Qt::LeftButton);
    QVERIFY(user.done());
    QVERIFY(boxSeen);
    QCOMPARE(form.runState().Transformado, 1);
    QVERIFY(findCaseInsensitive(m_delphos.parent_path(), "PROFT.DBF"));
}

void MessageDetailsTest::findingsFoldedUnderDetails()
{
    exportThrough(m_delphos / "avisos.xml", [](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        QVERIFY2(box != nullptr, modal->metaObject()->className());
        QCOMPARE(box->windowTitle(), QString("Enlazio"));
        QCOMPARE(box->text(), QString("Proceso finalizado"));
        QCOMPARE(int(box->icon()), int(QMessageBox::NoIcon));
        // Its button, the offer to open the report, and Qt's own details button beside them, in Spanish.
        const QStringList buttons = visibleButtons(*box);
        QCOMPARE(buttons.size(), 3);
        QCOMPARE(buttons[0], QString("&Abrir el informe"));
        QCOMPARE(buttons[1], QString("Aceptar"));
        QVERIFY2(buttons[2].startsWith("Mostrar los detalles"), qPrintable(buttons[2]));
        // Where the report is, then the findings.
        const QStringList lines = box->detailedText().split('\n', Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 2);
        QVERIFY2(lines[0].startsWith("Informe de la ejecución: ") && lines[0].endsWith("-avisos.html"), qPrintable(lines[0]));
        QVERIFY2(lines[1].startsWith("PROFT: entrada 2: ") && lines[1].contains("'GARCES'") && lines[1].contains("'GARC'"),
                 qPrintable(lines[1]));

        // Folded at first; the details button unfolds the findings.
        auto* area = box->findChild<QTextEdit*>();
        QVERIFY(area != nullptr);
        QVERIFY(!area->isVisible());
        QPushButton* details = buttonStartingWith(*box, "Mostrar los detalles");
        QVERIFY(details != nullptr);
        QTest::mouseClick(details, Qt::LeftButton);
        QTRY_VERIFY(area->isVisible());
        QCOMPARE(area->toPlainText().trimmed(), lines.join('\n'));
        QVERIFY(area->isReadOnly());
        // Reached by the keyboard too, and named for a screen reader.
        QVERIFY(details->focusPolicy() & Qt::TabFocus);
        QVERIFY(area->focusPolicy() & Qt::TabFocus);
        QVERIFY(area->textInteractionFlags() & Qt::TextSelectableByKeyboard);
        QCOMPARE(area->accessibleName(), QString("Detalles"));
        QVERIFY(buttonStartingWith(*box, "Ocultar los detalles") != nullptr);
        if (const QByteArray out = qgetenv("ENLAZIO_TEST_OUT"); !out.isEmpty()) {
            fs::create_directories(out.toStdString());
            QTest::qWait(200); // let the unfolded box reach the server
            QVERIFY(box->grab().save(QString::fromUtf8(out) + "/window-details.png"));
        }
        QPushButton* accept = buttonStartingWith(*box, "Aceptar");
        QVERIFY(accept != nullptr);
        QTest::mouseClick(accept, Qt::LeftButton);
        QTRY_VERIFY(!box->isVisible());
    });
}

void MessageDetailsTest::cleanRunOffersItsReport()
{
    QString report;
    exportThrough(m_delphos / "servicio.xml", [&](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        QVERIFY2(box != nullptr, modal->metaObject()->className());
        QCOMPARE(box->windowTitle(), QString("Enlazio"));
        QCOMPARE(box->text(), QString("Proceso finalizado"));
        // Nothing else to tell: the details hold where the report is.
        const QString details = box->detailedText().trimmed();
        QVERIFY2(details.startsWith("Informe de la ejecución: ") && !details.contains('\n'), qPrintable(details));
        report = details.mid(QString("Informe de la ejecución: ").size());
        QVERIFY2(fs::is_regular_file(report.toStdString()), qPrintable(report));
        // The offer: reached by Tab, named for a screen reader in its own words, pressed with Alt+A.
        QPushButton* offer = buttonStartingWith(*box, "&Abrir el informe");
        QVERIFY(offer != nullptr);
        QVERIFY(offer->focusPolicy() & Qt::TabFocus);
        QCOMPARE(offer->accessibleName(), QString("Abrir el informe"));
        QCOMPARE(box->defaultButton(), buttonStartingWith(*box, "Aceptar"));
        // The mnemonic is a shortcut of the active window.
        box->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(box));
        QTest::keyClick(box, Qt::Key_A, Qt::AltModifier);
        QTRY_VERIFY(!box->isVisible());
    });
    // The report in the browser, as a file:// address.
    QTRY_VERIFY_WITH_TIMEOUT(fs::exists(m_opened), 10000);
    std::ifstream in(m_opened);
    std::string line;
    std::getline(in, line);
    QCOMPARE(QString::fromStdString(line), QUrl::fromLocalFile(report).toString(QUrl::FullyEncoded));
}

QTEST_MAIN(MessageDetailsTest)
#include "message_details_test.moc"
