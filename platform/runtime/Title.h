#pragma once
// The application title: the program's name for itself, apart from the captions of its
// windows (which show only their own). Workers set it to their percentage ("Burn [42%]"),
// the progress window saves and restores it; message boxes take it as their caption.

#include <QString>
#include <functional>

QString ApplicationTitle();
// May be called from any thread; the listener runs in the GUI thread.
void SetApplicationTitle(const QString& title);
// Called in the GUI thread with each new title; nullptr removes it.
void SetApplicationTitleListener(std::function<void(const QString&)> listener);
