#pragma once

#include <memory>
#include <string>

#include "platform/file_system.h"

namespace stowfold::win32 {

// Opens an existing file for reading only. Other programs may read it
// meanwhile but neither write nor delete it. Raises IoError.
std::unique_ptr<SequentialFile> OpenFileReader(const std::string& path);

// The same for reading at any offset.
std::unique_ptr<RandomAccessFile> OpenRandomAccessFile(const std::string& path);

// Creates a file, or empties an existing one, for writing, with the same
// sharing as the reader. Raises IoError ("File access denied" for an
// existing read-only, hidden or system file, or a folder).
std::unique_ptr<WritableFile> CreateFileWriter(const std::string& path);

// Opens an existing file for appending, with the same sharing as the
// writer; Close() flushes it to the disk. Raises IoError.
std::unique_ptr<WritableFile> OpenFileAppender(const std::string& path);

}  // namespace stowfold::win32
