// SPDX-License-Identifier: MIT
// Purpose: a panel painted with a vertical three-colour gradient, the window's furniture.
#include "app/qt/gradient_panel.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QLinearGradient>
#include <QPainter>

namespace enlazio {
namespace {

QAccessibleInterface* panelAccessible(const QString& className, QObject* object)
{
    if (className != QLatin1String(GradientPanel::staticMetaObject.className()) || !object->isWidgetType())
        return nullptr;
    return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Grouping);
}

} // namespace

GradientPanel::GradientPanel(QColor top, QColor middle, QColor bottom, QWidget* parent)
    : QWidget(parent)
    , m_top(top)
    , m_middle(middle)
    , m_bottom(bottom)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    static const bool installed = (QAccessible::installFactory(&panelAccessible), true);
    Q_UNUSED(installed);
}

void GradientPanel::setPlain(bool plain)
{
    if (plain == m_plain)
        return;
    m_plain = plain;
    update();
}

void GradientPanel::paintEvent(QPaintEvent* event)
{
    Q_UNUSED(event);
    QPainter painter(this);
    if (m_plain) {
        painter.fillRect(rect(), palette().color(QPalette::Window));
        return;
    }
    // From the centre of the top row to the centre of the bottom row, so that both edge
    // rows carry their colour exactly.
    QLinearGradient gradient(0, 0.5, 0, height() - 0.5);
    gradient.setColorAt(0.0, m_top);
    gradient.setColorAt(0.5, m_middle);
    gradient.setColorAt(1.0, m_bottom);
    painter.fillRect(rect(), gradient);
}

} // namespace enlazio
