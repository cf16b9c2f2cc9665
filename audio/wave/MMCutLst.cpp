/*
 * Keeps the segments in a vector, finds them by sample position and reports changes through
 * OnChange. Insert uses IndexOf to refuse a start already covered and FindIndex to place the rest,
 * whereas Add appends without looking, so its caller must supply segments in order of start for
 * FindIndex's binary search to work.
 */
#include "audio/wave/MMCutLst.h"

#include <QString>
#include <algorithm>

const TMMCutSegment& TMMCutList::operator[](int index) const {
    if (index < 0 || index >= Count())
        throw EMMListError(QString("List index out of bounds (%1)").arg(index).toStdString());
    return FItems[index];
}

void TMMCutList::Changed() {
    if (OnChange)
        OnChange();
}

void TMMCutList::Add(const TMMCutSegment& segment) {
    FItems.push_back(segment);
    Changed();
}

bool TMMCutList::Insert(const TMMCutSegment& segment) {
    if (IndexOf(segment.StartSample) >= 0)
        return false;
    // FindIndex gives -1 for an empty list, which becomes position 0. With segments starting at 0
    // and 100, each 50 long, a start of 60 gives 1 and lands between them.
    const int at = std::max(FindIndex(segment.StartSample), 0);
    FItems.insert(FItems.begin() + at, segment);
    Changed();
    return true;
}

void TMMCutList::Clear() {
    FItems.clear();
    Changed();
}

void TMMCutList::Assign(const TMMCutList& other) {
    FItems = other.FItems;
    Changed();
}

int TMMCutList::FindIndex(std::int64_t sample) const {
    if (FItems.empty())
        return -1;
    const auto it =
        std::upper_bound(FItems.begin(), FItems.end(), sample,
                         [](std::int64_t s, const TMMCutSegment& seg) { return s < seg.StartSample; });
    return int(it - FItems.begin());
}

// The end is exclusive: a segment at 100 of length 50 holds 149 but not 150.
int TMMCutList::IndexOf(std::int64_t sample) const {
    for (int i = 0; i < Count(); ++i)
        if (sample >= FItems[i].StartSample && sample < FItems[i].StartSample + FItems[i].LengthSamples)
            return i;
    return -1;
}
