#pragma once
// The play list of a wave: segments of the file, each with its start and length in samples
// and in bytes, kept in the order of their starts.

#include "audio/chain/MMDSPObj.h"

#include <cstdint>
#include <functional>
#include <vector>

struct TMMCutSegment {
    std::int64_t StartSample = 0;
    std::int64_t StartByte = 0;
    std::int64_t LengthSamples = 0;
    std::int64_t LengthBytes = 0;
    std::int32_t Flag = 0;
};

// "List index out of bounds (%d)".
class EMMListError : public EMMError {
public:
    using EMMError::EMMError;
};

class TMMCutList {
public:
    int Count() const { return int(FItems.size()); }
    const TMMCutSegment& operator[](int index) const;

    void Add(const TMMCutSegment& segment);
    // Where it keeps the starts ordered; false (and nothing added) when the start lies
    // inside a segment already there.
    bool Insert(const TMMCutSegment& segment);
    void Clear();
    void Assign(const TMMCutList& other);
    // The first segment whose start lies after the position; Count() when none does; -1
    // for an empty list.
    int FindIndex(std::int64_t sample) const;
    // The segment holding the position, or -1.
    int IndexOf(std::int64_t sample) const;

    // Called after every change.
    std::function<void()> OnChange;

private:
    void Changed();
    std::vector<TMMCutSegment> FItems;
};
