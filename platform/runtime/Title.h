#pragma once
// The application title: the text the task bar shows for the program. Workers set it
// to their percentage ("Burn [42%]"), the progress window saves and restores it.

#include <QString>
#include <functional>

QString ApplicationTitle();
// May be called from any thread; the listener runs in the GUI thread.
void SetApplicationTitle(const QString& title);
// Called in the GUI thread with each new title (the programs show it as their window
// group's name); nullptr removes it.
void SetApplicationTitleListener(std::function<void(const QString&)> listener);
