#pragma once

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "core/package_kind.h"

namespace stowfold {

// One --except or --remove, kept in the order given.
struct ListEdit {
    enum class Action { kAdd, kRemove };
    Action action;
    std::string name;
};

// What the command line asks for.
struct SweepArguments {
    enum class Mode { kRun, kDryRun, kUndo, kListExceptions, kHelp, kVersion };
    Mode mode = Mode::kRun;
    std::optional<std::string> folder_text;  // FOLDER, as typed into UTFolder
    std::optional<KindSelection> only;       // --only: exactly these kinds
    std::vector<ListEdit> list_edits;
    bool save = false;  // --save
    // --check-packages (true) or --no-check-packages (false), the last given.
    std::optional<bool> check_packages;
};

// Why the command line could not be understood, for the usage message.
struct UsageError {
    std::string problem;
};

// Reads the arguments after the program's name.
std::variant<SweepArguments, UsageError> ParseSweepArguments(
    const std::vector<std::string>& arguments);

// The short usage text, ending in a line end.
std::string UsageText();

}  // namespace stowfold
