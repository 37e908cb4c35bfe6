#pragma once

#include <stdexcept>

/// A plug-in that cannot be made, readied or run. The message is an English sentence for the person.
class UnitError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
