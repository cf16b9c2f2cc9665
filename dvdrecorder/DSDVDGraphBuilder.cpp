/*
 * Holds at most one DVD navigator, made on demand by a replaceable factory, and relays its events
 * to whoever has set OnEvent.
 */
#include "dvdrecorder/DSDVDGraphBuilder.h"

#include "platform/dvd/DVDPlayer.h"

TDSDVDGraphBuilder::TDSDVDGraphBuilder(TNavigatorFactory factory) : FFactory(std::move(factory)) {
    if (!FFactory)
        FFactory = [] { return std::make_unique<TDVDPlayer>(); };
}

TDSDVDGraphBuilder::~TDSDVDGraphBuilder() = default;

TDVDNavigator& TDSDVDGraphBuilder::CreateGraphBuilder() {
    // The old navigator goes before the factory runs, so two never exist here together and a
    // failed attempt leaves none.
    FNavigator.reset();
    FNavigator = FFactory();
    if (!FNavigator)
        throw EDVDGraph("The DVD navigator could not be made");
    FNavigator->OnEvent = [this](const TDVDEvent& e) {
        // Looked up at each event, so the handler may be changed or cleared later.
        if (OnEvent)
            OnEvent(e);
    };
    return *FNavigator;
}

TDVDNavigator& TDSDVDGraphBuilder::Navigator() const {
    if (!FNavigator)
        throw EDVDGraph("No DVD volume was rendered");
    return *FNavigator;
}
