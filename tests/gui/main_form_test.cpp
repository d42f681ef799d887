// SPDX-License-Identifier: MIT
// Purpose: the window's launch modes and run frames against a scripted desktop and the real core.
#include "app/qt/qt_main_form.h"
#include "export/conversions.h"
#include "fake_desktop.h"
#include "help/help_page.h"
#include "exchange/exchange_tables.h"
#include "dbase/table_writer.h"
#include "platform/windows_paths.h"
#include "import/result_document.h"

#include <QCoreApplication>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <filesystem>
#include <fstream>
#include <memory>

namespace fs = std::filesystem;
using namespace enlazio;
using enlazio::test::FakeDesktop;

namespace {

// The six tables an export leaves in the exchange folder; tablesWritten looks each one up without
// regard to letter case.
const char* const kTables[] = { "ASIGNOMT.DBF", "PROFT.DBF", "AULAT.DBF", "GRUPOST.DBF", "ASIGT.DBF", "DIASHORAST.DBF" };

// Converts the Qt arguments into the std::string vector that TMForm's constructor takes.
std::vector<std::string> toArguments(const QStringList& list)
{
    std::vector<std::string> arguments;
    for (const QString& argument : list)
        arguments.push_back(argument.toStdString());
    return arguments;
}

// The fake's records as Qt lists, for the checks below.
QStringList messageTexts(const FakeDesktop& desktop)
{
    QStringList texts;
    for (const std::string& text : desktop.messageTexts())
        texts << QString::fromStdString(text);
    return texts;
}

// The file names the fake's dialogs were offered, in order; an empty string means no file was
// proposed.
std::vector<QString> proposals(const FakeDesktop& desktop)
{
    std::vector<QString> list;
    for (const std::string& proposal : desktop.proposals)
        list.push_back(QString::fromStdString(proposal));
    return list;
}

std::string readAll(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
}

} // namespace

// Each test builds its own TMForm against a FakeDesktop. The fake answers file dialogs from the
// queue in answers and records the messages, settings writes, cursor, help requests and browser
// URLs that the checks read back.
class MainFormTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void runOutcomes_data();
    void runOutcomes();
    void verbs_data();
    void verbs();
    void badHostHandle();
    void cancelledDialogKeepsFileAcrossDirections();
    void hourglassAfterFailure_data();
    void hourglassAfterFailure();
    void embeddedFailureKeepsWindowOpen();
    void unwritableSettingsKeepsWindowOpen();
    void help();

private:
    std::optional<std::string> answer(const QString& kind) const;
    bool tablesWritten() const;
    void prepareImport();
    std::unique_ptr<TMForm> makeForm(FakeDesktop& desktop, const QStringList& arguments);

    std::unique_ptr<QTemporaryDir> m_dir;
    fs::path m_exchange;
    fs::path m_documents;
    QString m_document;
};

// Each test gets a fresh temporary tree. ENLAZIO_DRIVE_C points at its drive_c folder, and
// drive_c/ATEMP is where the checks expect the exchange tables.
void MainFormTest::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    const fs::path root = m_dir->path().toStdString();
    qputenv("ENLAZIO_DRIVE_C", QByteArray::fromStdString((root / "drive_c").string()));
    m_exchange = root / "drive_c" / "ATEMP";
    m_documents = root / "documentos";
    fs::create_directories(m_exchange);
    fs::create_directories(m_documents);
    // The sample is copied so that runs can write their result beside it without touching the test
    // data.
    const fs::path sample = fs::path(ENLAZIO_GUI_DATA_DIR) / "servicio.xml";
    QVERIFY2(fs::exists(sample), "tests/gui/data/servicio.xml is missing");
    fs::copy_file(sample, m_documents / "servicio.xml");
    m_document = QString::fromStdString((m_documents / "servicio.xml").string());
}

void MainFormTest::cleanup()
{
    // Removing the folder and unsetting the variable keeps one test's files and environment from
    // leaking into the next.
    m_dir.reset();
    qunsetenv("ENLAZIO_DRIVE_C");
}

// Maps a data-row word to the path a dialog returns: "doc" is the sample, "missing" names no file
// and "folder" names a directory. Any other word, such as "cancel", gives nullopt, which stands
// for a cancelled dialog.
std::optional<std::string> MainFormTest::answer(const QString& kind) const
{
    if (kind == "doc")
        return m_document.toStdString();
    if (kind == "missing")
        return (m_documents / "ninguno.xml").string();
    if (kind == "folder")
        return m_documents.string();
    return std::nullopt;
}

bool MainFormTest::tablesWritten() const
{
    for (const char* table : kTables) {
        if (!findCaseInsensitive(m_exchange, table))
            return false;
    }
    return true;
}

// The six tables from the sample, and the timetable Aularis would leave: one activity.
void MainFormTest::prepareImport()
{
    // The export creates the six tables first. SOLUC is then created and filled through open,
    // append, setText, post and close, in that order, to hold one row.
    runExport(m_document.toStdString(), m_exchange);
    const TableLayout soluc = { { "PROF", FieldType::Text, 10 }, { "DIA", FieldType::Text, 2 },
                                { "HORA", FieldType::Text, 2 },  { "ASIG", FieldType::Text, 10 },
                                { "AULA", FieldType::Text, 10 }, { "CODGRUPO", FieldType::Text, 10 } };
    createTable(m_exchange, "SOLUC", soluc);
    TableWriter writer(m_exchange, "SOLUC");
    writer.open();
    writer.append();
    writer.setText("PROF", "APG");
    writer.setText("DIA", "1");
    writer.setText("HORA", "1");
    writer.setText("ASIG", "MAT1");
    writer.setText("AULA", "A21");
    writer.setText("CODGRUPO", "1A");
    writer.post();
    writer.close();
}

std::unique_ptr<TMForm> MainFormTest::makeForm(FakeDesktop& desktop, const QStringList& arguments)
{
    auto form = std::make_unique<TMForm>(desktop, toArguments(arguments));
    // The fake can ask whether the window is visible. The QPointer turns null once the form is
    // destroyed, so the lambda then answers false rather than touching a deleted widget.
    desktop.watchedVisibility = [window = QPointer<QWidget>(form.get())] { return window && window->isVisible(); };
    return form;
}

void MainFormTest::runOutcomes_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("click"); // empty: the verb's own run at the first show
    QTest::addColumn<QString>("answer");
    QTest::addColumn<int>("code");
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<std::vector<std::int32_t>>("writes");
    QTest::addColumn<bool>("closed");
    QTest::addColumn<QString>("written"); // "tables", "result" or "nothing"

    // The verb matches in any letter case, and the host handle is hex in either case.
    const QStringList exportVerb { "EXPORTAR", "1f2e" };
    const QStringList importVerb { "importar", "1F2E" };
    const QStringList done { "Proceso finalizado" };
    const QStringList missing { "No existe archivo" };
    // Each row gives the arguments, the button to click, the dialog answer, the expected
    // Transformado, the message texts, the values written to settings, whether the form closed,
    // and what was left on disk.
    QTest::newRow("embedded export") << exportVerb << "" << "doc" << 1 << done << std::vector { 1 } << true
                                     << "tables";
    // A cancelled, missing or folder answer on export leaves -1, while a cancelled import leaves
    // 0; both report "No existe archivo".
    QTest::newRow("embedded export, dialog cancelled on the first run")
        << exportVerb << "" << "cancel" << -1 << missing << std::vector { -1 } << true << "nothing";
    QTest::newRow("embedded export, typed name of no file")
        << exportVerb << "" << "missing" << -1 << missing << std::vector { -1 } << true << "nothing";
    QTest::newRow("embedded export, name of a folder")
        << exportVerb << "" << "folder" << -1 << missing << std::vector { -1 } << true << "nothing";
    QTest::newRow("embedded import") << importVerb << "" << "doc" << 1 << done << std::vector { 1 } << true
                                     << "result";
    QTest::newRow("embedded import, dialog cancelled")
        << importVerb << "" << "cancel" << 0 << missing << std::vector { 0 } << true << "nothing";
    // Any argument count other than two runs stand-alone: the window stays open and nothing is
    // written to the settings file, even with three arguments that start with a valid verb.
    QTest::newRow("stand-alone export") << QStringList {} << "BExportar" << "doc" << 1 << done
                                        << std::vector<std::int32_t> {} << false << "tables";
    QTest::newRow("stand-alone import") << QStringList { "uno" } << "BImportar" << "doc" << 1 << done
                                        << std::vector<std::int32_t> {} << false << "result";
    QTest::newRow("stand-alone export, dialog cancelled")
        << QStringList { "exportar", "1f2e", "tres" } << "BExportar" << "cancel" << 0 << missing
        << std::vector<std::int32_t> {} << false << "nothing";
    // The trailing blank makes the verb unknown, so nothing runs at show. The handle still makes
    // the form embedded, so the clicked run writes 1 and closes it.
    QTest::newRow("embedded click after an unknown verb")
        << QStringList { "exportar ", "1f2e" } << "BExportar" << "doc" << 1 << done << std::vector { 1 } << true
        << "tables";
}

void MainFormTest::runOutcomes()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, click);
    QFETCH(QString, answer);
    QFETCH(int, code);
    QFETCH(QStringList, messages);
    QFETCH(std::vector<std::int32_t>, writes);
    QFETCH(bool, closed);
    QFETCH(QString, written);

    // Import rows need the tables and SOLUC in place before the form starts.
    if (written == "result")
        prepareImport();
    // Computed before the run so the result file's presence can be checked whatever the run does.
    const fs::path resultFile = resultPathFor(m_document.toStdString());

    FakeDesktop desktop;
    // Exactly one answer is queued; finding the queue empty afterwards proves a dialog took it.
    desktop.answers.push_back(this->answer(answer));
    auto form = makeForm(desktop, arguments);
    QSignalSpy ended(form.get(), &TMForm::programEnded);
    form->show();
    if (!click.isEmpty()) {
        QVERIFY(form->isVisible());
        QTest::mouseClick(form->findChild<QPushButton*>(click), Qt::LeftButton);
    }

    QCOMPARE(desktop.unexpectedDialogs, 0);
    QVERIFY(desktop.answers.empty());
    QCOMPARE(messageTexts(desktop), messages);
    QCOMPARE(form->runState().Transformado, code);
    QCOMPARE(desktop.writtenValues(), writes);
    // Every settings write goes to Aularis.ini beside the executable, under section
    // Transformadores and key Transformado.
    for (const FakeDesktop::SettingsWrite& write : desktop.writes) {
        QCOMPARE(write.file, fs::path(QCoreApplication::applicationDirPath().toStdString()) / "Aularis.ini");
        QCOMPARE(write.section, std::string("Transformadores"));
        QCOMPARE(write.key, std::string("Transformado"));
    }
    QCOMPARE(form->isClosed(), closed);
    // programEnded fires exactly once when the form closes and never while it stays open.
    QCOMPARE(ended.count(), closed ? 1 : 0);
    QCOMPARE(form->isVisible(), !closed);
    QCOMPARE(desktop.cursor, AppCursor::Default);
    if (click.isEmpty()) {
        // The verb's run came before the window was shown.
        QVERIFY(!desktop.watchedVisible.empty());
        // No visibility sample was true, so the window was never visible during the run.
        QVERIFY(std::find(desktop.watchedVisible.begin(), desktop.watchedVisible.end(), true)
                == desktop.watchedVisible.end());
    }
    // Import rows count as "tables" too, since prepareImport exported them first.
    QCOMPARE(tablesWritten(), written == "tables" || written == "result");
    QCOMPARE(fs::exists(resultFile), written == "result");
    if (written == "result") {
        const std::string result = readAll(resultFile);
        // The result document must contain these two markers written by the import.
        QVERIFY(result.find("EMPLEADO_1") != std::string::npos);
        QVERIFY(result.find("ACTIVIDAD_1") != std::string::npos);
    }
}

// Only "exportar" and "importar" in some mix of ASCII case start a run. Blanks, other words, an
// empty verb and an accented capital open no dialog and leave Transformado at 0.
void MainFormTest::verbs_data()
{
    QTest::addColumn<QString>("verb");
    QTest::addColumn<int>("dialogs");
    QTest::addColumn<int>("code"); // after a cancelled dialog: -1 export, 0 import

    QTest::newRow("exportar") << "exportar" << 1 << -1;
    QTest::newRow("EXPORTAR") << "EXPORTAR" << 1 << -1;
    QTest::newRow("ImPoRtAr") << "ImPoRtAr" << 1 << 0;
    QTest::newRow("trailing blank") << "exportar " << 0 << 0;
    QTest::newRow("leading blank") << " importar" << 0 << 0;
    QTest::newRow("export") << "export" << 0 << 0;
    QTest::newRow("empty") << "" << 0 << 0;
    QTest::newRow("accented capital is not folded") << "IMPORTÁR" << 0 << 0;
}

void MainFormTest::verbs()
{
    QFETCH(QString, verb);
    QFETCH(int, dialogs);
    QFETCH(int, code);

    FakeDesktop desktop;
    // The single nullopt cancels whatever dialog opens, so the code checked is the cancelled-run
    // value.
    desktop.answers.push_back(std::nullopt);
    auto form = makeForm(desktop, { verb, "ABCDEF" });
    // Two arguments count as parameters even when the verb is unknown, and the embedded window has
    // no frame.
    QCOMPARE(form->runState().NumParametros, 2);
    QVERIFY(form->windowFlags().testFlag(Qt::FramelessWindowHint));
    form->show();
    QCOMPARE(int(desktop.proposals.size()), dialogs);
    QCOMPARE(form->runState().Transformado, code);
    if (dialogs == 0) {
        // Nothing ran: the window waits for the user, and Salir hands back 0.
        QVERIFY(form->isVisible());
        QVERIFY(desktop.messages.empty());
        QTest::mouseClick(form->findChild<QPushButton*>("BClose"), Qt::LeftButton);
        // Salir writes 0 to the settings file and closes the form.
        QCOMPARE(desktop.writtenValues(), std::vector<std::int32_t> { 0 });
        QVERIFY(form->isClosed());
    }
}

void MainFormTest::badHostHandle()
{
    FakeDesktop desktop;
    desktop.answers.push_back(m_document.toStdString());
    // "zz" is not hex, so the handle is rejected.
    auto form = makeForm(desktop, { "exportar", "zz" });
    // Reported while the window was being created, before it was ever shown.
    QCOMPARE(messageTexts(desktop), QStringList { "!'$zz' no es un valor entero válido" });
    // With the handle rejected, the form counts no parameters and runs stand-alone: a framed
    // window with a close button.
    QCOMPARE(form->runState().NumParametros, 0);
    QVERIFY(form->isWindow());
    QVERIFY(!form->windowFlags().testFlag(Qt::FramelessWindowHint));
    QVERIFY(form->windowFlags().testFlag(Qt::WindowCloseButtonHint));

    form->show(); // the verb still runs
    // The verb still opens one dialog and finishes, but stand-alone means the window stays open
    // and closing it writes no settings.
    QCOMPARE(int(desktop.proposals.size()), 1);
    QCOMPARE(messageTexts(desktop).last(), QString("Proceso finalizado"));
    QCOMPARE(form->runState().Transformado, 1);
    QVERIFY(form->isVisible()); // stand-alone: no closing after the run
    QVERIFY(form->close());
    QVERIFY(desktop.writes.empty());
}

void MainFormTest::cancelledDialogKeepsFileAcrossDirections()
{
    prepareImport();
    FakeDesktop desktop;
    // The first click takes the document, and the two later dialogs are cancelled.
    desktop.answers = { m_document.toStdString(), std::nullopt, std::nullopt };
    auto form = makeForm(desktop, {});
    form->show();
    QTest::mouseClick(form->findChild<QPushButton*>("BExportar"), Qt::LeftButton);
    QTest::mouseClick(form->findChild<QPushButton*>("BImportar"), Qt::LeftButton);
    QVERIFY(fs::exists(resultPathFor(m_document.toStdString())));
    // Removing one table lets the final check prove that the third, cancelled export ran again
    // with the kept file.
    fs::remove(m_exchange / "PROFT.DBF");
    QTest::mouseClick(form->findChild<QPushButton*>("BExportar"), Qt::LeftButton);

    QCOMPARE(messageTexts(desktop),
             QStringList({ "Proceso finalizado", "Proceso finalizado", "Proceso finalizado" }));
    // Each dialog proposed the file chosen last.
    QCOMPARE(proposals(desktop), std::vector<QString>({ QString(), m_document, m_document }));
    // The document chosen on the first click is still the current file after both cancelled
    // dialogs.
    QCOMPARE(QString::fromStdString(form->runState().ArchivoXML), m_document);
    QVERIFY(tablesWritten());
}

void MainFormTest::hourglassAfterFailure_data()
{
    QTest::addColumn<QString>("click");
    QTest::addColumn<QString>("fault");
    // Only an export of a malformed document ends with the default cursor; every other failure
    // leaves the hourglass.
    QTest::addColumn<AppCursor>("cursor"); // after the failed run

    QTest::newRow("export, conversion fails") << "BExportar" << "no exchange folder" << AppCursor::HourGlass;
    QTest::newRow("export, document not well-formed") << "BExportar" << "broken document" << AppCursor::Default;
    QTest::newRow("import, tables missing") << "BImportar" << "no exchange folder" << AppCursor::HourGlass;
    QTest::newRow("import, document not well-formed") << "BImportar" << "broken document" << AppCursor::HourGlass;
}

void MainFormTest::hourglassAfterFailure()
{
    QFETCH(QString, click);
    QFETCH(QString, fault);
    QFETCH(AppCursor, cursor);

    const QString broken = QString::fromStdString((m_documents / "roto.xml").string());
    // Truncated XML that cannot be parsed.
    std::ofstream(broken.toStdString()) << "<SERVICIO><SALIDAS><listasal seq=\"MATERIAS\">";
    // Removing the exchange folder makes the conversion fail. An import of the broken document
    // still gets its tables, so that parsing is what fails.
    if (fault == "no exchange folder")
        fs::remove_all(m_exchange);
    else if (click == "BImportar")
        prepareImport();

    FakeDesktop desktop;
    // One answer per click: the faulty or good document first, then a name with no file, then the
    // good document.
    desktop.answers = { (fault == "broken document" ? broken : m_document).toStdString(), answer("missing"),
                        m_document.toStdString() };
    auto form = makeForm(desktop, {});
    form->show();
    auto* button = form->findChild<QPushButton*>(click);
    QTest::mouseClick(button, Qt::LeftButton);
    // The failed run reports exactly one message, marked as a failure, and leaves Transformado at
    // 0.
    QCOMPARE(desktop.messages.size(), size_t(1));
    QVERIFY(desktop.messages[0].failure);
    QCOMPARE(desktop.cursor, cursor);
    QCOMPARE(form->runState().Transformado, 0);

    // A run that ends without finishing leaves the cursor as it was ...
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(messageTexts(desktop).last(), QString("No existe archivo"));
    QCOMPARE(desktop.cursor, cursor);

    // ... until a later run ends normally.
    if (fault == "no exchange folder") {
        // The folder and, for import, the tables are restored so the third click can finish.
        fs::create_directories(m_exchange);
        if (click == "BImportar")
            prepareImport();
    }
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(messageTexts(desktop).last(), QString("Proceso finalizado"));
    QCOMPARE(desktop.cursor, AppCursor::Default);
    QCOMPARE(form->runState().Transformado, 1);
}

// An embedded run that fails keeps the window open, writes no settings and leaves the hourglass.
// Only Salir then writes 0, closes the form and emits programEnded once.
void MainFormTest::embeddedFailureKeepsWindowOpen()
{
    fs::remove_all(m_exchange);
    FakeDesktop desktop;
    desktop.answers.push_back(m_document.toStdString());
    auto form = makeForm(desktop, { "exportar", "1f2e" });
    QSignalSpy ended(form.get(), &TMForm::programEnded);
    form->show();
    QCOMPARE(desktop.messages.size(), size_t(1));
    QVERIFY(desktop.messages[0].failure);
    QVERIFY(form->isVisible());
    QCOMPARE(desktop.cursor, AppCursor::HourGlass);
    QVERIFY(desktop.writes.empty());

    QTest::mouseClick(form->findChild<QPushButton*>("BClose"), Qt::LeftButton);
    QCOMPARE(desktop.writtenValues(), std::vector<std::int32_t> { 0 });
    QVERIFY(form->isClosed());
    QVERIFY(!form->isVisible());
    QCOMPARE(ended.count(), 1);
}

void MainFormTest::unwritableSettingsKeepsWindowOpen()
{
    FakeDesktop desktop;
    desktop.answers.push_back(m_document.toStdString());
    // Only the first settings write fails. The run itself finishes, the failure names the settings
    // path, and the window stays open without emitting programEnded.
    desktop.failingWrites = 1;
    auto form = makeForm(desktop, { "exportar", "1f2e" });
    QSignalSpy ended(form.get(), &TMForm::programEnded);
    form->show();
    const QString expected = "!Unable to write to " + QCoreApplication::applicationDirPath() + "/Aularis.ini";
    QCOMPARE(messageTexts(desktop), QStringList({ "Proceso finalizado", expected }));
    QVERIFY(!form->isClosed());
    QVERIFY(form->isVisible());
    QCOMPARE(ended.count(), 0);

    // Salir tries again.
    QTest::mouseClick(form->findChild<QPushButton*>("BClose"), Qt::LeftButton);
    // The retry on Salir writes the run's value 1, and the form then closes.
    QCOMPARE(desktop.writtenValues(), std::vector<std::int32_t> { 1 });
    QVERIFY(form->isClosed());
    QCOMPARE(ended.count(), 1);
}

void MainFormTest::help()
{
    // The host's help file, which the system can show (the fake says so).
    fs::create_directories(m_exchange.parent_path() / "BRUNM7");
    std::ofstream(m_exchange.parent_path() / "BRUNM7" / "DELPHOS.HLP") << "?_\x03";
    FakeDesktop desktop;
    auto form = makeForm(desktop, {});
    form->show();
    auto* helpButton = form->findChild<QPushButton*>("Button1");
    // Four requests, checked below: F1 on a button asks for topic 1, a click on the help button
    // asks for contents, and F1 on that button or on Label3 asks for topic 1 again.
    QTest::keyClick(form->findChild<QPushButton*>("BExportar"), Qt::Key_F1);
    QTest::mouseClick(helpButton, Qt::LeftButton);
    QTest::keyClick(helpButton, Qt::Key_F1);
    QTest::keyClick(form->findChild<QWidget*>("Label3"), Qt::Key_F1);

    QCOMPARE(desktop.helpRequests.size(), size_t(4));
    // The first request's path is lower case, while the later ones are upper case.
    QCOMPARE(desktop.helpRequests[0].file, std::string("\\brunm7\\DELPHOS.HLP"));
    QCOMPARE(desktop.helpRequests[0].command, HelpCommand::Topic);
    QCOMPARE(desktop.helpRequests[0].context, 1);
    QCOMPARE(desktop.helpRequests[1].file, std::string("\\BRUNM7\\DELPHOS.HLP"));
    QCOMPARE(desktop.helpRequests[1].command, HelpCommand::Contents);
    QCOMPARE(desktop.helpRequests[1].context, 0);
    for (size_t i = 2; i < 4; ++i) {
        QCOMPARE(desktop.helpRequests[i].file, std::string("\\BRUNM7\\DELPHOS.HLP"));
        QCOMPARE(desktop.helpRequests[i].command, HelpCommand::Topic);
        QCOMPARE(desktop.helpRequests[i].context, 1);
    }

    // A help file that cannot be shown is reported; the window carries on.
    desktop.helpFails = true;
    QTest::mouseClick(helpButton, Qt::LeftButton);
    QCOMPARE(desktop.messages.size(), size_t(1));
    QVERIFY(desktop.messages[0].failure);
    // The failure adds one message and the window stays visible.
    QVERIFY(form->isVisible());

    // Without the host's file, the tool's own help in the browser: the button its start, F1 the window's topic.
    fs::remove_all(m_exchange.parent_path() / "BRUNM7");
    QTest::mouseClick(helpButton, Qt::LeftButton);
    QTest::keyClick(form->findChild<QPushButton*>("BImportar"), Qt::Key_F1);
    // The help button opens the page itself, and F1 adds the "#ventana" anchor.
    const std::string page = helpPageUrl();
    QCOMPARE(desktop.browserUrls, (std::vector<std::string> { page, page + "#ventana" }));
    // Neither counter moves, so the browser path made no help request and reported nothing.
    QCOMPARE(desktop.helpRequests.size(), size_t(4));
    QCOMPARE(desktop.messages.size(), size_t(1));
}

QTEST_MAIN(MainFormTest)
#include "main_form_test.moc"
