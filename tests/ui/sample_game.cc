#include "tests/ui/sample_game.h"

#include <cstdlib>

#include "tests/support/temp_dir.h"

namespace stowfold::testing {

SampleGame::SampleGame(const std::filesystem::path& root) : folder_(root / "UT") {
    for (const char* name : {"Cache", "Maps", "Music", "Sounds", "System", "Textures"}) {
        std::filesystem::create_directories(folder_ / name);
    }
}

std::string SampleGame::FolderText() const { return (folder_ / "System").string(); }

void SampleGame::WriteIndex(const std::vector<std::string>& lines) const {
    WriteFileBytes(folder_ / "Cache" / "cache.ini", IndexBytes(lines));
}

std::string SampleGame::ReadIndex() const { return ReadFileBytes(folder_ / "Cache" / "cache.ini"); }

void SampleGame::AddCachedPackage(const std::string& key) const {
    WriteFileBytes(folder_ / "Cache" / (key + ".uxx"), "package " + key);
}

bool SampleGame::Holds(const std::filesystem::path& relative) const {
    return std::filesystem::exists(folder_ / relative);
}

std::string IndexBytes(const std::vector<std::string>& lines) {
    std::string bytes = "[Cache]\r\n";
    for (const std::string& line : lines) bytes += line + "\r\n";
    return bytes;
}

ScopedConfigHome::ScopedConfigHome(const std::filesystem::path& folder) : folder_(folder) {
    if (const char* previous = std::getenv("XDG_CONFIG_HOME")) {
        had_previous_ = true;
        previous_ = previous;
    }
    std::filesystem::create_directories(folder_);
    setenv("XDG_CONFIG_HOME", folder_.c_str(), 1);
}

ScopedConfigHome::~ScopedConfigHome() {
    if (had_previous_) {
        setenv("XDG_CONFIG_HOME", previous_.c_str(), 1);
    } else {
        unsetenv("XDG_CONFIG_HOME");
    }
}

std::filesystem::path ScopedConfigHome::StoreFile() const {
    return folder_ / "stowfold" / "user.reg";
}

void ScopedConfigHome::WriteStore(const std::vector<std::string>& value_lines) const {
    std::string text = "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\Stowfold]\r\n";
    for (const std::string& line : value_lines) text += line + "\r\n";
    WriteFileBytes(StoreFile(), text);
}

std::string ScopedConfigHome::ReadStore() const { return ReadFileBytes(StoreFile()); }

namespace {

std::string Quoted(const std::string& text) {
    std::string quoted = "\"";
    for (char c : text) {
        if (c == '\\' || c == '"') quoted += '\\';
        quoted += c;
    }
    return quoted + "\"";
}

}  // namespace

std::vector<std::string> StoredValues(bool copy, const std::string& ut_dir,
                                      const std::string& exceptions_str) {
    const std::string dword = copy ? "dword:00000001" : "dword:00000000";
    std::vector<std::string> lines;
    for (const char* name : {"CopyMaps", "CopyMusic", "CopySounds", "CopySystem", "CopyTextures"}) {
        lines.push_back("\"" + std::string(name) + "\"=" + dword);
    }
    lines.push_back("\"UTDir\"=" + Quoted(ut_dir));
    lines.push_back("\"ExceptionsStr\"=" + Quoted(exceptions_str));
    return lines;
}

}  // namespace stowfold::testing
