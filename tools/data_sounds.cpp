// data_sounds.cpp -- synthesizes the explosion and the looping engine roar as 16-bit mono WAV files.
#include "data_art.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

constexpr int SAMPLE_RATE = 22050;
constexpr float TWO_PI = 6.2831853f;

static void put_u32(FILE *f, uint32_t v)
{
    for (int i = 0; i < 4; i++)
        fputc((v >> (8 * i)) & 0xff, f);
}

static void put_u16(FILE *f, unsigned v)
{
    fputc(v & 0xff, f);
    fputc((v >> 8) & 0xff, f);
}

// Scales the signal to the given peak and writes it as a PCM WAV file.
static void write_wav(const char *path, std::vector<float> &signal, float peak)
{
    float loudest = 1e-6f;
    for (float s : signal)
        loudest = std::fmax(loudest, std::fabs(s));
    FILE *f = fopen(path, "wb");
    if (!f) {
        fprintf(stderr, "make_data: cannot write %s\n", path);
        exit(1);
    }
    uint32_t data_bytes = (uint32_t)signal.size() * 2;
    fputs("RIFF", f);
    put_u32(f, 36 + data_bytes);
    fputs("WAVEfmt ", f);
    put_u32(f, 16);
    put_u16(f, 1);                 // PCM
    put_u16(f, 1);                 // mono
    put_u32(f, SAMPLE_RATE);
    put_u32(f, SAMPLE_RATE * 2);
    put_u16(f, 2);
    put_u16(f, 16);
    fputs("data", f);
    put_u32(f, data_bytes);
    for (float s : signal)
        put_u16(f, (unsigned)(int16_t)std::lround(s / loudest * peak * 32767));
    fclose(f);
}

static float white_noise(unsigned &state)
{
    state = state * 1664525u + 1013904223u;
    return (state >> 8) / float(1 << 24) * 2 - 1;
}

// A burst of crackling noise over a low, falling rumble: loud at once, fading out within the second.
void write_explosion_sound(const char *path)
{
    const int length = SAMPLE_RATE * 11 / 10;
    std::vector<float> signal(length);
    unsigned state = 12345;
    float low = 0, lower = 0, band = 0, phase = 0;
    for (int i = 0; i < length; i++) {
        float t = i / float(SAMPLE_RATE);
        float n = white_noise(state);
        low += (n - low) * 0.08f;          // one-pole low passes: the body and the rumble
        lower += (low - lower) * 0.03f;
        band += (n - band) * 0.35f;
        float attack = std::fmin(1.0f, t / 0.004f);
        float crack = band * std::exp(-t * 5.0f) * 2.0f;
        float body = low * std::exp(-t * 4.0f) * 2.2f;
        float rumble = lower * std::exp(-t * 2.2f) * 3.0f;
        phase += TWO_PI * (70.0f * std::exp(-t * 1.8f) + 28.0f) / SAMPLE_RATE;
        float thump = std::sin(phase) * std::exp(-t * 3.5f) * 0.35f;
        float tail = 1.0f - smoothstep(0.85f, 1.1f, t);
        signal[i] = (crack + body + rumble + thump) * attack * tail;
    }
    // Softly saturated and written well under full scale: loud for its peak, and with the engine and the
    // music under it the mix still stays below full scale.
    float loudest = 1e-6f;
    for (float s : signal)
        loudest = std::fmax(loudest, std::fabs(s));
    for (float &s : signal)
        s = std::tanh(7.0f * s / loudest);
    write_wav(path, signal, 0.9f);
}

// Periodic noise built from harmonics of the loop length, so the end joins the start without a click.
// A low roar with a hiss above 1 kHz: the music's bass, timpani and cello fill the low end, so the
// hiss is what lets the engine cut through. Softly saturated, so it is loud for its peak.
void write_thrust_sound(const char *path)
{
    const int length = SAMPLE_RATE / 2;
    const float base = SAMPLE_RATE / float(length);   // 2 Hz: every partial fits the loop exactly
    std::vector<float> signal(length, 0.0f);
    std::vector<float> roar(length, 0.0f);
    unsigned state = 777;
    for (int k = 10; k <= 3500; k++) {
        float f = k * base;
        // Strongest around 80..300 Hz, falling off above; then a broad hiss from 1 to 5 kHz.
        float low = 1.0f / (1.0f + std::pow(f / 220.0f, 1.6f)) * smoothstep(15.0f, 70.0f, f);
        float hiss = 0.11f * smoothstep(700.0f, 1600.0f, f) * (1.0f - smoothstep(4000.0f, 6500.0f, f));
        float amplitude = low + hiss;
        float phase = (white_noise(state) + 1) * 3.14159f;
        float step = TWO_PI * f / SAMPLE_RATE;
        for (int i = 0; i < length; i++)
            roar[i] += amplitude * std::sin(phase + step * i);
    }
    float power = 0;
    for (int i = 0; i < length; i++) {
        float t = i / float(SAMPLE_RATE);
        // Flutter at whole multiples of the loop rate keeps the loop seamless.
        float flutter = 1.0f + 0.18f * std::sin(TWO_PI * 24.0f * t) + 0.10f * std::sin(TWO_PI * 58.0f * t + 1.3f);
        float hum = 0.25f * std::sin(TWO_PI * 62.0f * t) + 0.12f * std::sin(TWO_PI * 124.0f * t + 0.5f);
        signal[i] = roar[i] * flutter + hum * 4.0f;
        power += signal[i] * signal[i];
    }
    float rms = std::sqrt(power / length);
    for (float &s : signal)
        s = std::tanh(s / (1.6f * rms));
    write_wav(path, signal, 0.8f);
}

// A tone that sweeps from one pitch to another, with a short attack and an exponential fade.
static void add_tone(std::vector<float> &signal, float start, float length, float from_hz, float to_hz,
                     float loudness, float fade)
{
    float phase = 0;
    int first = (int)(start * SAMPLE_RATE), count = (int)(length * SAMPLE_RATE);
    for (int i = 0; i < count && first + i < (int)signal.size(); i++) {
        float t = i / float(SAMPLE_RATE);
        float hz = from_hz + (to_hz - from_hz) * (t / length);
        phase += TWO_PI * hz / SAMPLE_RATE;
        float envelope = std::fmin(1.0f, t / 0.003f) * std::exp(-t * fade) * (1.0f - smoothstep(length * 0.8f, length, t));
        signal[first + i] += loudness * envelope * (std::sin(phase) + 0.3f * std::sin(2 * phase));
    }
}

// A soft thud of the legs on rock: low knock with a little scraping noise, and a short metal clack
// on top, which the music's low instruments do not cover.
void write_touchdown_sound(const char *path)
{
    std::vector<float> signal(SAMPLE_RATE * 25 / 100, 0.0f);
    add_tone(signal, 0, 0.25f, 140, 60, 1.0f, 18);
    add_tone(signal, 0, 0.05f, 2300, 1900, 0.25f, 70);
    unsigned state = 4242;
    float low = 0;
    for (size_t i = 0; i < signal.size(); i++) {
        float t = i / float(SAMPLE_RATE);
        low += (white_noise(state) - low) * 0.15f;
        signal[i] += low * std::exp(-t * 30) * 1.5f;
    }
    write_wav(path, signal, 0.7f);
}

// A short bright click, repeated while fuel flows in.
void write_refuel_tick_sound(const char *path)
{
    std::vector<float> signal(SAMPLE_RATE * 6 / 100, 0.0f);
    add_tone(signal, 0, 0.06f, 1900, 1700, 1.0f, 60);
    write_wav(path, signal, 0.45f);
}

// Three rising notes: the goal pad is reached.
void write_goal_sound(const char *path)
{
    std::vector<float> signal(SAMPLE_RATE * 9 / 10, 0.0f);
    const float notes[] = {523.25f, 659.25f, 783.99f};   // C5, E5, G5
    for (int n = 0; n < 3; n++)
        add_tone(signal, n * 0.15f, n == 2 ? 0.6f : 0.2f, notes[n], notes[n], 1.0f, n == 2 ? 4 : 8);
    write_wav(path, signal, 0.7f);
}

// A short insistent beep, repeated twice a second while heat or fuel warn.
void write_warning_beep_sound(const char *path)
{
    std::vector<float> signal(SAMPLE_RATE * 12 / 100, 0.0f);
    add_tone(signal, 0, 0.12f, 1320, 1320, 1.0f, 3);
    write_wav(path, signal, 0.5f);
}

// A quiet tick as the menu marker moves.
void write_menu_move_sound(const char *path)
{
    std::vector<float> signal(SAMPLE_RATE * 5 / 100, 0.0f);
    add_tone(signal, 0, 0.05f, 880, 990, 1.0f, 40);
    write_wav(path, signal, 0.4f);
}

// Two quick notes, the second higher: an item is chosen.
void write_menu_choice_sound(const char *path)
{
    std::vector<float> signal(SAMPLE_RATE * 18 / 100, 0.0f);
    add_tone(signal, 0, 0.07f, 660, 660, 1.0f, 20);
    add_tone(signal, 0.07f, 0.11f, 990, 990, 1.0f, 15);
    write_wav(path, signal, 0.5f);
}
