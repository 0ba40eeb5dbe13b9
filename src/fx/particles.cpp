// particles.cpp -- the particle pool: emission with its fixed order of random draws, motion, ageing, drawing.
#include "fx/particles.h"

#include <allegro.h>
#include <cstdlib>

#include "shell/clock.h"
#include "shell/program.h"
#include "render/fills.h"
#include "render/scene.h"

ParticleSource *ship_particles = nullptr;

static const float RISE_PER_10MS = 0.015f;   // flames drift upward
static const int FIRST_COLOUR = 64;          // particle colours walk 64..255 of the palette
static const int LAST_COLOUR = 255;

static int pool_size(const ParticleSource *source)
{
    const int count = source->columns * source->rows;
    return count > 0 ? count : 0;
}

ParticleSource *new_particle_source(int columns, int rows, int life_range, int fade_rate)
{
    ParticleSource *source = (ParticleSource *)malloc(sizeof(ParticleSource));
    if (!source)
        fatal_error("Couldn't allocate particle source!");
    source->columns = columns;
    source->rows = rows;
    source->life_range = life_range;
    source->fade_rate = fade_rate;
    source->live_end = 0;
    prepare_circles();   // the particles are drawn through the circle table
    // Zeroed memory: every particle starts dead, with life 0.
    source->particles = (Particle *)calloc(pool_size(source), sizeof(Particle));
    if (!source->particles)
        fatal_error("Couldn't allocate particles!");
    return source;
}

void free_particle_source(ParticleSource *source)
{
    if (!source)
        return;
    free(source->particles);
    free(source);
}

// rand() + 1 taken in 64 bits: rand() may return INT_MAX.
static int draw_plus_one_mod(int modulus)
{
    return (int)(((long long)rand() + 1) % modulus);
}

void emit_particles(ParticleSource *source, int amount, int x, int y, float direction)
{
    const float a = (float)amount;
    // Not rounded to single precision: at fd 0.2 and amount 10 the quota is a hair above 3, so a fourth
    // particle starts.
    const double quota = frame_delta * 1.5 * a;
    const int count = pool_size(source);
    int started = 0;
    for (int i = 0; i < count && started < quota; i++) {
        Particle *p = &source->particles[i];
        if (p->life >= 1)
            continue;

        p->angle = direction + (rand() % 30 - 15);

        // Bigger amounts live longer: the cap and the spread both scale with the amount.
        const float cap = source->life_range / (10.0f / a);
        const int spread = (int)(source->life_range / (50.0f / a) + 1);
        // Each try draws the spread part first, then the life part.
        const int first_spread = draw_plus_one_mod(spread);
        const int first_try = draw_plus_one_mod(source->life_range) - first_spread;
        if (first_try > cap) {
            p->life = cap;
        } else {
            const int second_spread = draw_plus_one_mod(spread);
            p->life = (float)(draw_plus_one_mod(source->life_range) - second_spread);
        }

        p->x = (float)(rand() % 10 + x - 5);
        p->y = (float)(rand() % 10 + y - 5);
        p->colour = FIRST_COLOUR;
        p->vx = a * 0.2f * fixcos(ftofix(p->angle)) / 65536.0f;
        p->vy = a * 0.2f * fixsin(ftofix(p->angle)) / 65536.0f;
        if (i >= source->live_end)
            source->live_end = i + 1;
        started++;
    }
}

void update_particles(ParticleSource *source)
{
    const float fd = frame_delta;
    const float fade = source->fade_rate * fd * 0.0001f;
    // Most of the pool is dead most of the time: the walk ends at the last slot that may be live.
    const int count = source->live_end < pool_size(source) ? source->live_end : pool_size(source);
    int live_end = 0;
    for (int i = 0; i < count; i++) {
        Particle *p = &source->particles[i];
        if (p->life <= 0)
            continue;
        const float colour = p->colour < LAST_COLOUR ? p->colour : LAST_COLOUR;
        const int x = (int)(p->x - camera_x), y = (int)(p->y - camera_y), radius = (int)p->life;
        fill_circle(back_buffer, x, y, radius, (int)colour);
        mark_drawn(x - radius, y - radius, 2 * radius + 1, 2 * radius + 1);
        p->vy -= RISE_PER_10MS * fd;
        p->y += p->vy * fd;
        p->x += p->vx * fd;
        p->life -= fade;
        p->colour += fd;
        if (p->life > 0)
            live_end = i + 1;
    }
    source->live_end = live_end;
}
