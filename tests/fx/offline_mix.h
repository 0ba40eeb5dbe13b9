// offline_mix.h -- the game's sound output rendered in memory: the library's own software mixer and MIDI
// synthesizer behind a sound driver of the test's own, with the timer advanced by hand in 10 ms steps.
#pragma once

#include <allegro.h>
#include <allegro/internal/aintern.h>

#include <cmath>
#include <cstdlib>
#include <pthread.h>
#include <vector>

enum { MIX_RATE = 44100, MIX_STEP_FRAMES = MIX_RATE / 100 };   // one 10 ms step of stereo frames

// The unit tests run without a system driver, which has no mutexes: the mixer and the timer need them.
inline void *offline_create_mutex()
{
    pthread_mutexattr_t attributes;
    pthread_mutexattr_init(&attributes);
    pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_RECURSIVE);   // the MIDI player re-arms its timer
    pthread_mutex_t *mutex = (pthread_mutex_t *)malloc(sizeof *mutex);
    pthread_mutex_init(mutex, &attributes);
    pthread_mutexattr_destroy(&attributes);
    return mutex;
}
inline void offline_destroy_mutex(void *mutex) { pthread_mutex_destroy((pthread_mutex_t *)mutex); free(mutex); }
inline void offline_lock_mutex(void *mutex) { pthread_mutex_lock((pthread_mutex_t *)mutex); }
inline void offline_unlock_mutex(void *mutex) { pthread_mutex_unlock((pthread_mutex_t *)mutex); }

// A timer that never ticks on its own: offline_step calls the library's tick handler.
inline int offline_timer_init() { return 0; }
inline void offline_timer_exit() {}
inline TIMER_DRIVER offline_timer = {AL_ID('O', 'F', 'F', 'T'), "", "", "offline", offline_timer_init,
                                     offline_timer_exit};

inline int offline_digi_detect(int) { return TRUE; }
inline DIGI_DRIVER *offline_digi_self();
inline int offline_digi_init(int input, int voices)
{
    if (input)
        return -1;
    offline_digi_self()->voices = voices;
    return _mixer_init(MIX_STEP_FRAMES * 2, MIX_RATE, TRUE, TRUE, &offline_digi_self()->voices);
}
inline void offline_digi_exit(int) { _mixer_exit(); }
inline DIGI_DRIVER offline_digi = {
    AL_ID('O', 'F', 'F', 'D'), "", "", "offline", 0, 0, MIXER_MAX_SFX, MIXER_DEF_SFX,
    offline_digi_detect, offline_digi_init, offline_digi_exit, nullptr, nullptr,
    nullptr, nullptr, nullptr,
    _mixer_init_voice, _mixer_release_voice, _mixer_start_voice, _mixer_stop_voice, _mixer_loop_voice,
    _mixer_get_position, _mixer_set_position,
    _mixer_get_volume, _mixer_set_volume, _mixer_ramp_volume, _mixer_stop_volume_ramp,
    _mixer_get_frequency, _mixer_set_frequency, _mixer_sweep_frequency, _mixer_stop_frequency_sweep,
    _mixer_get_pan, _mixer_set_pan, _mixer_sweep_pan, _mixer_stop_pan_sweep,
    _mixer_set_echo, _mixer_set_tremolo, _mixer_set_vibrato,
    0, 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
inline DIGI_DRIVER *offline_digi_self() { return &offline_digi; }

inline _DRIVER_INFO offline_timer_list[] = {{AL_ID('O', 'F', 'F', 'T'), &offline_timer, TRUE}, {0, nullptr, 0}};
inline _DRIVER_INFO offline_digi_list[] = {{AL_ID('O', 'F', 'F', 'D'), &offline_digi, TRUE}, {0, nullptr, 0}};
inline _DRIVER_INFO offline_midi_list[] = {{MIDI_DIGMID, &midi_digmid, TRUE}, {0, nullptr, 0}};
inline _DRIVER_INFO *offline_timer_drivers() { return offline_timer_list; }
inline _DRIVER_INFO *offline_digi_drivers() { return offline_digi_list; }
inline _DRIVER_INFO *offline_midi_drivers() { return offline_midi_list; }

// Installs the timer and sound on the offline drivers (the synthesizer reads its patches through the
// settings, so set those first); false when the library refused.
inline SYSTEM_DRIVER offline_saved_system;   // the system driver as it was, given back afterwards

inline bool start_offline_sound()
{
    offline_saved_system = *system_driver;
    system_driver->create_mutex = offline_create_mutex;
    system_driver->destroy_mutex = offline_destroy_mutex;
    system_driver->lock_mutex = offline_lock_mutex;
    system_driver->unlock_mutex = offline_unlock_mutex;
    system_driver->timer_drivers = offline_timer_drivers;
    system_driver->digi_drivers = offline_digi_drivers;
    system_driver->midi_drivers = offline_midi_drivers;
    if (install_timer() != 0)
        return false;
    set_volume_per_voice(0);   // as the game does
    return install_sound(AL_ID('O', 'F', 'F', 'D'), MIDI_DIGMID, nullptr) == 0;
}

inline void stop_offline_sound()
{
    remove_sound();
    remove_timer();
    *system_driver = offline_saved_system;
}

// One 10 ms step: the timer callbacks due (the MIDI player among them), then that step's samples,
// signed 16-bit stereo, appended to `out`.
inline void offline_step(std::vector<short> &out)
{
    _handle_timer_tick(MSEC_TO_TIMER(10));
    size_t at = out.size();
    out.resize(at + MIX_STEP_FRAMES * 2);
    _mix_some_samples((uintptr_t)&out[at], 0, TRUE);
}

// Root mean square and peak of samples [from, to) of `samples` (0..32768).
struct Loudness { double rms; int peak; };
inline Loudness loudness(const std::vector<short> &samples, size_t from, size_t to)
{
    double sum = 0;
    int peak = 0;
    for (size_t i = from; i < to && i < samples.size(); i++) {
        sum += double(samples[i]) * samples[i];
        peak = std::max(peak, std::abs((int)samples[i]));
    }
    return {to > from ? std::sqrt(sum / double(to - from)) : 0, peak};
}
