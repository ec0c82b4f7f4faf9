/*
 * Runs a call and turns any exception that escapes it into a message box and a false result.
 */
#include "shell/guarded_call.h"

#include <new>
#include <system_error>

namespace kalvex {

Message unexpectedFailureMessage(const std::exception_ptr& failure) {
    Message message;
    message.caption = "Error";
    try {
        // Rethrown to sort it by type. The handlers are tried in order, so bad_alloc and
        // system_error must stand before std::exception, their base, which would otherwise catch
        // both.
        std::rethrow_exception(failure);
    } catch (const std::bad_alloc&) {
        message.text = "メモリが足りないため、操作を中止しました。";
    } catch (const std::system_error& error) {
        message.text = "システムの資源が足りないため、操作を中止しました。";
        message.detail = error.what();
    } catch (const std::exception& error) {
        message.text = "予期しないエラーのため、操作を中止しました。";
        message.detail = error.what();
    } catch (...) {
        message.text = "予期しないエラーのため、操作を中止しました。";
    }
    return message;
}

bool runGuarded(const std::function<void()>& call, MessagePresenter& messages) {
    try {
        call();
        return true;
    } catch (...) {
        messages.show(unexpectedFailureMessage(std::current_exception()));
        return false;
    }
}

} // namespace kalvex
