// The batch's one line of progress on a terminal: files done of total, failures, files a second
// and the time left, redrawn in place at most ten times a second.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>

namespace vswpgbatch {

// A bar of width columns, done of total filled: "[####......]".
std::string BarText(size_t done, size_t total, size_t width);

// Draws line in place of the terminal line on fd (carriage return, the line, erase to its end), or
// clears that line; a failed write is let go.
void DrawTerminalLine(int fd, const std::string &line);
void ClearTerminalLine(int fd);

// The text of the line for a terminal of `columns` columns, without the carriage return.
std::string ProgressLine(size_t done, size_t total, size_t failed, double filesPerSecond, size_t columns);

class ProgressBar {
public:
    // fd: where to draw (standard error); nothing is drawn when not enabled.
    ProgressBar(bool enabled, int fd);
    // Counts before the work starts (skipped inputs) do not count towards the speed.
    void Start(size_t doneBefore);
    void Update(size_t done, size_t total, size_t failed);
    // Removes the line, so that what follows starts on a clean line.
    void Clear();

private:
    using Clock = std::chrono::steady_clock;
    bool enabled_;
    int fd_;
    bool drawn_ = false;
    size_t doneBefore_ = 0;
    Clock::time_point start_;
    Clock::time_point lastDraw_;
};

}  // namespace vswpgbatch
