#pragma once
// The small pictures of the tool bar's speed buttons, painted in code.

#include <QIcon>

namespace kestal {

enum class ToolGlyph { Open, Peaks, Save, Mesh50, Mesh250, Usgs, Draw, Stop, Exit };

QIcon ToolIcon(ToolGlyph glyph);

} // namespace kestal
