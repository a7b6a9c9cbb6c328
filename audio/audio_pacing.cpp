// Audio_Pacer: a proportional-integral trim on the queue's smoothed level.
#include "audio/audio_pacing.h"

#include <algorithm>

namespace audio {

void Audio_Pacer::Configure(int rate, int latency_ms, size_t device_buffer) {
    const size_t latency = size_t(std::max(rate, 1000)) * size_t(std::max(latency_ms, 10)) / 1000;
    const size_t frame = size_t(std::max(rate, 1000)) / 60;
    // The queue may hold what the latency leaves after the device's buffer,
    // but never less than two frames: one being played, one just queued.
    marks_.High = std::max(latency > device_buffer ? latency - device_buffer : 0, 2 * frame);
    marks_.Low = marks_.High / 4;
    marks_.Target = (marks_.Low + marks_.High) / 2;
    Reset();
}

void Audio_Pacer::Reset() {
    level_ = double(marks_.Target);
    integral_ = 0;
    adjustment_ = 0;
    primed_ = false;
}

double Audio_Pacer::Update(size_t queued_before, size_t added) {
    if (queued_before == 0 && primed_) ++underruns_;
    if (!primed_) level_ = double(queued_before) + double(added) / 2;
    primed_ = true;
    // Between two frames the queue falls from (before + added) to the next
    // `before`: its mean is about half a frame above `before`.
    const double mean = double(queued_before) + double(added) / 2;
    level_ += (mean - level_) * 0.1;
    const double span = double(marks_.High - marks_.Low) / 2;
    const double error = std::clamp((level_ - double(marks_.Target)) / span, -1.0, 1.0);
    // Above the target: make fewer samples; below it: more. The gains put
    // the loop near critical damping with a time constant of about two
    // seconds at 60 frames a second: the proportional part saturates the
    // trim once the level is a quarter of the way to a mark, the integral
    // part settles on the clocks' steady difference.
    integral_ = std::clamp(integral_ - error * Max_Adjustment * 0.02, -Max_Adjustment, Max_Adjustment);
    adjustment_ = std::clamp(integral_ - error * Max_Adjustment * 4, -Max_Adjustment, Max_Adjustment);
    return adjustment_;
}

}  // namespace audio
