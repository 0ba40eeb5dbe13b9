// particles.h -- sparks, flames and smoke: one fixed pool, reused for the whole run.
#pragma once

struct Particle { float x, y, vx, vy, colour, angle, life; };

struct ParticleSource {
    int columns, rows;   // the pool holds columns * rows particles
    int life_range;      // bounds the random life of a new particle
    int fade_rate;       // life falls by fade_rate * 0.0001 per 10 ms
    Particle *particles;
    int live_end;        // every slot from here on is dead: emission raises it, each update lowers it
};

extern ParticleSource *ship_particles;   // the one source, made at start-up

ParticleSource *new_particle_source(int columns, int rows, int life_range, int fade_rate);
void free_particle_source(ParticleSource *source);
void emit_particles(ParticleSource *source, int amount, int x, int y, float direction);
void update_particles(ParticleSource *source);   // draws into back_buffer, then moves and ages
