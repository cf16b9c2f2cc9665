/*
 * Packs the separate one-bit flags of a user_ops_t into one integer, where a set bit means that
 * the operation is forbidden.
 */
#include "platform/dvd/UserOps.h"

std::uint32_t UOPMask(const user_ops_t& o) {
    // The position in this array is the bit number in the mask, so entries must not be reordered,
    // and one left out would shift all that follow. The list runs from bit 0 to bit 24.
    const unsigned bits[] = {o.title_or_time_play,
                             o.chapter_search_or_play,
                             o.title_play,
                             o.stop,
                             o.go_up,
                             o.time_or_chapter_search,
                             o.prev_or_top_pg_search,
                             o.next_pg_search,
                             o.forward_scan,
                             o.backward_scan,
                             o.title_menu_call,
                             o.root_menu_call,
                             o.subpic_menu_call,
                             o.audio_menu_call,
                             o.angle_menu_call,
                             o.chapter_menu_call,
                             o.resume,
                             o.button_select_or_activate,
                             o.still_off,
                             o.pause_on,
                             o.audio_stream_change,
                             o.subpic_stream_change,
                             o.angle_change,
                             o.karaoke_audio_pres_mode_change,
                             o.video_pres_mode_change};
    std::uint32_t mask = 0;
    // With just stop set, at index 3, the mask is 1 << 3 = 0x8; with no flag set it is 0.
    for (unsigned i = 0; i < sizeof bits / sizeof bits[0]; ++i)
        if (bits[i])
            mask |= 1u << i;
    return mask;
}
