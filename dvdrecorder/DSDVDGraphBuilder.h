#pragma once
// The recorder's DVD graph, one for the program's lifetime: it makes the navigator (the
// graph builder) when playback renders a volume, hands the navigator's events on, and
// keeps the playback state.

#include "platform/dvd/DVDNavigator.h"

#include <functional>
#include <memory>
#include <stdexcept>

// A step that needs the navigator before one was made.
class EDVDGraph : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// GraphState.
enum : int { gsNothing = 0, gsStopped = 1, gsPlaying = 2, gsPaused = 3, gsScanning = 4 };

class TDSDVDGraphBuilder {
public:
    using TNavigatorFactory = std::function<std::unique_ptr<TDVDNavigator>()>;
    // Without a factory the navigator is the libdvdnav player.
    explicit TDSDVDGraphBuilder(TNavigatorFactory factory = {});
    ~TDSDVDGraphBuilder();

    // Makes a new navigator in place of the one before, connected to OnEvent.
    TDVDNavigator& CreateGraphBuilder();
    bool HasNavigator() const { return FNavigator != nullptr; }
    // Throws EDVDGraph when none was made.
    TDVDNavigator& Navigator() const;

    int GraphState = gsNothing;
    std::function<void(const TDVDEvent&)> OnEvent;

private:
    TNavigatorFactory FFactory;
    std::unique_ptr<TDVDNavigator> FNavigator;
};
