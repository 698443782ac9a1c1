#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/file_system.h"

namespace stowfold {

// Reads the bytes of a text held in memory, as a file.
class MemoryFile final : public SequentialFile {
  public:
    explicit MemoryFile(std::string_view bytes) : bytes_(bytes) {}
    std::size_t Read(char* buffer, std::size_t room) override;
    void Close() override {}

  private:
    std::string_view bytes_;
};

// Every byte of a file, read to its end. Raises IoError.
std::string ReadWholeFile(SequentialFile& file);

}  // namespace stowfold
