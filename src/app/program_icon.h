#pragma once
// The program's icon, drawn in code like resources/kalvex.svg (which the desktop uses), so the
// window needs no SVG image plugin.

#include <QIcon>

namespace kalvex {

QIcon programIcon();

} // namespace kalvex
