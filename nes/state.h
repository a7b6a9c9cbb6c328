// Save-state stream: one function per unit walks its fields for both saving
// and loading, so the two directions can never drift apart. A load that runs
// out of bytes or meets a size it did not expect marks the stream failed and
// reads zeros from then on, so a damaged state is refused, never trusted.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <vector>

namespace nes {

class State_Io {
public:
    // Saving: appends to `out`.
    explicit State_Io(std::vector<uint8_t>& out) : out_(&out) {}
    // Loading: reads from `data`.
    State_Io(const uint8_t* data, size_t size) : in_(data), in_size_(size) {}

    bool Loading() const { return out_ == nullptr; }
    bool Ok() const { return ok_; }
    // Loading: true when every byte was used.
    bool At_End() const { return in_pos_ == in_size_; }
    void Fail() { ok_ = false; }

    void Bytes(void* data, size_t size) {
        // An empty buffer (a board without RAM) may have no address at all,
        // and memcpy must never see a null pointer, even for no bytes.
        if (size == 0) return;
        if (out_) {
            const auto* p = static_cast<const uint8_t*>(data);
            out_->insert(out_->end(), p, p + size);
            return;
        }
        if (!ok_ || in_size_ - in_pos_ < size) {
            ok_ = false;
            std::memset(data, 0, size);
            return;
        }
        std::memcpy(data, in_ + in_pos_, size);
        in_pos_ += size;
    }

    template <class T>
        requires std::is_trivially_copyable_v<T>
    void operator()(T& value) {
        Bytes(&value, sizeof value);
    }
    // A flag travels as one byte, 0 or 1: any other byte is a damaged state
    // (and would be no valid bool once in memory).
    void operator()(bool& value) {
        uint8_t byte = value ? 1 : 0;
        Bytes(&byte, 1);
        if (!Loading()) return;
        if (byte > 1) ok_ = false;
        value = byte == 1;
    }
    // Loading: a value the machine could never hold marks the state damaged.
    void Require(bool valid) {
        if (Loading() && !valid) ok_ = false;
    }

    // A number or enum used as an index: a stored value outside [min, max]
    // fails the load and reads as `min`, so code run before the refusal
    // stays in bounds.
    template <class T>
        requires std::is_trivially_copyable_v<T>
    void Bounded(T& value, T min, T max) {
        Bytes(&value, sizeof value);
        if (Loading() && (value < min || value > max)) {
            ok_ = false;
            value = min;
        }
    }

    // A buffer whose size is fixed by the cartridge: a stored size that differs fails the load.
    void Fixed_Buffer(std::vector<uint8_t>& buffer) {
        uint32_t size = uint32_t(buffer.size());
        (*this)(size);
        if (Loading() && size != buffer.size()) {
            ok_ = false;
            return;
        }
        Bytes(buffer.data(), buffer.size());
    }

private:
    std::vector<uint8_t>* out_ = nullptr;
    const uint8_t* in_ = nullptr;
    size_t in_size_ = 0;
    size_t in_pos_ = 0;
    bool ok_ = true;
};

}  // namespace nes
