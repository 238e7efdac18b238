#pragma once

// A message for the user, owned by a window, with OK and, where given, one
// more button of ours beside it ("Bericht öffnen").

#include <windows.h>

#include <string>

namespace ui {

enum class MessageKind { Information, Error };

// Shows the message and waits; true where the user pressed the extra button.
// Escape and the close box answer as OK does.
bool ShowMessage(HWND owner, const std::wstring& title, const std::wstring& message,
                 MessageKind kind, const std::wstring& extraButton = {});

}  // namespace ui
