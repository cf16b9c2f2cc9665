/*
 * Checks two translations the DVD code makes: the navigator's restriction fields into a mask of
 * DVDUOP bits, and language codes into English names. Both tests walk a table of inputs and
 * expected results and call the function directly, so they need neither a disc nor a running
 * player. A failed row prints its field or code, and the rows after it still run.
 */
#include "platform/dvd/UserOps.h"
#include "platform/dvd/DVDNavigator.h"

#include <gtest/gtest.h>

#include <cstring>

// Each field of the navigator's restrictions sets its own bit of the mask and no other.
TEST(UserOps, EachFieldSetsItsBit) {
    struct TCase {
        const char* Field;
        // A bit-field has no address and no pointer to member can name it, so each row carries a
        // function that sets its field. The lambdas capture nothing, which is what lets them
        // convert to this plain pointer.
        void (*Set)(user_ops_t&);
        std::uint32_t Bit;
    };
    const TCase cases[] = {
        {"title_or_time_play", [](user_ops_t& o) { o.title_or_time_play = 1; }, DVDUOP::PlayTitleOrAtTime},
        {"chapter_search_or_play", [](user_ops_t& o) { o.chapter_search_or_play = 1; }, DVDUOP::PlayChapter},
        {"title_play", [](user_ops_t& o) { o.title_play = 1; }, DVDUOP::PlayTitle},
        {"stop", [](user_ops_t& o) { o.stop = 1; }, DVDUOP::Stop},
        {"go_up", [](user_ops_t& o) { o.go_up = 1; }, DVDUOP::ReturnFromSubMenu},
        {"time_or_chapter_search", [](user_ops_t& o) { o.time_or_chapter_search = 1; },
         DVDUOP::PlayChapterOrAtTime},
        {"prev_or_top_pg_search", [](user_ops_t& o) { o.prev_or_top_pg_search = 1; },
         DVDUOP::PlayPrevOrReplayChapter},
        {"next_pg_search", [](user_ops_t& o) { o.next_pg_search = 1; }, DVDUOP::PlayNextChapter},
        {"forward_scan", [](user_ops_t& o) { o.forward_scan = 1; }, DVDUOP::PlayForwards},
        {"backward_scan", [](user_ops_t& o) { o.backward_scan = 1; }, DVDUOP::PlayBackwards},
        {"title_menu_call", [](user_ops_t& o) { o.title_menu_call = 1; }, DVDUOP::ShowMenuTitle},
        {"root_menu_call", [](user_ops_t& o) { o.root_menu_call = 1; }, DVDUOP::ShowMenuRoot},
        {"subpic_menu_call", [](user_ops_t& o) { o.subpic_menu_call = 1; }, DVDUOP::ShowMenuSubpic},
        {"audio_menu_call", [](user_ops_t& o) { o.audio_menu_call = 1; }, DVDUOP::ShowMenuAudio},
        {"angle_menu_call", [](user_ops_t& o) { o.angle_menu_call = 1; }, DVDUOP::ShowMenuAngle},
        {"chapter_menu_call", [](user_ops_t& o) { o.chapter_menu_call = 1; }, DVDUOP::ShowMenuChapter},
        {"resume", [](user_ops_t& o) { o.resume = 1; }, DVDUOP::Resume},
        {"button_select_or_activate", [](user_ops_t& o) { o.button_select_or_activate = 1; },
         DVDUOP::SelectOrActivateButton},
        {"still_off", [](user_ops_t& o) { o.still_off = 1; }, DVDUOP::StillOff},
        {"pause_on", [](user_ops_t& o) { o.pause_on = 1; }, DVDUOP::PauseOn},
        {"audio_stream_change", [](user_ops_t& o) { o.audio_stream_change = 1; }, DVDUOP::SelectAudioStream},
        {"subpic_stream_change", [](user_ops_t& o) { o.subpic_stream_change = 1; },
         DVDUOP::SelectSubpicStream},
        {"angle_change", [](user_ops_t& o) { o.angle_change = 1; }, DVDUOP::SelectAngle},
        {"karaoke_audio_pres_mode_change", [](user_ops_t& o) { o.karaoke_audio_pres_mode_change = 1; },
         DVDUOP::SelectKaraokeAudioPresentationMode},
        {"video_pres_mode_change", [](user_ops_t& o) { o.video_pres_mode_change = 1; },
         DVDUOP::SelectVideoModePreference},
    };
    // With no restriction set the mask must be zero. This rules out a bit that is always on before
    // the single fields are tried.
    user_ops_t none;
    std::memset(&none, 0, sizeof none);
    EXPECT_EQ(UOPMask(none), 0u);
    for (const TCase& c : cases) {
        user_ops_t ops;
        // A local struct of this kind starts with indeterminate contents, so it is cleared for
        // each row. Without this, stray bits could show up in the mask beside the one under test.
        std::memset(&ops, 0, sizeof ops);
        c.Set(ops);
        // The whole mask is compared, not just the expected bit. If setting stop also raised the
        // PlayTitle bit, the mask would hold two bits and differ from DVDUOP::Stop.
        EXPECT_EQ(UOPMask(ops), c.Bit) << c.Field;
    }
}

TEST(UserOps, LanguageNames) {
    // A code with no known name, such as "zz", must come back as "Unknown".
    const std::pair<const char*, const char*> cases[] = {
        {"en", "English"}, {"fr", "French"}, {"de", "German"}, {"", "Unknown"}, {"zz", "Unknown"}};
    for (const auto& [code, name] : cases)
        EXPECT_EQ(DVDLanguageName(QString::fromLatin1(code)), QString::fromLatin1(name)) << code;
}
