#pragma once

#include <QString>
#include <exception>
#include <utility>

namespace ui {

void showFailure(const std::exception &e);
void showUnknownFailure();

// Runs a handler; any failure ends it and goes to the standard error box.
template <typename F> bool guarded(F &&handler)
{
    try {
        std::forward<F>(handler)();
        return true;
    } catch (const std::exception &e) {
        showFailure(e);
    } catch (...) {
        showUnknownFailure();
    }
    return false;
}

// Wraps a member-function handler for connect(): connect(b, &X::clicked, this, guard(this,
// &T::BitBtn1Click)).
template <typename T> auto guard(T *object, void (T::*handler)())
{
    return [object, handler] { guarded([&] { (object->*handler)(); }); };
}

} // namespace ui
