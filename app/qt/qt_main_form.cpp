// SPDX-License-Identifier: MIT
// Purpose: the Qt view of the main window TMForm on Linux: its widgets, its events, the X11 re-hosting.
#include "app/qt/qt_main_form.h"

#include "app/form/accessible_texts.h"
#include "app/qt/gradient_panel.h"
#include "app/qt/high_contrast.h"
#include "app/qt/host_watch.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QWindow>

namespace enlazio {
namespace {

// The window was laid out in pixels at 96 dpi; Qt scales logical pixels on denser screens.
constexpr QSize kClientSize(632, 266);

// MS Sans Serif and Arial where installed, else their metric twin from fonts-liberation.
QFont windowFont(const QStringList& families, int pixelSize, bool bold)
{
    QFont font;
    font.setFamilies(families + QStringList { QStringLiteral("Liberation Sans") });
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    return font;
}

// A screen reader meets the window as a dialog, as its frame shows it.
QAccessibleInterface* formAccessible(const QString& className, QObject* object)
{
    if (className != QLatin1String(TMForm::staticMetaObject.className()) || !object->isWidgetType())
        return nullptr;
    return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Dialog);
}

void describe(QWidget* widget, const AccessibleText& text)
{
    widget->setAccessibleName(QString::fromUtf8(text.name));
    widget->setAccessibleDescription(QString::fromUtf8(text.description));
}

QLabel* makeLabel(const char* name, const QString& text, const AccessibleText& spoken, const QRect& geometry,
                  const QFont& font, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    describe(label, spoken);
    label->setGeometry(geometry);
    label->setFont(font);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // The form's background role is Button, which would make a child's text ButtonText.
    label->setForegroundRole(QPalette::WindowText);
    return label;
}

QPushButton* makeButton(const char* name, const QString& text, const AccessibleText& spoken,
                        QStyle::StandardPixmap glyph, const QRect& geometry, QWidget* parent)
{
    auto* button = new QPushButton(text, parent);
    button->setObjectName(QString::fromLatin1(name));
    describe(button, spoken);
    button->setGeometry(geometry);
    if (glyph != QStyle::SP_CustomBase)
        button->setIcon(button->style()->standardIcon(glyph, nullptr, button));
    // Return on a focused button presses it, as on Windows.
    button->setAutoDefault(true);
    return button;
}

} // namespace

TMForm::TMForm(Desktop& desktop, std::vector<std::string> arguments, QWidget* parent)
    : QWidget(parent,
              Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint
                  | Qt::MSWindowsFixedSizeDialogHint)
    , m_form(desktop, *this, std::move(arguments))
{
    static const bool installed = (QAccessible::installFactory(&formAccessible), true);
    Q_UNUSED(installed);
    buildWindow();
    m_form.FormCreate();
}

TMForm::~TMForm()
{
    // Our native window is a child of the host's: let it go before the host's handle.
    m_hostWatch.reset();
    if (m_host)
        destroy();
}

void TMForm::buildWindow()
{
    setObjectName(QStringLiteral("MForm"));
    describe(this, accessible::kWindow);
    setWindowTitle(QString::fromUtf8(kMainFormCaption));
    setFixedSize(kClientSize);
    setBackgroundRole(QPalette::Button);
    setAutoFillBackground(true);
    setFont(windowFont({ QStringLiteral("MS Sans Serif") }, 11, false));

    const QColor panelStart(0xF9, 0xD3, 0x7D);
    const QColor panelMiddle(0xFF, 0xFF, 0xFF);
    const QColor panelEnd(0xFF, 0xEE, 0xDD);
    m_draw3D2 = new GradientPanel(panelStart, panelMiddle, panelEnd, this);
    m_draw3D2->setObjectName(QStringLiteral("Draw3D2"));
    describe(m_draw3D2, accessible::kExportPanel);
    m_draw3D2->setGeometry(1, 0, 315, 169);
    m_draw3D3 = new GradientPanel(panelStart, panelMiddle, panelEnd, this);
    m_draw3D3->setObjectName(QStringLiteral("Draw3D3"));
    describe(m_draw3D3, accessible::kImportPanel);
    m_draw3D3->setGeometry(316, 0, 317, 169);
    m_draw3D1 = new GradientPanel(QColor(0xC2, 0xCD, 0xFE), QColor(0xCF, 0xF2, 0xFE), QColor(0xCC, 0xD8, 0xE6), this);
    m_draw3D1->setObjectName(QStringLiteral("Draw3D1"));
    describe(m_draw3D1, accessible::kFooterPanel);
    m_draw3D1->setGeometry(0, 168, 633, 97);

    const QFont headingFont = windowFont({ QStringLiteral("Arial") }, 16, true);
    m_label3 = makeLabel("Label3", QStringLiteral("Transformar datos desde Delphos hacia Aularis "),
                         accessible::kExportTitle, QRect(24, 24, 265, 57), headingFont, m_draw3D2);
    m_label3->setWordWrap(true);
    m_label4 = makeLabel("Label4", QStringLiteral("Transformar datos desde Aularis hacia Delphos"),
                         accessible::kImportTitle, QRect(8, 24, 305, 57), headingFont, m_draw3D3);
    m_label4->setWordWrap(true);
    m_label1 = makeLabel("Label1", QStringLiteral("Enlazia V-2.5"), accessible::kVersion, QRect(8, 72, 165, 13),
                         windowFont({ QStringLiteral("MS Sans Serif") }, 11, true), m_draw3D1);

    m_bExportar = makeButton("BExportar", QStringLiteral("Aceptar"), accessible::kExportButton,
                             QStyle::SP_DialogOkButton,
                             QRect(96, 120, 89, 25), m_draw3D2);
    m_bImportar = makeButton("BImportar", QStringLiteral("Aceptar"), accessible::kImportButton,
                             QStyle::SP_DialogOkButton,
                             QRect(96, 120, 89, 25), m_draw3D3);
    m_bClose = makeButton("BClose", QStringLiteral("&Salir"), accessible::kCloseButton,
                          QStyle::SP_DialogCloseButton, QRect(256, 32, 89, 25),
                          m_draw3D1);
    m_button1 = makeButton("Button1", QStringLiteral("F1 AYUDA"), accessible::kHelpButton,
                           QStyle::SP_CustomBase, QRect(264, 63, 75, 18),
                           m_draw3D1);

    followContrast();

    setTabOrder(m_bClose, m_button1);
    setTabOrder(m_button1, m_bExportar);
    setTabOrder(m_bExportar, m_bImportar);
    m_bClose->setFocus();

    connect(m_bExportar, &QPushButton::clicked, this, [this] { m_form.BExportarClick(); });
    connect(m_bImportar, &QPushButton::clicked, this, [this] { m_form.BImportarClick(); });
    connect(m_bClose, &QPushButton::clicked, this, &QWidget::close);
    connect(m_button1, &QPushButton::clicked, this, [this] { m_form.Button1Click(); });
}

void TMForm::followContrast()
{
    // High contrast: the panels and the version take the desktop's colours; otherwise the
    // window's own gradients and its red version, as ever.
    if (m_label1 == nullptr)
        return; // the window is still being built
    const bool high = desktopAsksHighContrast();
    for (GradientPanel* panel : { m_draw3D1, m_draw3D2, m_draw3D3 })
        panel->setPlain(high);
    if (high) {
        m_label1->setPalette(QPalette());
    } else {
        QPalette red = m_label1->palette();
        red.setColor(QPalette::WindowText, Qt::red);
        m_label1->setPalette(red);
    }
}

bool TMForm::event(QEvent* event)
{
    // The desktop's theme or palette changed: high contrast may have been turned on or off.
    const QEvent::Type type = event->type();
    if (type == QEvent::ThemeChange || type == QEvent::ApplicationPaletteChange || type == QEvent::PaletteChange)
        followContrast();
    // Active again inside the host (clicked, or its message box gone): the keys come back to
    // us, unless one of our dialogs is up and holds them.
    if (type == QEvent::WindowActivate && m_hostWatch && QApplication::activeModalWidget() == nullptr)
        m_hostWatch->takeKeyboardFocus();
    return QWidget::event(event);
}

void TMForm::embedInto(std::uint32_t hostWindow)
{
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    m_host.reset(QWindow::fromWinId(static_cast<WId>(hostWindow)));
    if (!m_host)
        return; // this platform cannot host a window in another program's window
    // Parented before the first show, the native window is created inside the host.
    const WId own = winId();
    windowHandle()->setParent(m_host.get());
    m_hostWatch = std::make_unique<HostWatch>(own);
    connect(m_hostWatch.get(), &HostWatch::hostGone, this, &TMForm::endWithHost);
}

void TMForm::endWithHost()
{
    // Our window went with the host's. No closing can run, so no result code is written,
    // but the program must not run on without a window.
    if (m_form.hostGone())
        Q_EMIT programEnded();
}

void TMForm::placeCentred()
{
    // The screen-centring rule; embedded, the position counts from the host's client area.
    const QScreen* screen = this->screen() != nullptr ? this->screen() : QGuiApplication::primaryScreen();
    if (screen == nullptr)
        return;
    const QRect area = screen->geometry();
    QPoint position((area.width() - width()) / 2, (area.height() - height()) / 2);
    if (!m_host)
        position += area.topLeft();
    move(position);
}

void TMForm::setVisible(bool visible)
{
    if (visible && !m_shownOnce) {
        m_shownOnce = true;
        placeCentred();
        // The verb's run comes before the window is drawn: its dialogs come up first.
        m_form.FormShow();
        if (m_form.isClosed())
            return; // the run closed the window; it is never shown
    }
    QWidget::setVisible(visible);
}

void TMForm::closeWindow()
{
    close();
}

void TMForm::closeEvent(QCloseEvent* event)
{
    if (m_form.isClosed()) {
        event->accept();
        return;
    }
    if (!m_form.closeQuery()) {
        event->ignore();
        return;
    }
    event->accept();
    Q_EMIT programEnded();
}

void TMForm::keyPressEvent(QKeyEvent* event)
{
    // F1 on any control reaches the window: every control shares the window's help context.
    if (event->key() == Qt::Key_F1 && event->modifiers() == Qt::NoModifier) {
        m_form.helpTopic();
        return;
    }
    // Alt+F4 closes the stand-alone window as its close box does, also where no window
    // manager turns it into a close request. Embedded, it is the host's to handle.
    if (event->key() == Qt::Key_F4 && event->modifiers() == Qt::AltModifier && !m_host) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

bool TMForm::focusNextPrevChild(bool next)
{
    // Embedded, Qt hands a Tab that goes round past the window itself to the host, by a
    // protocol the host does not speak: the focus would stay where it is, half-way round.
    // The window's own ring goes on instead, in the same order.
    if (!m_host)
        return QWidget::focusNextPrevChild(next);
    QWidget* const from = focusWidget() != nullptr ? focusWidget() : this;
    const auto step = [next](QWidget* widget) {
        return next ? widget->nextInFocusChain() : widget->previousInFocusChain();
    };
    for (QWidget* test = step(from); test != from; test = step(test)) {
        if (test != this && isAncestorOf(test) && (test->focusPolicy() & Qt::TabFocus) == Qt::TabFocus
            && test->isVisibleTo(this) && test->isEnabled()) {
            test->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            return true;
        }
    }
    return false;
}

} // namespace enlazio
