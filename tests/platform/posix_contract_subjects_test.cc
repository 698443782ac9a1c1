// The contract suites' instances that only POSIX has: the file system with
// each of its fallback ways of moving, and the locale's order without a
// collator.
#include <errno.h>

#include <memory>
#include <string>

#include "platform/posix/cp1252_locale.h"
#include "platform/posix/posix_file_system.h"
#include "platform/posix/system_calls.h"
#include "tests/platform/file_system_contract.h"
#include "tests/platform/locale_contract.h"

namespace stowfold::testing {
namespace {

using posix::SystemCalls;

bool InOneFolder(const std::string& from, const std::string& to) {
    return from.substr(0, from.rfind('/')) == to.substr(0, to.rfind('/'));
}

// The real calls, failing as a file system without RENAME_NOREPLACE does,
// so that every move is a link then an unlink.
class WithoutRenameFlag final : public SystemCalls {
  public:
    int RenameNoReplace(const posix::FileAt&, const posix::FileAt&) override { return EINVAL; }
};

// The real calls, failing as they fail between two file systems whenever
// a move leaves its folder, so that every such move is a copy.
class AcrossFileSystems final : public SystemCalls {
  public:
    int RenameNoReplace(const posix::FileAt& from, const posix::FileAt& to) override {
        if (!InOneFolder(from.path, to.path)) return EXDEV;
        return SystemCalls::RenameNoReplace(from, to);
    }
    int Link(const posix::FileAt& from, const posix::FileAt& to) override {
        if (!InOneFolder(from.path, to.path)) return EXDEV;
        return SystemCalls::Link(from, to);
    }
};

template <typename Calls>
std::shared_ptr<FileSystem> PosixMovingBy() {
    return std::make_shared<posix::PosixFileSystem>(std::make_shared<Calls>());
}

INSTANTIATE_TEST_SUITE_P(
    Posix, FileSystemContractTest,
    ::testing::Values(FileSystemSubject{"LinkThenUnlink", PosixMovingBy<WithoutRenameFlag>},
                      FileSystemSubject{"CopyAcrossFileSystems", PosixMovingBy<AcrossFileSystems>}),
    SubjectName());

INSTANTIATE_TEST_SUITE_P(Posix, LocaleContractTest,
                         ::testing::Values(LocaleSubject{
                             "CodePageLettersWithoutCollator",
                             []() -> std::shared_ptr<Locale> {
                                 return std::make_shared<posix::Cp1252Locale>(
                                     posix::Cp1252Locale::Order::kCodePageLetters);
                             }}),
                         SubjectName());

}  // namespace
}  // namespace stowfold::testing
