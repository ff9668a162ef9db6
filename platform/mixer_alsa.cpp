/*
 * Carries writes to the sound card's mixer registers over to the ALSA controls of the same
 * purpose. The first call of an apply or open function opens the mixer and saves the controls'
 * values before anything is changed; a register value is then scaled to the control's range, or
 * turned into a choice of recording source. All of it works on one shared state, whose null mixer
 * turns the apply and restore calls into no-ops. The saved values go back once, on request or at
 * exit.
 */
#include "platform/mixer_alsa.h"

#include <alsa/asoundlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

namespace {

// SB Pro mixer registers that have an ALSA counterpart
enum { REG_VOICE = 0x04, REG_MIC = 0x0A, REG_INPUT = 0x0C, REG_MASTER = 0x22, REG_CD = 0x28, REG_LINE = 0x2E };
const uint8_t INPUT_MASK = 0x06, INPUT_LINE = 0x06, INPUT_CD = 0x02;  // bits 2-1 of 0x0C

struct volume_control {
    uint8_t reg;
    const char* name;
    bool stereo;  // high nibble left, low nibble right; else the low nibble for both
};
const volume_control VOLUMES[] = {
    {REG_MASTER, "Master", true}, {REG_VOICE, "PCM", true}, {REG_LINE, "Line", true},
    {REG_CD, "CD", true},         {REG_MIC, "Mic", false},
};
// apply_input() picks from this list by index, so the order matters.
const char* const INPUT_NAMES[] = {"Mic", "CD", "Line"};  // sources the input select picks

// The same selector may go by either name, so both are tried and an absent one is passed over.
const char* const SELECTORS[] = {"Capture Source", "Input Source"};
const int CHANNELS = SND_MIXER_SCHN_LAST + 1;

// A control's raw values as the operator had them when the mixer was opened.
struct saved_control {
    snd_mixer_elem_t* elem;
    bool volume, playback_switch, capture_switch, selector;
    long volumes[CHANNELS];
    int playback_on[CHANNELS], capture_on[CHANNELS];
    unsigned items[CHANNELS];
};
// 5 volumes + 3 inputs + 2 selectors = 10; a longer table needs a larger number here, or
// remember() drops the surplus.
const int MAX_SAVED = 10;  // the volumes, the input switches and the selectors

struct alsa_state {
    // Set at the first attempt, even a failed one, so that the error message appears once and not
    // at every register write.
    bool tried;
    snd_mixer_t* mixer;  // nullptr: registers only
    saved_control saved[MAX_SAVED];
    int saved_count;
    bool restored;
};
alsa_state alsa;

snd_mixer_elem_t* element(const char* name);

// Saves a control's present state. CD, Line and Mic stand in both the volume and the input tables;
// the second request finds the element already saved and adds nothing.
void remember(const char* name) {
    snd_mixer_elem_t* e = element(name);
    if (!e || alsa.saved_count == MAX_SAVED) return;
    for (int i = 0; i < alsa.saved_count; i++)
        if (alsa.saved[i].elem == e) return;
    saved_control& c = alsa.saved[alsa.saved_count++];
    c = saved_control{};
    c.elem = e;
    c.volume = snd_mixer_selem_has_playback_volume(e);
    c.playback_switch = snd_mixer_selem_has_playback_switch(e);
    c.capture_switch = snd_mixer_selem_has_capture_switch(e);
    c.selector = snd_mixer_selem_is_enum_capture(e);
    // Only channels that the control has are read; put_back() makes the same tests, so the zeros
    // left for the others are never written.
    for (int ch = 0; ch < CHANNELS; ch++) {
        auto id = (snd_mixer_selem_channel_id_t)ch;
        if (c.volume && snd_mixer_selem_has_playback_channel(e, id)) snd_mixer_selem_get_playback_volume(e, id, &c.volumes[ch]);
        if (c.playback_switch && snd_mixer_selem_has_playback_channel(e, id)) snd_mixer_selem_get_playback_switch(e, id, &c.playback_on[ch]);
        if (c.capture_switch && snd_mixer_selem_has_capture_channel(e, id)) snd_mixer_selem_get_capture_switch(e, id, &c.capture_on[ch]);
        if (c.selector && snd_mixer_selem_has_capture_channel(e, id)) snd_mixer_selem_get_enum_item(e, id, &c.items[ch]);
    }
}

void put_back(const saved_control& c) {
    snd_mixer_elem_t* e = c.elem;
    for (int ch = 0; ch < CHANNELS; ch++) {
        auto id = (snd_mixer_selem_channel_id_t)ch;
        if (c.volume && snd_mixer_selem_has_playback_channel(e, id)) snd_mixer_selem_set_playback_volume(e, id, c.volumes[ch]);
        if (c.playback_switch && snd_mixer_selem_has_playback_channel(e, id)) snd_mixer_selem_set_playback_switch(e, id, c.playback_on[ch]);
        if (c.capture_switch && snd_mixer_selem_has_capture_channel(e, id)) snd_mixer_selem_set_capture_switch(e, id, c.capture_on[ch]);
        if (c.selector && snd_mixer_selem_has_capture_channel(e, id)) snd_mixer_selem_set_enum_item(e, id, c.items[ch]);
    }
}

// At exit, whichever way the program leaves through exit(): the operator's levels back.
void restore_at_exit() { alsa_mixer_restore(); }

bool open_mixer() {
    if (alsa.tried) return alsa.mixer;
    alsa.tried = true;
    const char* name = std::getenv("KESTRA_MIXER");
    if (!name) name = "default";
    if (std::strcmp(name, "none") == 0) return false;
    snd_mixer_t* m = nullptr;
    int err = snd_mixer_open(&m, 0);
    if (err >= 0) err = snd_mixer_attach(m, name);
    if (err >= 0) err = snd_mixer_selem_register(m, nullptr, nullptr);
    if (err >= 0) err = snd_mixer_load(m);
    if (err < 0) {
        std::fprintf(stderr, "No ALSA mixer '%s': %s; the system mixer is left alone.\n", name, snd_strerror(err));
        if (m) snd_mixer_close(m);
        return false;
    }
    // element() searches alsa.mixer, so this must be set before the first remember().
    alsa.mixer = m;
    for (const volume_control& c : VOLUMES) remember(c.name);
    for (const char* name : INPUT_NAMES) remember(name);
    for (const char* name : SELECTORS) remember(name);
    // Registered only after a successful open, when there are saved values to put back.
    std::atexit(restore_at_exit);
    return true;
}

// Gives nullptr when the card has no such control; the callers test for it. The id comes from
// alloca and is gone on return, while the element belongs to the open mixer.
snd_mixer_elem_t* element(const char* name) {
    snd_mixer_selem_id_t* id;
    snd_mixer_selem_id_alloca(&id);
    snd_mixer_selem_id_set_name(id, name);
    return snd_mixer_find_selem(alsa.mixer, id);
}

// A register level 0..15 on the control's own scale.
void set_level(snd_mixer_elem_t* e, snd_mixer_selem_channel_id_t ch, int level) {
    long lo, hi;
    if (snd_mixer_selem_get_playback_volume_range(e, &lo, &hi) < 0) return;
    // Multiplying before dividing keeps the steps: on a range of 0..87, level 8 gives 87 * 8 / 15
    // = 46, and 15 gives exactly 87.
    snd_mixer_selem_set_playback_volume(e, ch, lo + (hi - lo) * level / 15);
}

void apply_volume(const volume_control& c, uint8_t value) {
    snd_mixer_elem_t* e = element(c.name);
    if (!e || !snd_mixer_selem_has_playback_volume(e)) return;
    // Stereo 0xC4 gives left 12 and right 4; a control with a single channel then takes the
    // louder, 12.
    int left = c.stereo ? value >> 4 : value & 0x0F, right = value & 0x0F;
    if (snd_mixer_selem_is_playback_mono(e)) {
        set_level(e, SND_MIXER_SCHN_MONO, left > right ? left : right);
    } else {
        set_level(e, SND_MIXER_SCHN_FRONT_LEFT, left);
        set_level(e, SND_MIXER_SCHN_FRONT_RIGHT, right);
    }
    // Level 0 need not be silent on a control's own scale, so the switch is turned off when both
    // sides are 0, and on again by any other level.
    if (snd_mixer_selem_has_playback_switch(e)) snd_mixer_selem_set_playback_switch_all(e, left || right);
}

// Capture switches where the card has them; otherwise an enumerated source selector.
void apply_input(uint8_t value) {
    uint8_t sel = value & INPUT_MASK;
    // 0x06 selects Line and 0x02 CD; both remaining patterns, 0x00 and 0x04, select Mic.
    const char* wanted = INPUT_NAMES[sel == INPUT_LINE ? 2 : sel == INPUT_CD ? 1 : 0];
    // Every input is visited, so that the sources not wanted are switched off as well.
    for (const char* name : INPUT_NAMES) {
        snd_mixer_elem_t* e = element(name);
        if (e && snd_mixer_selem_has_capture_switch(e))
            snd_mixer_selem_set_capture_switch_all(e, std::strcmp(name, wanted) == 0);
    }
    for (const char* selector : SELECTORS) {
        snd_mixer_elem_t* e = element(selector);
        if (!e || !snd_mixer_selem_is_enum_capture(e)) continue;
        int items = snd_mixer_selem_get_enum_items(e);
        for (int i = 0; i < items; i++) {
            char item[64];
            if (snd_mixer_selem_get_enum_item_name(e, i, sizeof item, item) < 0) continue;
            // Only the start of the item's name is compared, without regard to case, so that "Mic"
            // also finds "Microphone". The loop runs on, so of several matches the last one stays
            // selected.
            if (strncasecmp(item, wanted, std::strlen(wanted)) == 0) snd_mixer_selem_set_enum_item(e, SND_MIXER_SCHN_MONO, i);
        }
    }
}

}  // namespace

void alsa_mixer_apply(uint8_t reg, uint8_t value) {
    if (!open_mixer()) return;
    if (reg == REG_INPUT) apply_input(value);
    for (const volume_control& c : VOLUMES)
        if (c.reg == reg) apply_volume(c, value);
}

void alsa_mixer_apply_all(const uint8_t* registers) {
    if (!open_mixer()) return;
    apply_input(registers[REG_INPUT]);
    for (const volume_control& c : VOLUMES) apply_volume(c, registers[c.reg]);
}

void alsa_mixer_open() { open_mixer(); }

void alsa_mixer_restore() {
    // After an early restore the run at exit stops here.
    if (!alsa.mixer || alsa.restored) return;
    alsa.restored = true;
    for (int i = 0; i < alsa.saved_count; i++) put_back(alsa.saved[i]);
}
