#pragma once
// The one FFT of the programs: an in-place radix-2 transform of complex single-precision
// values, with the analysis windows and the magnitude spectrum that the equalizer, the
// spectrum display and the peak detector share.

#include <complex>
#include <vector>

// Analysis windows, by the numbers settings files keep.
enum TMMFFTWindow { fwRectangular = 0, fwHanning = 1, fwHamming = 2, fwBlackman = 3 };

bool IsPowerOfTwo(int n);
// The smallest power of two not below n (1 for n below 2).
int NextPowerOfTwo(int n);

class TMMFFT {
public:
    // length: a power of two, at least 2.
    explicit TMMFFT(int length);
    int Length() const { return FLength; }
    // X[k] = sum over n of x[n] e^(-2 pi i k n / N).
    void Forward(std::complex<float>* data) const { Transform(data, false); }
    // The same with e^(+2 pi i k n / N), unscaled: the caller divides by the length.
    void Inverse(std::complex<float>* data) const { Transform(data, true); }

private:
    void Transform(std::complex<float>* data, bool inverse) const;

    int FLength;
    std::vector<std::pair<int, int>> FSwaps;   // the bit-reversal permutation
    std::vector<std::complex<float>> FTwiddle; // per stage of half-size h: e^(-2 pi i j / 2h) from h - 1
};

// The value at n (0 .. length-1) of a window symmetric around (length - 1) / 2; 1 at the
// centre of an odd length. Unknown windows are rectangular.
double WindowValue(int window, int n, int length);

// The magnitudes of bins 0 .. length/2 - 1 of a real frame of length samples (a power of
// two), windowed, scaled so that a sine of amplitude 1 at a bin's centre reads 1 there.
std::vector<float> SpectrumMagnitudes(const float* frame, int length, int window);
