/*
 * Computes the transform from tables built once in the constructor: index pairs for the
 * bit-reversed reordering and the twiddle factors of all stages. Transform first swaps the data
 * into that order, then combines it in stages of doubling size within the caller's own array; it
 * changes no member, so one object can serve many calls. SpectrumMagnitudes builds such an object
 * per call, windows a real frame through WindowValue and scales the result.
 */
#include "audio/chain/MMFFT.h"

#include <cmath>
#include <numbers>
#include <stdexcept>

bool IsPowerOfTwo(int n) {
    // Subtracting 1 flips the lowest set bit and those below it: 8 & 7 is 0, but 12 & 11 leaves 8.
    return n > 0 && (n & (n - 1)) == 0;
}

int NextPowerOfTwo(int n) {
    int p = 1;
    // The limit stops the shift before it overflows int; a larger n gets 2^30.
    while (p < n && p < (1 << 30))
        p <<= 1;
    return p;
}

TMMFFT::TMMFFT(int length) : FLength(length) {
    if (length < 2 || !IsPowerOfTwo(length))
        throw std::invalid_argument("FFT length must be a power of two");
    int bits = 0;
    while ((1 << bits) < length)
        ++bits;
    for (int i = 0; i < length; ++i) {
        int r = 0;
        for (int b = 0; b < bits; ++b)
            r |= ((i >> b) & 1) << (bits - 1 - b);
        // Keeping only r > i lists each pair once, as a second swap would undo the first; length 8
        // gives (1,4) and (3,6).
        if (r > i)
            FSwaps.emplace_back(i, r);
    }
    FTwiddle.reserve(std::size_t(length));
    for (int half = 1; half < length; half <<= 1)
        for (int j = 0; j < half; ++j) {
            const double angle = -std::numbers::pi * j / half;
            FTwiddle.emplace_back(float(std::cos(angle)), float(std::sin(angle)));
        }
}

void TMMFFT::Transform(std::complex<float>* data, bool inverse) const {
    for (const auto& [a, b] : FSwaps)
        std::swap(data[a], data[b]);
    // Plain arithmetic on the parts: std::complex's multiply guards against infinities
    // at a cost the inner loop cannot afford.
    auto* v = reinterpret_cast<float*>(data);
    const auto* tw = reinterpret_cast<const float*>(FTwiddle.data());
    const float sign = inverse ? -1.0f : 1.0f;
    // The offset equals half - 1 at each stage (0, 1, 3 for length 8), so it must grow by the old
    // half before half doubles.
    for (int half = 1, offset = 0; half < FLength; offset += half, half <<= 1) {
        const float* w = tw + 2 * (offset);
        for (int start = 0; start < FLength; start += 2 * half) {
            float* lo = v + 2 * start;
            float* hi = lo + 2 * half;
            for (int j = 0; j < half; ++j) {
                const float wr = w[2 * j], wi = sign * w[2 * j + 1];
                const float hr = hi[2 * j], hiim = hi[2 * j + 1];
                const float tr = hr * wr - hiim * wi;
                const float ti = hr * wi + hiim * wr;
                // Both old parts of lo are saved first, because hi needs them after lo is
                // overwritten.
                const float lr = lo[2 * j], li = lo[2 * j + 1];
                lo[2 * j] = lr + tr;
                lo[2 * j + 1] = li + ti;
                hi[2 * j] = lr - tr;
                hi[2 * j + 1] = li - ti;
            }
        }
    }
}

double WindowValue(int window, int n, int length) {
    // Guards the division by length - 1 below.
    if (length <= 1)
        return 1;
    const double x = 2 * std::numbers::pi * n / (length - 1);
    switch (window) {
    case fwHanning:
        return 0.5 - 0.5 * std::cos(x);
    case fwHamming:
        return 0.54 - 0.46 * std::cos(x);
    case fwBlackman:
        return 0.42 - 0.5 * std::cos(x) + 0.08 * std::cos(2 * x);
    default:
        return 1;
    }
}

std::vector<float> SpectrumMagnitudes(const float* frame, int length, int window) {
    const TMMFFT fft(length);
    std::vector<std::complex<float>> data(static_cast<std::size_t>(length));
    double sum = 0;
    for (int n = 0; n < length; ++n) {
        // A periodic window (one point longer, last point dropped) suits a transform.
        const double w = WindowValue(window, n, length + 1);
        sum += w;
        data[std::size_t(n)] = {float(frame[n] * w), 0.0f};
    }
    fft.Forward(data.data());
    // A sine of amplitude 1 puts sum/2 into its bin.
    const double scale = sum > 0 ? 2 / sum : 0;
    std::vector<float> magnitudes(static_cast<std::size_t>(length / 2));
    for (int k = 0; k < length / 2; ++k)
        magnitudes[std::size_t(k)] = float(std::abs(data[std::size_t(k)]) * scale);
    return magnitudes;
}
