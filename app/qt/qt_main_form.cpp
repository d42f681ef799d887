// SPDX-License-Identifier: MIT
// Purpose: the Qt view of the main window TMForm on Linux: its widgets, its events, the X11 re-hosting.
#include "app/qt/qt_main_form.h"

#include "app/form/accessible_texts.h"
#include "app/form/window_look.h"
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

QSize qtSize(look::Size size)
{
    return QSize(size.width, size.height);
}

QRect qtRect(const look::Box& box)
{
    return QRect(box.left, box.top, box.width, box.height);
}

QColor qtColour(look::Colour colour)
{
    return QColor(colour.red, colour.green, colour.blue);
}

// The window's typeface where installed, else its metric twin from fonts-liberation. Qt scales
// the pixels, counted at 96 dpi, on denser screens.
QFont qtFont(const look::Font& look)
{
    QFont font;
    font.setFamilies({ QString::fromUtf8(look.family), QStringLiteral("Liberation Sans") });
    font.setPixelSize(look.pixelHeight);
    font.setBold(look.bold);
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

// Every widget of the window: its object name, what a screen reader says of it, its place.
void place(QWidget* widget, const char* name, const AccessibleText& spoken, const look::Box& box)
{
    widget->setObjectName(QString::fromLatin1(name));
    describe(widget, spoken);
    widget->setGeometry(qtRect(box));
}

GradientPanel* makePanel(const look::Panel& look, QWidget* parent)
{
    const look::Gradient& gradient = look.gradient;
    auto* panel
        = new GradientPanel(qtColour(gradient.top), qtColour(gradient.middle), qtColour(gradient.bottom), parent);
    place(panel, look.name, look.spoken, look.box);
    return panel;
}

QLabel* makeLabel(const look::Label& look, QWidget* parent)
{
    auto* label = new QLabel(QString::fromUtf8(look.text), parent);
    place(label, look.name, look.spoken, look.box);
    label->setFont(qtFont(look.font));
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setWordWrap(look.wrapped);
    // The form's background role is Button, which would make a child's text ButtonText.
    label->setForegroundRole(QPalette::WindowText);
    return label;
}

QPushButton* makeButton(const look::Button& look, QWidget* parent)
{
    auto* button = new QPushButton(QString::fromUtf8(look.text), parent);
    place(button, look.name, look.spoken, look.box);
    if (look.glyph != look::Glyph::None) {
        const QStyle::StandardPixmap glyph
            = look.glyph == look::Glyph::Ok ? QStyle::SP_DialogOkButton : QStyle::SP_DialogCloseButton;
        button->setIcon(button->style()->standardIcon(glyph, nullptr, button));
    }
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
    setWindowTitle(QString::fromUtf8(look::kCaption));
    setFixedSize(qtSize(look::kClientSize));
    setBackgroundRole(QPalette::Button);
    setAutoFillBackground(true);
    setFont(qtFont(look::kFormFont));

    // Made in the order of look::kPanels, which stacks the footer over the upper panels.
    m_draw3D2 = makePanel(look::kExportPanel, this);
    m_draw3D3 = makePanel(look::kImportPanel, this);
    m_draw3D1 = makePanel(look::kFooterPanel, this);

    m_label3 = makeLabel(look::kExportTitle, m_draw3D2);
    m_label4 = makeLabel(look::kImportTitle, m_draw3D3);
    m_label1 = makeLabel(look::kVersion, m_draw3D1);

    m_bExportar = makeButton(look::kExportButton, m_draw3D2);
    m_bImportar = makeButton(look::kImportButton, m_draw3D3);
    m_bClose = makeButton(look::kCloseButton, m_draw3D1);
    m_button1 = makeButton(look::kHelpButton, m_draw3D1);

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
    // panels' gradients and the version's own colour.
    if (m_label1 == nullptr)
        return; // the window is still being built
    const bool high = desktopAsksHighContrast();
    for (GradientPanel* panel : { m_draw3D1, m_draw3D2, m_draw3D3 })
        panel->setPlain(high);
    if (high) {
        m_label1->setPalette(QPalette());
    } else {
        QPalette own = m_label1->palette();
        own.setColor(QPalette::WindowText, qtColour(*look::kVersion.colour));
        m_label1->setPalette(own);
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
