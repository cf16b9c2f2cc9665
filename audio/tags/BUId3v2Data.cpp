/*
 * Keeps two parallel lists and a copy of the selected pair, which every change to the lists
 * refreshes by selecting index 0 again.
 */
#include "audio/tags/BUId3v2Data.h"

void TBUId3PairList::AddItem(const QString& first, const QString& second) {
    FFirsts.append(first);
    FSeconds.append(second);
    SetItemIndex(0);
}

void TBUId3PairList::SetItemIndex(int index) {
    FItemIndex = index;
    const bool held = index >= 0 && index < ItemCount();
    FFirst = held ? FFirsts.at(index) : QString();
    FSecond = held ? FSeconds.at(index) : QString();
}

void TBUId3PairList::Clear() {
    FFirsts.clear();
    FSeconds.clear();
    SetItemIndex(0);
}
