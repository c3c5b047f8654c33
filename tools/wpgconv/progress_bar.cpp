/*
 * Draws a percentage line on the terminal from the shares passed to Update, redrawing it when the
 * whole percent changes, and clears it in Finish.
 */
#include "progress_bar.h"

#include <algorithm>
#include <cstdio>

#include <unistd.h>

#include "convert/batch/progress_bar.h"

namespace wpgconv {

namespace {

constexpr auto kQuietTime = std::chrono::seconds(1);
constexpr size_t kBarWidth = 30;

}  // namespace

ProgressBar::ProgressBar(std::string label)
    : label_(std::move(label)), start_(std::chrono::steady_clock::now()), terminal_(isatty(STDERR_FILENO) == 1) {}

void ProgressBar::Update(double done) {
    if (!terminal_ || std::chrono::steady_clock::now() - start_ < kQuietTime) return;
    // Truncated, so 0.999 shows 99% and 100% appears only when done reaches 1.
    const int percent = static_cast<int>(std::clamp(done, 0.0, 1.0) * 100);
    if (percent == lastPercent_) return;
    lastPercent_ = percent;
    shown_ = true;
    char share[8];
    std::snprintf(share, sizeof share, " %3d%%", percent);
    const std::string bar = vswpgbatch::BarText(static_cast<size_t>(percent), 100, kBarWidth);
    vswpgbatch::DrawTerminalLine(STDERR_FILENO, label_ + " " + bar + share);
}

void ProgressBar::Finish() {
    // Makes a second call harmless, as when the destructor follows an explicit Finish.
    if (!shown_) return;
    shown_ = false;
    vswpgbatch::ClearTerminalLine(STDERR_FILENO);
}

}  // namespace wpgconv
