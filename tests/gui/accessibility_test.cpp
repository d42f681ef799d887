// SPDX-License-Identifier: MIT
// Purpose: the real window on an X server as its aids meet it: the accessibility tree, the keyboard, high contrast, text that fits at any scale.
#include "app/qt/gradient_panel.h"
#include "app/qt/qt_main_form.h"
#include "fake_desktop.h"

#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QStyleOptionButton>
#include <QTest>

#include <memory>

using namespace enlazio;
using enlazio::test::FakeDesktop;

namespace {

// One entry of the flattened accessibility tree: the owning object's objectName (empty when the
// interface has no QObject), its role and the name a screen reader speaks.
struct Node {
    QString objectName;
    QAccessible::Role role;
    QString name;
};

// Depth first, as a screen reader reads the window: every named object with its role.
void readTree(QAccessibleInterface* node, QList<Node>& out)
{
    if (node == nullptr)
        return;
    const QString name = node->text(QAccessible::Name);
    // Unnamed nodes are left out of the list, but their children are still visited, so named
    // controls inside unnamed containers still appear.
    if (!name.isEmpty())
        out.append({ node->object() != nullptr ? node->object()->objectName() : QString(), node->role(), name });
    for (int i = 0; i < node->childCount(); ++i)
        readTree(node->child(i), out);
}

// Returns the accessible Name of the widget, or an empty string when Qt gives no interface for it.
QString spokenName(QWidget* widget)
{
    QAccessibleInterface* node = QAccessible::queryAccessibleInterface(widget);
    return node != nullptr ? node->text(QAccessible::Name) : QString();
}

double scaleFactor()
{
    return qEnvironmentVariableIsSet("QT_SCALE_FACTOR") ? qEnvironmentVariable("QT_SCALE_FACTOR").toDouble() : 1.0;
}

} // namespace

class AccessibilityTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void readingOrder();
    void descriptions();
    void focusOrder();
    void focusIsShown();
    void altF4Closes();
    void highContrast();
    void textFits();
    void screenshot();

private:
    // The fake desktop lives as long as the test object, and init builds a fresh form on it for
    // every test, so its recorded lists are not cleared between tests.
    FakeDesktop m_desktop;
    std::unique_ptr<TMForm> m_form;
};

void AccessibilityTest::init()
{
    // The form starts with no command-line arguments.
    m_form = std::make_unique<TMForm>(m_desktop, std::vector<std::string> {});
    m_form->show();
    // Waiting for exposure and then activation matters: the focus, grab and key tests need a
    // mapped, active window, and without it `QApplication::focusWidget()` can be null.
    QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
    m_form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_form.get()));
}

void AccessibilityTest::cleanup()
{
    // Destroying the form after each test gives the next one new widgets and a fresh initial
    // focus.
    m_form.reset();
}

void AccessibilityTest::readingOrder()
{
    QList<Node> tree;
    // Children are visited in index order from the form's own interface, so the expected list
    // below is also the order a screen reader would read.
    readTree(QAccessible::queryAccessibleInterface(m_form.get()), tree);
    const QList<Node> expected {
        { "MForm", QAccessible::Dialog, "Exportar e importar datos entre Aularis y Delphos" },
        { "Draw3D2", QAccessible::Grouping, "Exportación" },
        { "Label3", QAccessible::StaticText, "Transformar datos desde Delphos hacia Aularis" },
        { "BExportar", QAccessible::Button, "Aceptar: transformar datos desde Delphos hacia Aularis" },
        { "Draw3D3", QAccessible::Grouping, "Importación" },
        { "Label4", QAccessible::StaticText, "Transformar datos desde Aularis hacia Delphos" },
        { "BImportar", QAccessible::Button, "Aceptar: transformar datos desde Aularis hacia Delphos" },
        { "Draw3D1", QAccessible::Grouping, "Versión, salida y ayuda" },
        { "Label1", QAccessible::StaticText, "Enlazia, versión 2.5" },
        { "BClose", QAccessible::Button, "Salir" },
        { "Button1", QAccessible::Button, "F1 Ayuda" },
    };
    // The sizes are compared first so the indexed loop cannot run past the shorter list.
    QCOMPARE(tree.size(), expected.size());
    for (int i = 0; i < expected.size(); ++i) {
        // Each failure message starts with the index and object name, for example "3: BExportar",
        // and then adds the role or the name actually found.
        const QString at = QStringLiteral("%1: %2").arg(i).arg(tree[i].objectName);
        QVERIFY2(tree[i].objectName == expected[i].objectName, qPrintable(at));
        QVERIFY2(tree[i].role == expected[i].role, qPrintable(at + QStringLiteral(" role %1").arg(tree[i].role)));
        QVERIFY2(tree[i].name == expected[i].name, qPrintable(at + QStringLiteral(" «%1»").arg(tree[i].name)));
    }
}

void AccessibilityTest::descriptions()
{
    // Each button says what it does; the two Aceptar differ in name and in description.
    QStringList said;
    for (const char* name : { "BExportar", "BImportar", "BClose", "Button1" }) {
        auto* button = m_form->findChild<QPushButton*>(QString::fromLatin1(name));
        QVERIFY(button != nullptr);
        const QString description = QAccessible::queryAccessibleInterface(button)->text(QAccessible::Description);
        QVERIFY2(!description.isEmpty(), name);
        // Each description must be new: if two buttons share a description, the check fails at the
        // second of them.
        QVERIFY2(!said.contains(description), name);
        said << description;
    }
}

// Five entries with Salir at both ends: four Tab presses go round once and return to the start.
// The first entry also requires BClose to hold the initial focus.
void AccessibilityTest::focusOrder()
{
    // Tab walks the present order and comes round again; Shift+Tab walks it back.
    const QStringList forward { "Salir", "F1 Ayuda", "Aceptar: transformar datos desde Delphos hacia Aularis",
                                "Aceptar: transformar datos desde Aularis hacia Delphos", "Salir" };
    QStringList walked;
    for (int i = 0; i < forward.size(); ++i) {
        // The first entry is read without a key press, so it checks the initial focus.
        if (i > 0)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QWidget* focused = QApplication::focusWidget();
        QVERIFY(focused != nullptr);
        // The accessible state must report focus as well, not only Qt's focus widget.
        QVERIFY(QAccessible::queryAccessibleInterface(focused)->state().focused);
        walked << spokenName(focused);
    }
    QCOMPARE(walked, forward);
    QStringList back;
    // Four Shift+Tab presses from Salir. Prepending each name reverses the walk, so the result
    // equals `forward` only if going back is the exact mirror of going forward.
    for (int i = 0; i < forward.size(); ++i) {
        if (i > 0)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
        back.prepend(spokenName(QApplication::focusWidget()));
    }
    QCOMPARE(back, forward);
}

void AccessibilityTest::focusIsShown()
{
    // A focused button looks other than the same button unfocused, over the gradient too.
    auto* close = m_form->findChild<QPushButton*>("BClose");
    // This relies on BClose having the initial focus, as focusOrder does.
    QVERIFY(close->hasFocus());
    const QImage focused = close->grab().toImage();
    QTest::keyClick(close, Qt::Key_Tab);
    QVERIFY(!close->hasFocus());
    const QImage unfocused = close->grab().toImage();
    // QImage comparison is pixel by pixel, so equal images mean that focus draws nothing visible.
    QVERIFY(focused != unfocused);
}

void AccessibilityTest::altF4Closes()
{
    // The shortcut is sent to a child button rather than to the form, so Alt+F4 must close the
    // window from its children.
    QTest::keyClick(m_form->findChild<QPushButton*>("BExportar"), Qt::Key_F4, Qt::AltModifier);
    QVERIFY(m_form->isClosed());
}

void AccessibilityTest::highContrast()
{
    auto* top = m_form->findChild<GradientPanel*>("Draw3D2");
    auto* version = m_form->findChild<QLabel*>("Label1");
    const QPalette own = QApplication::palette();
    // A copy of the application palette with four roles replaced; `own` is kept so it can be put
    // back.
    QPalette contrast = own;
    contrast.setColor(QPalette::Window, Qt::black);
    contrast.setColor(QPalette::WindowText, Qt::yellow);
    contrast.setColor(QPalette::Button, Qt::black);
    contrast.setColor(QPalette::ButtonText, Qt::white);

    // The desktop turns high contrast on: its palette and its theme change together.
    const auto restore = qScopeGuard([&own] {
        // The guard restores the environment and the palette even when a QVERIFY returns early, so
        // later tests do not run in high contrast.
        qunsetenv("GTK_THEME");
        QApplication::setPalette(own);
    });
    qputenv("GTK_THEME", "HighContrastInverse");
    QApplication::setPalette(contrast);
    // Delivers the palette-change events before anything is grabbed or read.
    QCoreApplication::processEvents();
    for (const char* name : { "Draw3D1", "Draw3D2", "Draw3D3" }) {
        const QImage image = m_form->findChild<QWidget*>(name)->grab().toImage();
        // Samples the column x=2 at the top, middle and bottom rows: in contrast mode each panel
        // must paint plain black instead of its own fill.
        for (const QPoint at : { QPoint(2, 0), QPoint(2, image.height() / 2), QPoint(2, image.height() - 1) })
            QVERIFY2(image.pixelColor(at) == QColor(Qt::black), name);
    }
    QCOMPARE(version->palette().color(QPalette::WindowText), QColor(Qt::yellow));
    QCOMPARE(top->palette().color(QPalette::Window), QColor(Qt::black));

    // Off again: the window's own gradient and red version come back.
    qunsetenv("GTK_THEME");
    QApplication::setPalette(own);
    QCoreApplication::processEvents();
    // The top panel's pixel (2,0) must show the expected colour 0xFFEEDD again once the own
    // palette is back.
    QCOMPARE(top->grab().toImage().pixelColor(2, 0), QColor(0xFF, 0xEE, 0xDD));
    QCOMPARE(version->palette().color(QPalette::WindowText), QColor(Qt::red));
}

void AccessibilityTest::textFits()
{
    // Measured with each control's own font, in the window's logical pixels, at this run's scale.
    QList<QRect> texts;
    // findChildren searches recursively, so labels nested inside the panels are included.
    for (auto* label : m_form->findChildren<QLabel*>()) {
        const QRect box = label->contentsRect();
        // Passing the alignment and the word-wrap flag makes boundingRect lay the text out the way
        // QLabel does.
        const int flags = int(label->alignment()) | (label->wordWrap() ? Qt::TextWordWrap : 0);
        const QRect used = label->fontMetrics().boundingRect(box, flags, label->text());
        // The failure reads like "Label3: 210x15 en 200x15", giving the used size and then the
        // available size.
        QVERIFY2(box.contains(used), qPrintable(QStringLiteral("%1: %2x%3 en %4x%5")
                                                     .arg(label->objectName())
                                                     .arg(used.width())
                                                     .arg(used.height())
                                                     .arg(box.width())
                                                     .arg(box.height())));
        // Each text rectangle is stored in form coordinates so it can later be compared with the
        // button geometry.
        texts << used.translated(label->mapTo(m_form.get(), QPoint(0, 0)));
    }
    for (auto* button : m_form->findChildren<QPushButton*>()) {
        QStyleOptionButton option;
        option.initFrom(button);
        option.text = button->text();
        option.icon = button->icon();
        option.iconSize = button->iconSize();
        // SE_PushButtonContents is the area inside the frame and padding, as the active style
        // computes it.
        const QRect inside = button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button);
        QString shown = button->text();
        // Mnemonic markers are not drawn, so they are removed before measuring; a literal "&&"
        // would lose both characters here.
        shown.remove(QLatin1Char('&'));
        // An icon adds its width plus a 4 px gap; a 16 px icon, for example, adds 20.
        const int icon = button->icon().isNull() ? 0 : button->iconSize().width() + 4;
        const int width = button->fontMetrics().horizontalAdvance(shown) + icon;
        QVERIFY2(width <= inside.width(),
                 qPrintable(QStringLiteral("%1: %2 en %3").arg(button->objectName()).arg(width).arg(inside.width())));
        // A single line of text, ascent plus descent, must fit within the button's height.
        QVERIFY2(button->fontMetrics().ascent() + button->fontMetrics().descent() <= button->height(),
                 qPrintable(button->objectName()));
        // Geometry is in parent coordinates; shifting it by the parent's origin in the form puts
        // it in the same space as `texts`.
        const QRect place = button->geometry().translated(button->parentWidget()->mapTo(m_form.get(), QPoint(0, 0)));
        for (const QRect& text : texts)
            QVERIFY2(!place.intersects(text), qPrintable(button->objectName()));
    }
}

void AccessibilityTest::screenshot()
{
    // The window keeps its proportions: its logical size, scaled whole.
    const double scale = scaleFactor();
    // grabWindow captures device pixels, so at scale 1.5 the expected size is qRound(948.0) by
    // qRound(399.0), that is 948x399.
    const QImage image = m_form->screen()->grabWindow(m_form->winId()).toImage();
    QCOMPARE(image.size(), QSize(qRound(632 * scale), qRound(266 * scale)));
    // Row 0 at logical x=3, scaled the same way, must show the expected colour 0xFFEEDD.
    QCOMPARE(image.pixelColor(qRound(3 * scale), 0), QColor(0xFF, 0xEE, 0xDD));
    // The image is saved only when ENLAZIO_TEST_OUT is set and not empty.
    const QString out = qEnvironmentVariable("ENLAZIO_TEST_OUT");
    if (!out.isEmpty()) {
        QDir().mkpath(out);
        // The file name carries the scale in percent, for example window-150.png at 1.5.
        QVERIFY(image.save(QStringLiteral("%1/window-%2.png").arg(out).arg(qRound(scale * 100))));
    }
}

QTEST_MAIN(AccessibilityTest)
#include "accessibility_test.moc"
