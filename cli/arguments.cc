/*
 * Turns the command line's words into a SweepArguments value, or into a UsageError that says what
 * is wrong with it. One pass over the words fills the fields and stops at the first problem; rules
 * about combinations that depend on the whole line are checked after the pass, so the order of
 * options does not matter to them. Nothing is printed here and no setting is touched: the caller
 * acts on the result.
 */
#include "cli/arguments.h"

#include <algorithm>
#include <cctype>
#include <cstddef>

namespace stowfold {

namespace {

// Indexed by IndexOf(kind), so the order must follow that of the kinds. The names stay in lower
// case because the argument is lowered before it is compared.
constexpr const char* kKindNames[kKindCount] = {"maps", "music", "sounds", "system", "textures"};

// A kind by its name in any case ("maps", "Maps", "MAPS").
std::optional<PackageKind> KindOfArgument(std::string text) {
    // tolower is undefined for negative values other than EOF, which a plain char above 127 can
    // be; hence the unsigned char.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char byte) { return static_cast<char>(std::tolower(byte)); });
    for (PackageKind kind : kAllKinds) {
        if (text == kKindNames[IndexOf(kind)]) return kind;
    }
    return std::nullopt;
}

// The kinds of a comma list such as "maps,textures"; none when any item is
// not a kind (an empty item included).
std::optional<KindSelection> ParseKindList(const std::string& list) {
    KindSelection selected{};
    std::size_t start = 0;
    while (true) {
        // For "maps,textures" the first comma is at 4, which gives "maps" and a new start of 5. No
        // comma follows, and the huge length that npos gives makes substr run to the end:
        // "textures". A list ending in a comma leaves an empty last item, which is refused.
        const std::size_t comma = list.find(',', start);
        const std::string item = list.substr(start, comma - start);
        const std::optional<PackageKind> kind = KindOfArgument(item);
        if (!kind) return std::nullopt;
        // Naming a kind twice just sets the same flag again.
        selected[IndexOf(*kind)] = true;
        if (comma == std::string::npos) return selected;
        start = comma + 1;
    }
}

// An option that takes no other argument beside it.
std::optional<SweepArguments::Mode> SoleOption(const std::string& argument) {
    if (argument == "--list-exceptions") return SweepArguments::Mode::kListExceptions;
    if (argument == "--help") return SweepArguments::Mode::kHelp;
    if (argument == "--version") return SweepArguments::Mode::kVersion;
    return std::nullopt;
}

// The options listed here may take their value after "=" or from the next word; the parser refuses
// an attached value for the others.
bool TakesValue(const std::string& option) {
    return option == "--only" || option == "--except" || option == "--remove";
}

// An argument split at its first "=" when it is an option ("--only=maps"):
// the option's name and the value given with it, if any.
struct OptionWord {
    std::string name;
    std::optional<std::string> attached_value;
};

OptionWord SplitOption(const std::string& argument) {
    const std::size_t equals = argument.find('=');
    // "--only=" gives an empty value, which differs from no value at all. A word with a single
    // dash is left whole, and of several "=" signs the later ones stay in the value.
    if (argument.rfind("--", 0) != 0 || equals == std::string::npos) return {argument, {}};
    return {argument.substr(0, equals), argument.substr(equals + 1)};
}

}  // namespace

std::variant<SweepArguments, UsageError> ParseSweepArguments(
    const std::vector<std::string>& arguments) {
    SweepArguments parsed;
    bool options_ended = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        // A lone "-" and an empty word count as FOLDER, as does everything after "--".
        const bool is_option =
            !options_ended && arguments[i].size() > 1 && arguments[i][0] == '-';
        if (!is_option) {
            // Tests whether a folder was given, not whether it has text, so an empty FOLDER also
            // rules out a second one.
            if (parsed.folder_text) return UsageError{"more than one FOLDER"};
            parsed.folder_text = arguments[i];
            continue;
        }
        if (arguments[i] == "--") {
            options_ended = true;
            continue;
        }
        const auto [argument, attached_value] = SplitOption(arguments[i]);
        if (attached_value && !TakesValue(argument)) {
            return UsageError{argument + " takes no value"};
        }
        if (const std::optional<SweepArguments::Mode> mode = SoleOption(argument)) {
            // Counting all words catches company on either side: "--help --save" and "--save
            // --help" are both refused.
            if (arguments.size() != 1) return UsageError{argument + " stands alone"};
            parsed.mode = *mode;
            return parsed;
        }
        if (TakesValue(argument)) {
            if (!attached_value && i + 1 == arguments.size()) {
                return UsageError{argument + " needs a value"};
            }
            // The next word is taken whatever it looks like, so "--except --save" names an
            // exception "--save". The increment keeps the loop from reading that word again as an
            // option.
            const std::string value = attached_value ? *attached_value : arguments[++i];
            if (argument == "--only") {
                // A second --only would have to replace or widen the first, so it is refused,
                // while --except and --remove may repeat and pile up in order.
                if (parsed.only) return UsageError{"--only given twice"};
                parsed.only = ParseKindList(value);
                if (!parsed.only) return UsageError{"unknown kind in --only " + value};
            } else {
                const auto action =
                    argument == "--except" ? ListEdit::Action::kAdd : ListEdit::Action::kRemove;
                parsed.list_edits.push_back({action, value});
            }
        } else if (argument == "--save") {
            parsed.save = true;
        } else if (argument == "--check-packages" || argument == "--no-check-packages") {
            parsed.check_packages = argument == "--check-packages";
        } else if (argument == "--dry-run" || argument == "--undo") {
            const auto mode =
                argument == "--undo" ? SweepArguments::Mode::kUndo : SweepArguments::Mode::kDryRun;
            // kRun is the starting mode and here means that neither option has come yet. Repeating
            // the same option passes; the modes that stand alone have already returned.
            if (parsed.mode != SweepArguments::Mode::kRun && parsed.mode != mode) {
                return UsageError{"--dry-run and --undo do not go together"};
            }
            parsed.mode = mode;
        } else {
            return UsageError{"unknown option " + argument};
        }
    }
    if (parsed.mode == SweepArguments::Mode::kDryRun && parsed.save) {
        return UsageError{"--dry-run saves nothing: --save does not go with it"};
    }
    // check_packages is tested for being given, not for being true, so --no-check-packages is
    // refused as well.
    if (parsed.mode == SweepArguments::Mode::kUndo &&
        (parsed.save || parsed.only || !parsed.list_edits.empty() || parsed.check_packages)) {
        return UsageError{"--undo takes no option but FOLDER"};
    }
    return parsed;
}

// Shown for --help and after a usage error. The exit statuses listed at its end must agree with
// those in cli/exit_status.h.
std::string UsageText() {
    return "Usage: stowfold-sweep [--only KINDS] [--except NAME]... [--remove NAME]... [--save]\n"
           "                      [--check-packages | --no-check-packages] [FOLDER]\n"
           "       stowfold-sweep --dry-run [--only KINDS] [--except NAME]... [--remove NAME]...\n"
           "                      [--check-packages | --no-check-packages] [FOLDER]\n"
           "       stowfold-sweep --undo [FOLDER]\n"
           "       stowfold-sweep --list-exceptions\n"
           "       stowfold-sweep --help | --version\n"
           "\n"
           "Moves the cached packages of the game's Cache folder into their folders, as the\n"
           "Stowfold window's Run button does, with the same saved settings.\n"
           "  FOLDER             the game's System folder (the window's folder text)\n"
           "  --only KINDS       move only these kinds: a comma list of\n"
           "                     maps,music,sounds,system,textures, in any case\n"
           "  --except NAME      add NAME to the exception list\n"
           "  --remove NAME      remove NAME from the exception list\n"
           "  --save             save the settings as default\n"
           "  --check-packages   read each package's header before moving it: a damaged\n"
           "                     one stays cached, a cached copy of an installed\n"
           "                     package is deleted, another version is kept\n"
           "  --no-check-packages\n"
           "                     move by name alone; without either, the saved choice\n"
           "                     holds (off at first), and a save keeps the last given\n"
           "  --dry-run          show what a run would do and change nothing: the log is\n"
           "                     the run's, standard error begins \"Dry run: nothing was\n"
           "                     changed.\" and then gives the run's outcome\n"
           "  --undo             take back the last run on the game folder: its packages go\n"
           "                     back into the cache (the installed copies it deleted, as\n"
           "                     copies of the installed files) and its lines into\n"
           "                     cache.ini, by the journal that every run keeps in\n"
           "                     $XDG_STATE_HOME/stowfold\n"
           "                     (~/.local/state/stowfold; on Windows %LOCALAPPDATA%\\Stowfold)\n"
           "  --list-exceptions  print the saved exception list and run nothing\n"
           "  --                 end of the options: the next argument is FOLDER even when\n"
           "                     it starts with \"-\"\n"
           "An option's value may follow it as the next argument or after \"=\"\n"
           "(--only=maps,music).\n"
           "Exit status: 0 done, 1 done with errors, 2 not started, 3 an error ended the\n"
           "load or the run, 64 bad usage. For --undo: 0 undone, 1 some packages not\n"
           "restored, 2 nothing to undo, 3 the journal is damaged or an error ended it.\n";
}

}  // namespace stowfold
