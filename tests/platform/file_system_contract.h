#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/errors.h"
#include "platform/file_system.h"
#include "tests/platform/contract_subject.h"
#include "tests/support/temp_dir.h"

namespace stowfold::testing {

using FileSystemSubject = ContractSubject<FileSystem>;

// The behaviour every FileSystem of the program must share, each real one
// and each wrapper that tests put over one. The suite is written against
// the interface alone; each host instantiates it over its own subjects.
class FileSystemContractTest : public ::testing::TestWithParam<FileSystemSubject> {
  protected:
    // A path below the temporary folder, from names joined by the separator.
    std::string PathOf(const std::vector<std::string>& names) const {
        std::string path = temp_.text();
        for (std::size_t i = 0; i < names.size(); ++i) {
            if (i > 0) path += fs_->Separator();
            path += names[i];
        }
        return path;
    }
    // Writes a file through the host's own library, making its folders.
    void Put(const std::vector<std::string>& names, const std::string& bytes) {
        WriteFileBytes(HostPath(names), bytes);
    }
    std::string Bytes(const std::vector<std::string>& names) const {
        return ReadFileBytes(HostPath(names));
    }
    void MakeFolder(const std::string& name) {
        std::filesystem::create_directories(temp_.path() / name);
    }
    void MakeReadOnly(const std::vector<std::string>& names) {
        ASSERT_TRUE(fs_->WriteAttributes(PathOf(names), kAttrReadOnly));
    }
    std::string ErrorOf(const std::function<void()>& action) {
        try {
            action();
        } catch (const IoError& error) {
            return error.what();
        }
        return "(no error)";
    }

    TempDir temp_;
    std::shared_ptr<FileSystem> fs_ = GetParam().make();

  private:
    std::filesystem::path HostPath(const std::vector<std::string>& names) const {
        std::filesystem::path file = temp_.path();
        for (const auto& name : names) file /= name;
        return file;
    }
};

}  // namespace stowfold::testing
