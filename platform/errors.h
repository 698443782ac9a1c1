#pragma once

#include <stdexcept>
#include <string>

namespace stowfold {

// The only exceptions the program raises. Each carries the message that the
// top-level error box shows (without the full stop that the box may add).
class Error : public std::runtime_error {
public:
    explicit Error(const std::string& message) : std::runtime_error(message) {}
};

// Reading or writing a cache file failed. `error_number` is the host's own
// error number (errno on POSIX, GetLastError() on Windows); the message is
// chosen by the condition: "File not found", "Invalid filename",
// "Too many open files", "File access denied" or "I/O error <number>".
class IoError final : public Error {
public:
    IoError(const std::string& message, int error_number)
        : Error(message), error_number_(error_number) {}
    int error_number() const { return error_number_; }

private:
    int error_number_;
};

// Reading or writing a settings value failed.
class SettingsError final : public Error {
public:
    explicit SettingsError(const std::string& message) : Error(message) {}
};

// The exception list (or the control that shows it) refused a new entry.
class ListError final : public Error {
public:
    explicit ListError(const std::string& message) : Error(message) {}
};

}  // namespace stowfold
