// SPDX-License-Identifier: MIT
// Purpose: what the form's behaviour asks of the window that shows it, whatever the toolkit.
#pragma once

#include <cstdint>

namespace enlazio {

class FormView {
public:
    virtual ~FormView() = default;

    // Makes the window, not yet shown, a borderless child of the host program's window.
    virtual void embedInto(std::uint32_t hostWindow) = 0;
    // Closes the window as the Salir button does; the view's close handler asks
    // MainForm::closeQuery whether the closing goes on.
    virtual void closeWindow() = 0;
};

} // namespace enlazio
