#include "Toolkit/NavigationBar.h"

#include "Base/Format.h"

namespace tk {

std::string NavigationBar::debugState() const {
    return View::debugState() + base::format(" barStyle=%@%@", int(m_style), m_translucent ? " translucent" : "");
}

}  // namespace tk
