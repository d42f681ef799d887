// SPDX-License-Identifier: MIT
// Purpose: a panel painted with a vertical three-colour gradient, the window's furniture.
#pragma once

#include <QColor>
#include <QWidget>

namespace enlazio {

// The top colour along the top row, the middle colour at half height, the bottom colour along
// the bottom row. Plain, it is filled with the palette's window colour instead (the desktop's
// high contrast). A screen reader meets it as a group of the controls it holds.
class GradientPanel : public QWidget {
    Q_OBJECT
public:
    GradientPanel(QColor top, QColor middle, QColor bottom, QWidget* parent = nullptr);

    void setPlain(bool plain);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_top;
    QColor m_middle;
    QColor m_bottom;
    bool m_plain = false;
};

} // namespace enlazio
