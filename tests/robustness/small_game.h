#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "tests/robustness/sweep_process.h"
#include "tests/support/temp_dir.h"

namespace stowfold::testing {

// A game folder with its six folders, swept by the real stowfold-sweep with
// a store of its own.
class SmallGame {
  public:
    // Below the temporary folder, or below `parent` (a mount, say).
    SmallGame();
    explicit SmallGame(const std::filesystem::path& parent);

    std::filesystem::path At(const std::string& relative) const { return folder_ / relative; }
    // The run form G, as the log shows it.
    std::string RunForm() const { return folder_.string() + "/"; }
    void WriteIndex(const std::string& bytes) const;
    void WriteIndexLines(const std::vector<std::string>& lines) const;
    std::string Index() const;
    // Runs stowfold-sweep on this game with the extra arguments first.
    SweepOutput Sweep(const std::vector<std::string>& arguments = {}) const;

  private:
    TempDir scratch_;
    std::filesystem::path folder_;
};

// The log lines of a run's standard output.
std::vector<std::string> LinesOf(const std::string& out);

}  // namespace stowfold::testing
