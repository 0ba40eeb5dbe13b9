// The particle pool: how many particles an emission starts, the order of its random draws, free and busy
// slots, and how update_particles draws, moves and ages them.
#include "fx/particles.h"
#include "render/scene_fixture.h"

#include <cmath>
#include <cstdlib>
#include <vector>

using ParticleTest = SceneTest;

static int pool_count(const ParticleSource *source)
{
    return source->columns * source->rows;
}

// Emission gives every new particle colour 64; the fixture's fresh pool is all zeros.
static int started_particles(const ParticleSource *source)
{
    // The count holds until update_particles runs, because ageing changes the colour from 64.
    int n = 0;
    for (int i = 0; i < pool_count(source); i++)
        n += source->particles[i].colour == 64;
    return n;
}

TEST_F(ParticleTest, EmissionStartsOneAndAHalfParticlesPerUnitOfAmountAndFrame)
{
    // The count is 1.5 x amount x fd rounded up: amount 5 at fd 1 gives 7.5, so 8 start, while 4
    // at 0.5 gives exactly 3. Zero and negative amounts start none.
    struct Case { int amount; float fd; int started; };
    const Case cases[] = {
        {5, 1, 8}, {10, 1, 15}, {3, 1, 5}, {2, 1, 3},
        {5, 2, 15}, {4, 0.5f, 3},
        {10, 0.2f, 4},           // 0.2f x 1.5 x 10 is a little over 3
        {5, 0, 0}, {10, 0, 0},   // the first frame of a game loop
        {0, 1, 0}, {-5, 1, 0},
    };
    for (const Case &c : cases) {
        // A new pool for each case keeps particles of the previous emission out of the count.
        ParticleSource *source = new_particle_source(15, 250, 8, 1000);
        frame_delta = c.fd;
        emit_particles(source, c.amount, 100, 100, 64);
        EXPECT_EQ(started_particles(source), c.started) << "amount " << c.amount << " at fd " << c.fd;
        free_particle_source(source);
    }
}

// Replays the same random numbers by hand: angle, the life draws, then x and y, per particle.
TEST_F(ParticleTest, EmissionDrawsItsRandomNumbersInAFixedOrder)
{
    const int life_range = 8;
    for (int amount : {5, 10, 3}) {
        const unsigned seed = 1234 + amount;
        // The same seed is set twice: the first run records the numbers, the second rewinds the
        // generator so that the emission draws the same ones. 200 are enough: 15 particles at up
        // to 7 draws each use 105, and the last check reads one more.
        srand(seed);
        std::vector<long long> draws(200);
        for (long long &d : draws)
            d = rand();
        srand(seed);
        frame_delta = 1;
        ParticleSource *source = new_particle_source(15, 250, life_range, 1000);
        emit_particles(source, amount, 300, 200, 64);

        // A float, so that the divisions below keep their fractions. Amount 5 gives cap 8 / 2 = 4
        // and spread (int)1.8 = 1; amount 10 gives cap 8 and spread (int)2.6 = 2.
        const float a = amount;
        const float cap = life_range / (10.0f / a);
        const int spread = (int)(life_range / (50.0f / a) + 1);
        const int expected_count = (int)std::ceil(1.5f * a);
        size_t k = 0;
        for (int i = 0; i < expected_count; i++) {
            const Particle &p = source->particles[i];
            const float angle = 64 + (draws[k++] % 30 - 15);
            // The number drawn first goes into the part that is subtracted. Separate variables fix
            // that order, which two draws inside one expression would leave to the compiler.
            const long long r1 = draws[k++], r2 = draws[k++];
            float life = ((r2 + 1) % life_range) - ((r1 + 1) % spread);
            if (life > cap) {
                life = cap;
            } else {
                // A life within the cap is thrown away and rolled again, and the second roll is
                // not capped: at amount 5 it can reach 7 although the cap is 4. Such a particle
                // uses 7 draws, a capped one 5.
                const long long r3 = draws[k++], r4 = draws[k++];
                life = ((r4 + 1) % life_range) - ((r3 + 1) % spread);
            }
            const float x = draws[k++] % 10 + 300 - 5;
            const float y = draws[k++] % 10 + 200 - 5;
            EXPECT_EQ(p.angle, angle) << "amount " << amount << ", particle " << i;
            EXPECT_EQ(p.life, life) << "amount " << amount << ", particle " << i;
            EXPECT_EQ(p.x, x) << "amount " << amount << ", particle " << i;
            EXPECT_EQ(p.y, y) << "amount " << amount << ", particle " << i;
            // A full circle is 256 units, so 64 is a quarter turn, straight down on the screen
            // where y grows downwards.
            const double radians = angle * 2 * M_PI / 256;
            EXPECT_NEAR(p.vx, 0.2 * a * std::cos(radians), 1e-3) << "amount " << amount;
            EXPECT_NEAR(p.vy, 0.2 * a * std::sin(radians), 1e-3) << "amount " << amount;
            EXPECT_EQ(p.colour, 64);
        }
        EXPECT_EQ(source->particles[expected_count].colour, 0) << "no more than the quota";
        // The next number matches draws[k] if the emission used exactly k numbers.
        EXPECT_EQ(rand(), draws[k]) << "amount " << amount << ": no extra random numbers drawn";
        free_particle_source(source);
    }
}

TEST_F(ParticleTest, LivesStayInTheirRangeForTheShipsAmounts)
{
    // Lives come from 0..7 less 0..spread - 1. Amounts 4 and 5 have spread 1, which takes nothing
    // away; amount 10 has spread 2, so its lowest is 0 - 1 = -1.
    struct Case { int amount; float lowest, highest; };
    const Case cases[] = {{5, 0, 7}, {10, -1, 7}, {4, 0, 7}};
    for (const Case &c : cases) {
        ParticleSource *source = new_particle_source(15, 250, 8, 1000);
        frame_delta = 1;
        float lowest = 100, highest = -100;
        for (int call = 0; call < 200; call++) {
            emit_particles(source, c.amount, 0, 0, 0);
            for (int i = 0; i < pool_count(source); i++) {
                Particle &p = source->particles[i];
                if (p.colour != 64)
                    continue;
                lowest = std::min(lowest, p.life);
                highest = std::max(highest, p.life);
                // Without this a particle with life 1 or more would keep its slot busy, and its
                // colour would have it measured again after the next call.
                p = Particle{};   // free the slot again
            }
        }
        // Equality asks that the 200 calls really reach both ends of the range, not just stay
        // inside it.
        EXPECT_EQ(lowest, c.lowest) << "amount " << c.amount;
        EXPECT_EQ(highest, c.highest) << "amount " << c.amount;
        free_particle_source(source);
    }
}

TEST_F(ParticleTest, BusySlotsAreSkippedAndAFullPoolStartsNothing)
{
    ParticleSource *source = ship_particles;
    source->particles[0] = Particle{1, 2, 3, 4, 99, 5, 1.0f};    // busy: life 1
    source->particles[1] = Particle{1, 2, 3, 4, 99, 5, 0.5f};    // in its last unit of life: free
    frame_delta = 1;
    emit_particles(source, 1, 50, 50, 0);   // quota 1.5: two particles
    EXPECT_EQ(source->particles[0].colour, 99);
    EXPECT_EQ(source->particles[1].colour, 64);
    EXPECT_EQ(source->particles[2].colour, 64);
    EXPECT_EQ(source->particles[3].colour, 0);

    // Each slot gets its own x, so the byte comparison below also notices particles that changed
    // places.
    for (int i = 0; i < pool_count(source); i++)
        source->particles[i] = Particle{(float)i, 0, 0, 0, 70, 0, 1.0f};
    const std::vector<Particle> before(source->particles, source->particles + pool_count(source));
    emit_particles(source, 10, 50, 50, 0);
    EXPECT_EQ(std::memcmp(before.data(), source->particles, before.size() * sizeof(Particle)), 0);
}

TEST_F(ParticleTest, UpdateDrawsWhereTheParticleWasThenMovesAndAgesIt)
{
    update_particles(ship_particles);
    EXPECT_EQ(count_colour(back_buffer, 0), 640 * 480) << "a new pool draws nothing";

    Particle *p = ship_particles->particles;
    p[0] = Particle{100.7f, 50.2f, 0.5f, 1.0f, 70, 64, 0.5f};   // below 1: a single pixel
    // The centre lands on (int)(300 - 10.5) = 289, so radius 2 colours pixels up to 291 and leaves
    // 292 black.
    p[1] = Particle{300, 300, 0, 0, 300, 0, 2.9f};              // colour capped at 255, radius 2
    p[2] = Particle{400, 100, 0, 0, 80, 0, 0};                  // dead
    ship_particles->live_end = 3;                                // slots filled by hand
    camera_x = 10.5f;
    frame_delta = 2;
    update_particles(ship_particles);

    EXPECT_EQ(count_colour(back_buffer, 70), 1);
    EXPECT_EQ(pixel(90, 50), 70) << "100.7 - 10.5 truncated";
    EXPECT_EQ(pixel(289, 300), 255);
    EXPECT_EQ(pixel(291, 300), 255);
    EXPECT_EQ(pixel(292, 300), 0);
    EXPECT_EQ(count_colour(back_buffer, 80), 0);

    // The speed changes before the position: vy loses 0.03 over the two units of frame_delta, and
    // y then moves by the new 0.97 x 2. The colour was drawn as 70 and becomes 72 afterwards.
    EXPECT_FLOAT_EQ(p[0].vy, 0.97f);
    EXPECT_FLOAT_EQ(p[0].y, 50.2f + 0.97f * 2);
    EXPECT_FLOAT_EQ(p[0].x, 101.7f);
    EXPECT_FLOAT_EQ(p[0].life, 0.3f);
    EXPECT_FLOAT_EQ(p[0].colour, 72);
    EXPECT_EQ(p[2].x, 400) << "a dead particle does not move";

    // Sent straight down, a flame slows and then rises.
    p[0] = Particle{0, 0, 0, 1.0f, 64, 64, 20};
    // At 0.015 a frame vy passes zero after about 67 frames, with y near 33, and by frame 140 the
    // flame is above its start. Life 20 loses 0.1 a frame, so it lasts the whole loop.
    frame_delta = 1;
    float lowest = 0;
    for (int frame = 0; frame < 140; frame++) {
        update_particles(ship_particles);
        // The lowest point on the screen is the largest y.
        lowest = std::max(lowest, p[0].y);
    }
    EXPECT_GT(lowest, 30);
    EXPECT_LT(p[0].y, lowest);
}
