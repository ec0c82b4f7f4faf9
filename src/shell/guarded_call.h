#pragma once
// The window's edge for failures that no command expects: exhausted memory, a thread the system
// refuses to start, any other exception. The command stops with a box; what was loaded before
// it stays as it was.

#include "shell/message_presenter.h"

#include <exception>
#include <functional>

namespace kalvex {

// The box for a failure caught at the edge.
Message unexpectedFailureMessage(const std::exception_ptr& failure);

// Runs `call`; true when it ended normally, else the failure's box is shown and false returned.
bool runGuarded(const std::function<void()>& call, MessagePresenter& messages);

} // namespace kalvex
