#pragma once

// The boundary of every window handler that Qt calls (actions, buttons, timers, menus, keys): a failure the
// handler raises ends that handler only, its message is shown in the error box, and the program goes on.
// Nothing is thrown into Qt's signal/slot or event code, which does not allow it.

#include "TFailure.h"

#include <QString>

#include <exception>
#include <new>
#include <utility>

// Shows message in the program's error box (PresentHandlerFailure) over the active window. Never throws.
void ShowHandlerFailure(const QString& message) noexcept;

// Runs handler; a failure it raises is shown by ShowHandlerFailure instead of leaving it.
template <typename THandler> void RunGuarded(THandler&& handler) noexcept {
    try {
        std::forward<THandler>(handler)();
    } catch (const TFailure& failure) {
        ShowHandlerFailure(failure.Message());
    } catch (const std::bad_alloc&) {
        ShowHandlerFailure(QStringLiteral("Out of memory"));
    } catch (const std::exception& error) {
        ShowHandlerFailure(QString::fromLocal8Bit(error.what()));
    } catch (...) {
        ShowHandlerFailure(QStringLiteral("Unknown failure"));
    }
}

// A slot for connect() that runs the member handler of target under RunGuarded.
template <typename TTarget> auto Guarded(TTarget* target, void (TTarget::*handler)()) {
    return [target, handler] {
        RunGuarded([target, handler] { (target->*handler)(); });
    };
}
