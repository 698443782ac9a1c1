#pragma once

#include <chrono>
#include <cstddef>
#include <cstdio>
#include <deque>
#include <utility>
#include <vector>

namespace stowfold::testing {

// The kill points of a crash-point suite, tried within a time budget so that
// the suite ends well inside its test's timeout on a slow or busy machine.
// They are tried coarse ones first (the first, the last, the middle, then the
// quarters and so on), so a budget that runs out early still spreads the
// kills over the whole run instead of leaving its later part untried.
class KillSchedule {
  public:
    using Clock = std::chrono::steady_clock;

    // `delays` in ascending order.
    KillSchedule(const std::vector<std::chrono::nanoseconds>& delays, std::chrono::seconds budget)
        : order_(CoarseFirst(delays)), budget_(budget) {}

    // Calls `kill_at(delay)` for each point while the budget lasts;
    // `kill_at` returns false to stop (a failure). Prints how many were tried.
    template <typename KillAt>
    void Run(KillAt kill_at) {
        const auto deadline = Clock::now() + budget_;
        for (const auto delay : order_) {
            if (tried_ > 0 && Clock::now() >= deadline) break;
            ++tried_;
            if (!kill_at(delay)) break;
        }
        std::printf("%zu of %zu kill points tried within %lld s\n", tried_, order_.size(),
                    static_cast<long long>(budget_.count()));
    }

  private:
    // Breadth-first halving of the index range: every prefix of the result
    // covers the range about evenly.
    static std::vector<std::chrono::nanoseconds> CoarseFirst(
        const std::vector<std::chrono::nanoseconds>& delays) {
        std::vector<std::chrono::nanoseconds> order;
        if (delays.empty()) return order;
        order.push_back(delays.front());
        if (delays.size() == 1) return order;
        order.push_back(delays.back());
        std::deque<std::pair<std::size_t, std::size_t>> ranges{{0, delays.size() - 1}};
        while (!ranges.empty()) {
            const auto [low, high] = ranges.front();
            ranges.pop_front();
            if (high - low < 2) continue;
            const std::size_t middle = low + (high - low) / 2;
            order.push_back(delays[middle]);
            ranges.emplace_back(low, middle);
            ranges.emplace_back(middle, high);
        }
        return order;
    }

    std::vector<std::chrono::nanoseconds> order_;
    std::chrono::seconds budget_;
    std::size_t tried_ = 0;
};

}  // namespace stowfold::testing
