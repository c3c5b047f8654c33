#include "progress_bar.h"

#include <algorithm>
#include <cstdio>

#include <unistd.h>

namespace wpgconv {

namespace {

constexpr auto kQuietTime = std::chrono::seconds(1);
constexpr int kBarWidth = 30;

}  // namespace

ProgressBar::ProgressBar(std::string label)
    : label_(std::move(label)), start_(std::chrono::steady_clock::now()), terminal_(isatty(STDERR_FILENO) == 1) {}

void ProgressBar::Update(double done) {
    if (!terminal_ || std::chrono::steady_clock::now() - start_ < kQuietTime) return;
    const int percent = static_cast<int>(std::clamp(done, 0.0, 1.0) * 100);
    if (percent == lastPercent_) return;
    lastPercent_ = percent;
    shown_ = true;
    const int filled = percent * kBarWidth / 100;
    std::fprintf(stderr, "\r%s [%s%s] %3d%%", label_.c_str(), std::string(static_cast<size_t>(filled), '#').c_str(),
                 std::string(static_cast<size_t>(kBarWidth - filled), '.').c_str(), percent);
    std::fflush(stderr);
}

void ProgressBar::Finish() {
    if (!shown_) return;
    shown_ = false;
    std::fprintf(stderr, "\r\033[K");
    std::fflush(stderr);
}

}  // namespace wpgconv
