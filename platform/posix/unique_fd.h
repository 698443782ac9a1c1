#pragma once

namespace stowfold::posix {

// Owns a file descriptor; closes it when it goes, ignoring the result.
class UniqueFd final {
  public:
    UniqueFd() = default;
    explicit UniqueFd(int fd) : fd_(fd) {}
    ~UniqueFd();
    UniqueFd(UniqueFd&& other) noexcept : fd_(other.Release()) {}
    UniqueFd& operator=(UniqueFd&& other) noexcept;
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;

    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    // Gives up ownership without closing.
    int Release();
    // Closes the descriptor; 0 or the errno of close(2). The descriptor is
    // released either way.
    int Close();

  private:
    int fd_ = -1;
};

}  // namespace stowfold::posix
