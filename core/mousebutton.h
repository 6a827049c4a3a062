#pragma once

namespace platform {

// The pointer buttons the canvas reports.
enum class MouseButton { Left, Right, Middle };

} // namespace platform
