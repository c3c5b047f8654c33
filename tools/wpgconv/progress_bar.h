// The progress bar of a long conversion: on standard error when it is a terminal, and only once
// the work has taken about a second, so that quick conversions and pipes see nothing of it.
#pragma once

#include <chrono>
#include <string>

namespace wpgconv {

class ProgressBar {
public:
    // label: what is being done, e.g. the input's name.
    explicit ProgressBar(std::string label);
    ~ProgressBar() { Finish(); }
    ProgressBar(const ProgressBar &) = delete;
    ProgressBar &operator=(const ProgressBar &) = delete;

    // done: the share of the work done, 0 to 1.
    void Update(double done);
    // Clears the bar's line, if one was drawn.
    void Finish();

private:
    std::string label_;
    std::chrono::steady_clock::time_point start_;
    bool terminal_;
    bool shown_ = false;
    int lastPercent_ = -1;
};

}  // namespace wpgconv
