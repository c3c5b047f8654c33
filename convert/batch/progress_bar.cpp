/*
 * Formats a progress line from plain counts and redraws it in place with terminal escapes. Start
 * sets the time and count that the speed is measured from, so it must come before Update, which
 * works out speed and width and draws. Clear wipes the line only if one was drawn.
 */
#include "progress_bar.h"

#include <algorithm>
#include <cstdio>

#include <sys/ioctl.h>
#include <unistd.h>

namespace vswpgbatch {

namespace {

// Rounds to whole seconds before splitting: 59.6 gives 1:00 and 3725 gives 1:02:05.
std::string Duration(double seconds) {
    const long long s = static_cast<long long>(seconds + 0.5);
    char text[32];
    if (s >= 3600) std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", s / 3600, s / 60 % 60, s % 60);
    else std::snprintf(text, sizeof text, "%lld:%02lld", s / 60, s % 60);
    return text;
}

void WriteAll(int fd, const std::string &text) {
    for (size_t done = 0; done < text.size();) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n <= 0) return;  // a progress line is not worth a retry loop on a broken terminal
        done += static_cast<size_t>(n);
    }
}

}  // namespace

std::string BarText(size_t done, size_t total, size_t width) {
    // Rounded down, so 3 of 7 fills 4 of 10 columns and the bar is full only at the end; a total
    // of 0 counts as full.
    const size_t filled = total == 0 ? width : std::min(width, done * width / total);
    return "[" + std::string(filled, '#') + std::string(width - filled, '.') + "]";
}

// Carriage return, the line, then erase to its end: a shorter line leaves nothing of a longer one.
void DrawTerminalLine(int fd, const std::string &line) { WriteAll(fd, "\r" + line + "\x1b[K"); }

void ClearTerminalLine(int fd) { WriteAll(fd, "\r\x1b[K"); }

std::string ProgressLine(size_t done, size_t total, size_t failed, double filesPerSecond, size_t columns) {
    char counts[160];
    std::string left = "--:--";
    // Without a speed, or with done above total, where the unsigned difference would wrap, the
    // time stays --:--.
    if (filesPerSecond > 0 && done <= total) left = Duration(static_cast<double>(total - done) / filesPerSecond);
    std::snprintf(counts, sizeof counts, " %zu/%zu files, %zu failed, %.1f files/s, %s left", done, total, failed,
                  filesPerSecond, left.c_str());
    const std::string tail = counts;
    // The bar takes what the counts leave of the line, between 10 and 40 columns.
    const size_t room = columns > tail.size() + 3 ? columns - tail.size() - 3 : 0;
    // With 79 columns and a tail of 47, room is 29 and the whole line takes 78.
    const size_t width = std::clamp<size_t>(room, 10, 40);
    return BarText(done, total, width) + tail;
}

ProgressBar::ProgressBar(bool enabled, int fd) : enabled_(enabled), fd_(fd) {}

void ProgressBar::Start(size_t doneBefore) {
    doneBefore_ = doneBefore;
    start_ = Clock::now();
}

void ProgressBar::Update(size_t done, size_t total, size_t failed) {
    if (!enabled_) return;
    const Clock::time_point now = Clock::now();
    // The first draw and those with done at total are not held back, so the final counts show.
    if (drawn_ && now - lastDraw_ < std::chrono::milliseconds(100) && done < total) return;
    lastDraw_ = now;
    const double elapsed = std::chrono::duration<double>(now - start_).count();
    const double speed = elapsed > 0 ? static_cast<double>(done - std::min(done, doneBefore_)) / elapsed : 0;
    size_t columns = 80;
    winsize size{};
    if (::ioctl(fd_, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) columns = size.ws_col;
    // One column stays free, so that a line that fits does not wrap and spoil the redraw.
    DrawTerminalLine(fd_, ProgressLine(done, total, failed, speed, columns - 1));
    drawn_ = true;
}

void ProgressBar::Clear() {
    if (enabled_ && drawn_) ClearTerminalLine(fd_);
    drawn_ = false;
}

}  // namespace vswpgbatch
