#pragma once

#include <exception>

namespace cadrel::app {

// The user gave up a browser sign-in (Cancel, or the provider answered "cancelled"). Carries no
// message: the sign-in screen stays silent about it.
class WebSignInCancelled : public std::exception {
public:
    const char* what() const noexcept override { return "cancelled"; }
};

} // namespace cadrel::app
