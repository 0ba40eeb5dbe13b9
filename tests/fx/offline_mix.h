// offline_mix.h -- the game's sound output rendered in memory: the library's own software mixer and MIDI
// synthesizer behind a sound driver of the test's own, with the timer advanced by hand in 10 ms steps.
#pragma once

#include <allegro.h>
#include <allegro/internal/aintern.h>

#include <algorithm>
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

// Loudness of stereo samples [from, to) as ITU-R BS.1770 measures it (LUFS): each channel K-weighted (a
// high shelf of +4 dB above 1.5 kHz, then a high pass at 38 Hz, both made for MIX_RATE from their analogue
// prototypes), mean squares over 400 ms blocks every 100 ms, an absolute gate at -70 LUFS and a relative
// one 10 LU under the blocks that pass it. -70 for silence.
struct Biquad { double b0, b1, b2, a1, a2, x1 = 0, x2 = 0, y1 = 0, y2 = 0; };
inline double filter(Biquad &f, double x)
{
    const double y = f.b0 * x + f.b1 * f.x1 + f.b2 * f.x2 - f.a1 * f.y1 - f.a2 * f.y2;
    f.x2 = f.x1, f.x1 = x, f.y2 = f.y1, f.y1 = y;
    return y;
}
inline void k_weighting(Biquad &shelf, Biquad &high_pass)
{
    const double pi = 3.14159265358979;
    double k = std::tan(pi * 1681.974450955533 / (double)MIX_RATE), q = 0.7071752369554196;
    const double vh = std::pow(10.0, 3.999843853973347 / 20), vb = std::pow(vh, 0.4996667741545416);
    double a0 = 1 + k / q + k * k;
    shelf = {(vh + vb * k / q + k * k) / a0, 2 * (k * k - vh) / a0, (vh - vb * k / q + k * k) / a0,
             2 * (k * k - 1) / a0, (1 - k / q + k * k) / a0};
    k = std::tan(pi * 38.13547087602444 / (double)MIX_RATE), q = 0.5003270373238773;
    a0 = 1 + k / q + k * k;
    high_pass = {1, -2, 1, 2 * (k * k - 1) / a0, (1 - k / q + k * k) / a0};
}

// Mean of `count` consecutive chunk powers starting at every chunk (the sliding windows of that length).
inline std::vector<double> windows_of(const std::vector<double> &chunks, size_t count, size_t every)
{
    std::vector<double> windows;
    for (size_t first = 0; first + count <= chunks.size(); first += every) {
        double sum = 0;
        for (size_t i = first; i < first + count; i++)
            sum += chunks[i];
        windows.push_back(sum / (double)count);
    }
    return windows;
}

// K-weighted power (sum of both channels' mean squares, full scale 1) of every 10 ms of [from, to).
inline std::vector<double> k_weighted_powers(const std::vector<short> &samples, size_t from, size_t to)
{
    Biquad shelf[2], high_pass[2];
    for (int channel = 0; channel < 2; channel++)
        k_weighting(shelf[channel], high_pass[channel]);
    const size_t frames_per_chunk = MIX_STEP_FRAMES;
    std::vector<double> powers;
    double sum = 0;
    size_t frames = 0;
    to = std::min(to, samples.size());
    for (size_t i = from; i + 1 < to; i += 2) {
        for (int channel = 0; channel < 2; channel++) {
            const double y = filter(high_pass[channel], filter(shelf[channel], samples[i + channel] / 32768.0));
            sum += y * y;
        }
        if (++frames == frames_per_chunk) {
            powers.push_back(sum / (double)frames_per_chunk);
            sum = 0;
            frames = 0;
        }
    }
    return powers;
}

inline double lufs_of_power(double power) { return power > 0 ? -0.691 + 10 * std::log10(power) : -200; }

inline double integrated_lufs(const std::vector<short> &samples, size_t from, size_t to)
{
    const std::vector<double> blocks = windows_of(k_weighted_powers(samples, from, to), 40, 10);   // 400 ms, every 100
    double gate = -70;
    for (int pass = 0; pass < 2; pass++) {
        double sum = 0;
        int count = 0;
        for (double block : blocks)
            if (lufs_of_power(block) > gate) {
                sum += block;
                count++;
            }
        if (count == 0)
            return -70;
        if (pass == 1)
            return lufs_of_power(sum / count);
        gate = lufs_of_power(sum / count) - 10;
    }
    return -70;
}

// The loudest 100 ms of [from, to) (sliding in 10 ms steps), K-weighted as above: LUFS over 100 ms.
inline double loudest_tenth_lufs(const std::vector<short> &samples, size_t from, size_t to)
{
    const std::vector<double> tenths = windows_of(k_weighted_powers(samples, from, to), 10, 1);
    return tenths.empty() ? -200 : lufs_of_power(*std::max_element(tenths.begin(), tenths.end()));
}
