// Audio_Session: see audio_session.h.
#include "audio/audio_session.h"

#include "nes/apu.h"

namespace audio {

namespace {
constexpr size_t Samples_Per_Frame_Max = 192000 / 50;  // generous: any rate, any trim
}

Audio_Session::Audio_Session(std::unique_ptr<Audio_Output> output) : output_(std::move(output)) {}

bool Audio_Session::Start(int rate, int latency_ms, std::string* reason) {
    reason_.clear();
    if (!output_) {
        reason_ = "no sound output";
    } else if (output_->Open(rate, latency_ms, reason_)) {
        pacer_.Configure(output_->Rate(), latency_ms, output_->Device_Buffer());
        paused_ = false;
        return true;
    }
    if (reason) *reason = reason_;
    return false;
}

void Audio_Session::Stop() {
    if (output_) output_->Close();
}

void Audio_Session::After_Frame(nes::Apu& apu) {
    buffer_.resize(Samples_Per_Frame_Max);
    if (!Available()) {
        // Nobody listens: keep the unit's queue from growing.
        while (apu.Read_Samples(buffer_.data(), buffer_.size()) > 0) {
        }
        return;
    }
    if (apu.Output_Rate() != output_->Rate()) apu.Set_Output_Rate(output_->Rate());
    size_t queued = output_->Queued();
    if (!paused_) {
        if (const size_t fill = pacer_.Silence_Needed(queued)) {
            const std::vector<int16_t> silence(fill, 0);
            output_->Queue(silence.data(), silence.size());
            queued += fill;
        }
    }
    size_t total = 0;
    while (size_t n = apu.Read_Samples(buffer_.data(), buffer_.size())) {
        if (!paused_) output_->Queue(buffer_.data(), n);
        total += n;
    }
    if (!paused_) apu.Set_Rate_Adjustment(pacer_.Update(queued, total));
}

bool Audio_Session::Frame_Due() const {
    if (!Available() || paused_) return true;  // no device: pacing is the window's as before
    return pacer_.Frame_Due(output_->Queued(), size_t(output_->Rate() / 60) + 1);
}

void Audio_Session::Set_Paused(bool paused) {
    paused_ = paused;
    if (!Available()) return;
    output_->Set_Paused(paused);
    if (!paused) pacer_.Reset();
}

void Audio_Session::Set_Muted(bool muted) {
    if (output_) output_->Set_Muted(muted);
}

}  // namespace audio
